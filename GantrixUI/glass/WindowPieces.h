// Window pieces: OverflowToolRow, OnScreen and RowIconButton (the tray icon card is with the settings cards).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace gantrix
{

class PillButton;

/// A 30-point row of tool buttons: as many tools as fit in its width, the rest in a "More" menu, and the pinned
/// tools always at the trailing end.
class OverflowToolRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverflowToolRow)
public:
    /// One tool; its title is its identity within a row.
    struct Tool {
        QString title;
        std::string symbol;
        bool enabled = true;
        std::function<void()> run;
    };
    static constexpr int rowHeight = 30;
    static constexpr double spacing = 4;
    static constexpr double minimumGap = 8;

    explicit OverflowToolRow(std::vector<Tool> tools, std::vector<Tool> pinned = {}, QWidget *parent = nullptr);

    /// The width of a tool button for a title whose text is `textWidth` wide: ceil(text) + icon 16 + gap 6 + padding.
    static double buttonWidth(double textWidth);
    /// The width of a tool button for `title` in the buttons' font.
    static double buttonWidth(const QString &title);
    /// How many leading tools show in `width`: all when they fit beside the pinned ones; otherwise, after room for
    /// the "More" button, tools in order while each fits (the first that does not ends the count).
    static int
    fittingCount(const std::vector<double> &tools, const std::vector<double> &pinned, double more, double width);

    /// The tools shown now.
    int shownCount() const { return m_shown; }
    /// The "More" button, none while every tool shows.
    PillButton *moreButton() const { return m_more; }
    /// The menu of the overflowing tools.
    QMenu *moreMenu() const { return m_menu; }

    void setTools(std::vector<Tool> tools, std::vector<Tool> pinned);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    PillButton *makeButton(const Tool &tool);

    std::vector<Tool> m_tools;
    std::vector<Tool> m_pinned;
    int m_shown = -1;
    std::vector<PillButton *> m_buttons;
    PillButton *m_more = nullptr;
    QMenu *m_menu = nullptr;
};

/// Tells its host whether the window `view` is in is on screen: shown, not minimised and exposed. Each change is
/// told once, later on the event loop (never during layout); closing the window or leaving it tells false.
class OnScreen final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnScreen)
public:
    OnScreen(QWidget *view, std::function<void(bool)> changed);
    ~OnScreen() override;

    /// Replaces the action told of changes.
    void setChanged(std::function<void(bool)> changed) { m_changed = std::move(changed); }
    /// The last visibility told.
    bool last() const { return m_last; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void report(std::optional<bool> value);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    QPointer<QObject> m_handle;
    std::function<void(bool)> m_changed;
    bool m_last = false;
};

/// Watches `view`'s window with `changed`; returns `view`.
QWidget *onScreen(QWidget *view, std::function<void(bool)> changed);

/// A small round icon-only button for the ends of list rows: 24 x 24 on a quiet circle, its label as tooltip and
/// accessible name.
class RowIconButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowIconButton)
public:
    RowIconButton(std::string symbol,
        const QString &label,
        bool enabled,
        std::function<void()> action,
        QWidget *parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    std::string m_symbol;
};

} // namespace gantrix
