// MenuChip: a capsule chip showing the current choice that opens a menu of values.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

/// A capsule chip showing the current choice that opens a menu of values in sections, each value perhaps disabled,
/// the current one ticked. Values are told apart by equality; the selection is the host's binding.
class MenuChip final : public QAbstractButton, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuChip)

public:
    /// One line of the menu as built from the sections.
    struct Entry {
        enum class Kind {
            divider,
            header,
            row,
        };
        Kind kind = Kind::row;
        QString text;
        int section = 0;
        int index = 0; ///< the value's place in its section (rows)
        bool ticked = false;
        bool enabled = true;
        bool operator==(const Entry &) const = default;
    };

    template<class Value>
    using Sections = std::vector<std::pair<std::optional<QString>, std::vector<Value>>>;

    template<class Value>
    MenuChip(QString title,
        Binding<Value> selection,
        Sections<Value> sections,
        std::function<QString(const Value &)> label,
        std::function<bool(const Value &)> disabled,
        QWidget *parent = nullptr)
        : MenuChip(std::move(title),
            erase(std::move(selection), std::move(sections), std::move(label), std::move(disabled)),
            parent)
    {
    }
    /// One untitled section of `options`, none disabled.
    template<class Value>
    MenuChip(QString title,
        Binding<Value> selection,
        std::vector<Value> options,
        std::function<QString(const Value &)> label,
        QWidget *parent = nullptr)
        : MenuChip(std::move(title),
            std::move(selection),
            Sections<Value>{{std::nullopt, std::move(options)}},
            std::move(label),
            std::function<bool(const Value &)>([](const Value &) {
                return false;
            }),
            parent)
    {
    }
    ~MenuChip() override;

    /// Replaces the values and their labels in place (the same element for assistive technology and the keyboard);
    /// a new current label is told as a value change.
    template<class Value>
    void setOptions(Binding<Value> selection,
        Sections<Value> sections,
        std::function<QString(const Value &)> label,
        std::function<bool(const Value &)> disabled)
    {
        m_model = erase(std::move(selection), std::move(sections), std::move(label), std::move(disabled));
        refresh();
    }
    /// One untitled section of `options`, none disabled.
    template<class Value>
    void setOptions(Binding<Value> selection, std::vector<Value> options, std::function<QString(const Value &)> label)
    {
        setOptions(std::move(selection),
            Sections<Value>{{std::nullopt, std::move(options)}},
            std::move(label),
            std::function<bool(const Value &)>([](const Value &) {
                return false;
            }));
    }

    /// The menu's lines: a divider before every section after the first, a header for a titled section with values,
    /// one row per value (ticked when it equals the selection, disabled where the host says so).
    std::vector<Entry> entries() const;
    /// The text of the current choice.
    QString currentLabel() const { return m_model.current(); }
    /// Chooses the value at `index` of `section` as the menu does; a disabled value is refused.
    void choose(int section, int index);
    /// Re-reads the selection after the host changed it.
    void refresh();
    /// Opens the menu under the chip (the click and the keyboard) and returns; a choice made in it is taken when made.
    void openMenu();
    /// The menu while it is open, until it begins to close (tests).
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;

    QAccessible::Role accessRole() const override { return QAccessible::ComboBox; }
    QString accessName() const override { return m_title; }
    QString accessValue() const override { return currentLabel(); }
    /// Expanded while its list is open.
    void addAccessStates(QAccessible::State &state) const override;
    /// Opens the menu once the caller returned: assistive technology waits for its action's answer.
    void press() override { QMetaObject::invokeMethod(this, &MenuChip::openMenu, Qt::QueuedConnection); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    struct Model {
        std::vector<std::pair<std::optional<QString>, std::vector<QString>>> sections;
        std::function<bool(int, int)> isSelected;
        std::function<bool(int, int)> isDisabled;
        std::function<void(int, int)> choose;
        std::function<QString()> current;
    };

    MenuChip(QString title, Model model, QWidget *parent);

    template<class Value>
    static Model erase(Binding<Value> selection,
        Sections<Value> sections,
        std::function<QString(const Value &)> label,
        std::function<bool(const Value &)> disabled)
    {
        Model model;
        for (const auto &[heading, values] : sections) {
            std::vector<QString> labels;
            for (const Value &value : values) {
                labels.push_back(label(value));
            }
            model.sections.emplace_back(heading, std::move(labels));
        }
        const auto at = [sections](int s, int i) -> const Value & {
            return sections.at(static_cast<std::size_t>(s)).second.at(static_cast<std::size_t>(i));
        };
        model.isSelected = [at, selection](int s, int i) {
            return at(s, i) == selection.get();
        };
        model.isDisabled = [at, disabled](int s, int i) {
            return disabled(at(s, i));
        };
        model.choose = [at, selection](int s, int i) {
            selection.set(at(s, i));
        };
        model.current = [selection, label] {
            return label(selection.get());
        };
        return model;
    }

    QString m_title;
    Model m_model;
    QPointer<QMenu> m_menu;
    QString m_told;
};

} // namespace gantrix
