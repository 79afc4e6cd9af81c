// SettingsShell, a settings window's content with tab chips, and TabScroll, its scroll area.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "GantrixUI/foundation/Binding.h"

class QScrollArea;
class QVBoxLayout;

namespace gantrix
{

class ChipPicker;

/// A vertical scroll area exactly as tall as its content up to `maxHeight()`; only beyond that it scrolls, pads
/// its content 32 at the bottom and fades out its last 24 points.
class TabScroll final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabScroll)
public:
    static constexpr double scrollPadding = 32;
    static constexpr double fadeHeight = 24;

    explicit TabScroll(QWidget *parent = nullptr);

    /// Shows `content`, which the scroll area then owns; the previous content is deleted.
    void setContent(QWidget *content);
    /// What the area holds (a tab's or a sheet's title): the name its scroll bar is read out by.
    void setTitle(const QString &title);
    QWidget *content() const { return m_content; }
    /// Whether the content is taller than the limit.
    bool scrolls() const { return m_scrolls; }
    /// The content's last measured height, with the bottom padding while it scrolls.
    double measuredHeight() const { return m_height; }
    /// Whether the bottom edge fades out now.
    bool fades() const;

    /// The limit from the screens now.
    static double maxHeight();
    /// The smallest of `visibleScreenHeights` minus 160, at most 600; 600 without a screen.
    static double maxHeight(const std::vector<double> &visibleScreenHeights);
    /// Uses these screen heights instead of the real screens' (none: the real ones again); for tests and pictures.
    void setScreenHeightsOverride(std::optional<std::vector<double>> heights);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double limit() const;
    void measure();
    void updateFade();

    QScrollArea *m_area;
    QWidget *m_holder;
    QVBoxLayout *m_holderLayout;
    QPointer<QWidget> m_content;
    std::optional<std::vector<double>> m_screenHeights;
    double m_height = 0;
    bool m_scrolls = false;
    bool m_measuring = false;
};

/// A settings window's content: the application's icon, name and tab chips in the header, over a `TabScroll` of the
/// chosen tab, `width` wide, on the window backdrop, with the kit's tabs drawn as glass cards. The tab is the host's
/// binding; a new tab gets a new content view.
class SettingsShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsShell)
public:
    template<class Tab>
    SettingsShell(QString name,
        std::vector<Tab> tabs,
        Binding<Tab> selection,
        std::function<QString(const Tab &)> label,
        double width,
        std::function<QWidget *(const Tab &)> content,
        QWidget *parent = nullptr)
        : SettingsShell(std::move(name), width, typeless(std::move(tabs), std::move(selection), label, content), parent)
    {
    }
    ~SettingsShell() override;

    /// Re-reads the selection; a changed tab gets its content built anew.
    void refresh();
    TabScroll &scroll() { return *m_scroll; }
    ChipPicker &picker() { return *m_picker; }

Q_SIGNALS:
    /// The user chose another tab chip.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    /// The tabs without their type: chip labels, the chosen position, choosing one, and the chosen tab's view.
    struct Tabs {
        std::vector<QString> labels;
        std::function<std::optional<int>()> selected;
        std::function<void(int)> choose;
        std::function<QWidget *()> build;
    };

    template<class Tab>
    static Tabs typeless(std::vector<Tab> tabs,
        Binding<Tab> selection,
        const std::function<QString(const Tab &)> &label,
        std::function<QWidget *(const Tab &)> content)
    {
        Tabs out;
        for (const Tab &tab : tabs) {
            out.labels.push_back(label(tab));
        }
        out.selected = [tabs, selection]() -> std::optional<int> {
            const Tab current = selection.get();
            for (std::size_t i = 0; i < tabs.size(); ++i) {
                if (tabs[i] == current) {
                    return static_cast<int>(i);
                }
            }
            return std::nullopt;
        };
        out.choose = [tabs, selection](int index) {
            selection.set(tabs.at(static_cast<std::size_t>(index)));
        };
        out.build = [selection, content = std::move(content)] {
            return content(selection.get());
        };
        return out;
    }

    SettingsShell(QString name, double width, Tabs tabs, QWidget *parent);
    void showTab();

    QString m_name;
    Tabs m_tabs;
    ChipPicker *m_picker;
    TabScroll *m_scroll;
    std::optional<int> m_shown;
};

} // namespace gantrix
