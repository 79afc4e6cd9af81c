// Keyboard selection for lists (SelectableList and its filter) and BulkBar, the bar under a list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "GantrixKit/ListSelection.h"
#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "Platform/KeyAdapter.h"

class QAbstractButton;
class QHBoxLayout;

namespace gantrix
{

/// How a host lays its rows out, which decides what the arrow keys do.
struct ListLayout {
    struct Grid {
        int columns = 1;
        bool operator==(const Grid &) const = default;
    };
    struct Column {
        bool operator==(const Column &) const = default;
    };
    struct Row {
        bool operator==(const Row &) const = default;
    };

    std::variant<Grid, Column, Row> value;

    static ListLayout grid(int columns) { return {Grid{columns}}; }
    static ListLayout column() { return {Column{}}; }
    static ListLayout row() { return {Row{}}; }

    bool operator==(const ListLayout &) const = default;
};

/// The keys a selectable list answers, by the stored key codes.
enum class ListKey : std::uint8_t {
    up,
    down,
    left,
    right,
    letterA,
    space,
    returnKey,
    deleteKey,
    escape,
};

/// The list key of a key press; none for keys the lists leave alone. Space, Return and Escape act on the first
/// press only; the arrows, "a" and the delete keys also on repeats.
std::optional<ListKey> listKey(const platform::MacKey &key, bool autoRepeat);

/// Keyboard selection over a host's `ListSelection`: arrows move (in a column, a row or a grid), Shift extends,
/// Ctrl jumps to the first or last row, Ctrl+A selects, Ctrl+Shift+A clears, Space ticks, and Return, the delete
/// keys and Escape reach the host.
template<typename Row>
struct SelectableList {
    Binding<ListSelection<Row>> selection;
    Binding<bool> focus;
    std::function<bool(const Row &)> tickable;
    std::function<void()> onReturn;
    std::function<void()> onDelete;
    std::function<void()> onSpace;
    ListLayout layout = ListLayout::column();

    /// Handles one key with its event modifier flags; false lets it go on to the rest of the window.
    bool handle(ListKey key, std::uint64_t flags) const
    {
        switch (key) {
        case ListKey::up:
        case ListKey::down:
            return vertical(key == ListKey::up, flags);
        case ListKey::left:
        case ListKey::right:
            if (std::holds_alternative<ListLayout::Column>(layout.value)) {
                return false;
            }
            return moveBy(key == ListKey::left ? -1 : 1, flags);
        case ListKey::letterA:
            return selectAllKey(flags);
        case ListKey::space:
            return space();
        case ListKey::returnKey:
            return run(onReturn);
        case ListKey::deleteKey:
            return run(onDelete);
        case ListKey::escape:
            return escape();
        }
        return false;
    }

    /// The window's Select All command: every tickable row.
    void selectAll() const
    {
        ListSelection<Row> next = selection.get();
        next.selectAll(passes());
        selection.set(std::move(next));
    }

private:
    std::function<bool(const Row &)> passes() const
    {
        if (tickable) {
            return tickable;
        }
        return [](const Row &) {
            return true;
        };
    }

    bool vertical(bool up, std::uint64_t flags) const
    {
        std::int64_t step = 1;
        if (std::holds_alternative<ListLayout::Row>(layout.value)) {
            return false;
        }
        if (const auto *grid = std::get_if<ListLayout::Grid>(&layout.value)) {
            step = grid->columns < 2 ? 1 : grid->columns;
        }
        return moveBy(up ? -step : step, flags);
    }

    bool moveBy(std::int64_t step, std::uint64_t flags) const
    {
        using namespace platform::EventFlags;
        const bool extending = (flags & shift) != 0;
        ListSelection<Row> next = selection.get();
        if (flags & command) {
            next.moveToEnd(step < 0, extending);
        } else {
            next.move(step, extending);
        }
        selection.set(std::move(next));
        return true;
    }

    bool selectAllKey(std::uint64_t flags) const
    {
        using namespace platform::EventFlags;
        if (!(flags & command)) {
            return false;
        }
        ListSelection<Row> next = selection.get();
        if (flags & shift) {
            next.selectNone();
        } else {
            next.selectAll(passes());
        }
        selection.set(std::move(next));
        return true;
    }

    bool space() const
    {
        ListSelection<Row> next = selection.get();
        if (next.kind == ListSelectionKind::ticks && next.current) {
            const Row row = *next.current;
            // a ticked row that is no longer tickable can still be unticked
            if (passes()(row) || next.selected.contains(row)) {
                next.toggle(row);
                selection.set(std::move(next));
            }
            return true;
        }
        return run(onSpace);
    }

    bool escape() const
    {
        ListSelection<Row> next = selection.get();
        if (next.kind != ListSelectionKind::highlight || next.selected.size() < 2) {
            return false;
        }
        next.selectNone();
        selection.set(std::move(next));
        return true;
    }

    static bool run(const std::function<void()> &action)
    {
        if (!action) {
            return false;
        }
        action();
        return true;
    }
};

/// Watches a list widget's keys and focus for a `SelectableList`; owned by the widget.
template<typename Row>
class SelectableListFilter final : public QObject
{
public:
    SelectableListFilter(SelectableList<Row> list, QWidget *widget)
        : QObject(widget)
        , m_list(std::move(list))
    {
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(this);
    }

    const SelectableList<Row> &list() const { return m_list; }
    void setList(SelectableList<Row> list) { m_list = std::move(list); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (m_list.focus.set) {
                m_list.focus.set(event->type() == QEvent::FocusIn);
            }
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(*keyEvent);
            const std::optional<ListKey> listed = key ? listKey(*key, !KeyPolicy::isPress(*keyEvent)) : std::nullopt;
            if (!listed) {
                break;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                // claim the key from the window's shortcuts only when the list will use it
                if (wouldHandle(*listed, key->flags)) {
                    event->accept();
                    return true;
                }
                break;
            }
            if (m_list.handle(*listed, key->flags)) {
                event->accept();
                return true;
            }
            event->ignore();
            return false;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    /// Whether the key would be handled, judged on a copy that writes nowhere and runs nothing.
    bool wouldHandle(ListKey key, std::uint64_t flags) const
    {
        SelectableList<Row> dry = m_list;
        ListSelection<Row> value = m_list.selection.get();
        dry.selection = Binding<ListSelection<Row>>{[value] {
                                                        return value;
                                                    },
            [](ListSelection<Row>) {}};
        auto noop = [](const std::function<void()> &action) -> std::function<void()> {
            if (!action) {
                return {};
            }
            return [] {};
        };
        dry.onReturn = noop(m_list.onReturn);
        dry.onDelete = noop(m_list.onDelete);
        dry.onSpace = noop(m_list.onSpace);
        return dry.handle(key, flags);
    }

    SelectableList<Row> m_list;
};

/// Gives `widget` keyboard selection over the host's selection; the filter lives as long as the widget.
template<typename Row>
SelectableListFilter<Row> *selectableList(QWidget *widget,
    Binding<ListSelection<Row>> selection,
    Binding<bool> focus,
    std::function<bool(const Row &)> tickable,
    std::function<void()> onReturn,
    std::function<void()> onDelete,
    std::function<void()> onSpace,
    ListLayout layout)
{
    return new SelectableListFilter<Row>(SelectableList<Row>{std::move(selection),
                                             std::move(focus),
                                             std::move(tickable),
                                             std::move(onReturn),
                                             std::move(onDelete),
                                             std::move(onSpace),
                                             std::move(layout)},
        widget);
}

/// The bar under a list: how many rows are ticked or selected, tick-all and untick buttons, and a few actions.
class BulkBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BulkBar)

public:
    struct Action {
        std::string title;
        std::function<void()> run;
    };
    enum class Untick : std::uint8_t {
        all,
        shown,
    };

    /// The counting bar: "<ticked> of <total> ticked" (with the size text), untick disabled at 0 ticked.
    static BulkBar *counting(std::int64_t ticked,
        std::int64_t total,
        const std::optional<std::string> &size,
        Untick untick,
        std::function<void()> tickAllShown,
        std::function<void()> untickAll,
        QWidget *trailing = nullptr,
        QWidget *parent = nullptr);
    /// The selecting bar: "<n> selected" and at most the first three actions.
    static BulkBar *selecting(std::int64_t selected, std::vector<Action> actions, QWidget *parent = nullptr);

    BulkBar(std::string line,
        std::function<void()> tickAllShown,
        std::function<void()> untickAll,
        bool canUntick,
        std::vector<Action> actions,
        QWidget *trailing,
        std::string untickTitle,
        QWidget *parent = nullptr);

    const std::string &line() const { return m_line; }
    /// The buttons in order (tick-all, untick, then the actions).
    QList<QAbstractButton *> buttons() const;

private:
    std::string m_line;
};

} // namespace gantrix
