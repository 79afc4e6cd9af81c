// TickTable: the kit's virtual list for long lists, with keys, ticks and binding kept in step.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include "GantrixUI/controls/TickTableView.h"
#include "GantrixUI/foundation/Binding.h"
#include "Platform/KeyAdapter.h"

namespace gantrix
{

/// The kit's list for long lists: hosted rows in a virtual table that reuses row views by kind and reloads only as
/// much as the height mode needs. Up and Down move, Return and keypad Enter open, Space ticks, a double click opens;
/// the chosen row and the host's binding stay in step both ways.
template<typename ID>
struct TickTable {
    /// One row: its identifier, its reuse kind and its height (used when the table has no fixed row height).
    struct Row {
        ID id;
        QString kind;
        double height = 0;
        bool operator==(const Row &) const = default;
    };

    /// The rows, shared so that copying a description does not copy them.
    struct RowsBox {
        std::vector<Row> rows;
    };

    /// Builds a row's content: given the row and the widget it showed before in the same cell (or none), returns
    /// the widget to show, which is that widget refilled or a new one.
    using Content = std::function<QWidget *(const ID &, QWidget *previous)>;

    std::shared_ptr<const RowsBox> box = std::make_shared<RowsBox>();
    std::optional<double> rowHeight;
    QVariant rowsKey; ///< invalid: none; else the rows count as changed only when it changes
    int revision = 0;
    Binding<std::optional<ID>> chosen;
    bool selects = true;
    std::optional<ID> scrollTo;
    std::function<void(const ID &)> onTick;
    std::function<void(const ID &)> onOpen;
    Content content;

    TickTable() = default;
    TickTable(std::vector<Row> rows,
        std::optional<double> fixedRowHeight,
        QVariant key,
        int rev,
        Binding<std::optional<ID>> chosenRow,
        bool canSelect,
        std::optional<ID> scrollTarget,
        std::function<void(const ID &)> tick,
        std::function<void(const ID &)> open,
        Content build)
        : box(std::make_shared<RowsBox>(RowsBox{std::move(rows)}))
        , rowHeight(fixedRowHeight)
        , rowsKey(std::move(key))
        , revision(rev)
        , chosen(std::move(chosenRow))
        , selects(canSelect)
        , scrollTo(std::move(scrollTarget))
        , onTick(std::move(tick))
        , onOpen(std::move(open))
        , content(std::move(build))
    {
    }

    const std::vector<Row> &rows() const { return box->rows; }

    class Coordinator;
    class VaryingHeights;

    /// What a cell's content is filled from: the row, the description's revision and its content builder.
    struct Fill {
        ID id;
        int revision = 0;
        Content content;

        /// Fills the cell with what the builder makes for `id`.
        void apply(TickTableCell &cell) const
        {
            if (content) {
                cell.setContent(content(id, cell.content()));
            }
        }
    };

    /// A plain coordinator for a fixed row height, else one that answers each row's height; chosen once.
    std::unique_ptr<Coordinator> makeCoordinator() const
    {
        if (!rowHeight) {
            return std::make_unique<VaryingHeights>();
        }
        return std::make_unique<Coordinator>();
    }

    /// The table set up for this description and served by `coordinator`.
    TickTableView *makeView(Coordinator &coordinator, QWidget *parent = nullptr) const
    {
        auto *table = new TickTableView(parent);
        table->setRowHeight(rowHeight);
        table->setSource(&coordinator);
        coordinator.table = table;
        coordinator.reload(*this);
        table->reloadData();
        coordinator.applyChosen();
        return table;
    }
};

/// Serves one shown table: keeps its rows, answers the table and turns its selection, keys and clicks into the
/// description's binding and actions.
template<typename ID>
class TickTable<ID>::Coordinator : public TickTableSource
{
public:
    using Spec = TickTable<ID>;

    QPointer<TickTableView> table;
    std::vector<Row> rows;
    QVariant rowsKey;
    mutable std::optional<std::unordered_map<ID, int>> placeMade;
    std::optional<Spec> spec;
    std::optional<ID> scrolledTo;
    bool settingSelection = false;

    /// The index of the first row with the identifier.
    std::optional<int> place(const ID &id) const
    {
        if (!placeMade) {
            placeMade.emplace();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                placeMade->try_emplace(rows[i].id, static_cast<int>(i));
            }
        }
        const auto it = placeMade->find(id);
        return it == placeMade->end() ? std::nullopt : std::optional<int>(it->second);
    }

    /// By the key when the description gives one, else row by row.
    bool rowsChanged(const Spec &next) const
    {
        if (next.rowsKey.isValid()) {
            return next.rowsKey != rowsKey;
        }
        return next.rows() != rows;
    }

    void reload(const Spec &next)
    {
        if (rowsChanged(next)) {
            rows = next.rows();
            rowsKey = next.rowsKey;
            placeMade.reset();
        }
        spec = next;
    }

    /// Takes a new description: reloads only what changed, then brings the selection and the scroll in line.
    void update(const Spec &next)
    {
        if (!table) {
            return;
        }
        if (!rowsChanged(next)) {
            reload(next);
            refreshVisibleRows(next);
        } else {
            bool keepShape = !next.rowHeight && next.rows().size() == rows.size();
            for (std::size_t i = 0; keepShape && i < rows.size(); ++i) {
                keepShape = next.rows()[i].height == rows[i].height && next.rows()[i].kind == rows[i].kind;
            }
            reload(next);
            settingSelection = true;
            if (next.rowHeight || keepShape) {
                if (table->numberOfRows() != static_cast<int>(rows.size())) {
                    table->noteNumberOfRowsChanged();
                }
                settingSelection = false;
                refreshVisibleRows(next);
            } else {
                table->reloadData();
                settingSelection = false;
            }
        }
        applyChosen();
        if (next.scrollTo && next.scrollTo != scrolledTo) {
            if (const std::optional<int> row = place(*next.scrollTo)) {
                scrolledTo = next.scrollTo;
                table->scrollRowToVisible(*row);
            }
        }
    }

    /// Gives every row view on screen its row's content again.
    void refreshVisibleRows(const Spec &next)
    {
        if (!table) {
            return;
        }
        for (const auto &[row, cell] : table->availableRowViews()) {
            if (row >= static_cast<int>(rows.size())) {
                continue;
            }
            Fill{rows[static_cast<std::size_t>(row)].id, next.revision, next.content}.apply(*cell);
        }
    }

    /// Selects the chosen row in the table (nothing when it is not among the rows), without echoing back.
    void applyChosen()
    {
        if (!table) {
            return;
        }
        int target = -1;
        if (spec && spec->chosen.get) {
            if (const std::optional<ID> id = spec->chosen.get()) {
                target = place(*id).value_or(-1);
            }
        }
        if (target == table->selectedRow()) {
            return;
        }
        settingSelection = true;
        if (target < 0) {
            table->deselectAll();
        } else {
            table->selectRow(target);
        }
        settingSelection = false;
    }

    std::optional<ID> selectedID() const
    {
        if (!table) {
            return std::nullopt;
        }
        const int row = table->selectedRow();
        if (row < 0 || row >= static_cast<int>(rows.size())) {
            return std::nullopt;
        }
        return rows[static_cast<std::size_t>(row)].id;
    }

    int numberOfRows() const override { return static_cast<int>(rows.size()); }

    TickTableCell *viewForRow(int row, TickTableView &view) override
    {
        if (!spec || row < 0 || row >= static_cast<int>(rows.size())) {
            return nullptr;
        }
        const Row &asked = rows[static_cast<std::size_t>(row)];
        TickTableCell *cell = view.makeViewWithIdentifier(asked.kind);
        if (!cell) {
            cell = new TickTableCell(asked.kind, view.viewport());
        }
        Fill{asked.id, spec->revision, spec->content}.apply(*cell);
        return cell;
    }

    bool shouldSelect(int) const override { return !spec || spec->selects; }

    void selectionChanged() override
    {
        if (settingSelection || !spec || !spec->chosen.set) {
            return;
        }
        const std::optional<ID> selected = selectedID();
        const std::optional<ID> current = spec->chosen.get ? spec->chosen.get() : std::nullopt;
        if (selected != current) {
            spec->chosen.set(selected);
        }
    }

    void doubleClicked() override
    {
        if (!table || !spec) {
            return;
        }
        const int row = table->clickedRow();
        if (row >= 0 && row < static_cast<int>(rows.size()) && spec->onOpen) {
            spec->onOpen(rows[static_cast<std::size_t>(row)].id);
        }
    }

    /// Moves the selection by `by` rows, held within the rows; from no selection to the first row.
    void move(int by)
    {
        if (!table || rows.empty() || (spec && !spec->selects)) {
            return;
        }
        const int selected = table->selectedRow();
        const int target = selected < 0 ? 0 : std::clamp(selected + by, 0, static_cast<int>(rows.size()) - 1);
        table->selectRow(target);
        table->scrollRowToVisible(target);
    }

    void tickSelected()
    {
        const std::optional<ID> id = selectedID();
        if (id && spec && spec->onTick) {
            spec->onTick(*id);
        }
    }

    void openSelected()
    {
        const std::optional<ID> id = selectedID();
        if (id && spec && spec->onOpen) {
            spec->onOpen(*id);
        }
    }

    /// Return and keypad Enter open, Space ticks, Up and Down move; Ctrl, Alt or Super leave the key to the table.
    bool keyDown(const platform::MacKey &key) override
    {
        using namespace platform::EventFlags;
        if (key.flags & (control | option | command)) {
            return false;
        }
        switch (key.code) {
        case 36:
        case 76:
            openSelected();
            return true;
        case 49:
            tickSelected();
            return true;
        case 125:
            move(1);
            return true;
        case 126:
            move(-1);
            return true;
        default:
            return false;
        }
    }
};

/// The coordinator of a table without a fixed row height: each row answers its own height.
template<typename ID>
class TickTable<ID>::VaryingHeights final : public TickTable<ID>::Coordinator
{
public:
    std::optional<double> heightOfRow(int row) const override
    {
        if (row < 0 || row >= static_cast<int>(this->rows.size())) {
            return std::nullopt;
        }
        return this->rows[static_cast<std::size_t>(row)].height;
    }
};

/// Shows a tick table: makes the coordinator and the table once, then hands each new description to the
/// coordinator.
template<typename ID>
class TickTableHost final : public QWidget
{
public:
    explicit TickTableHost(const TickTable<ID> &spec, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_coordinator(spec.makeCoordinator())
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_table = spec.makeView(*m_coordinator, this);
        layout->addWidget(m_table);
        setFocusProxy(m_table);
    }
    ~TickTableHost() override
    {
        // the table goes before the coordinator it asks
        delete m_table.data();
    }
    TickTableHost(const TickTableHost &) = delete;
    TickTableHost &operator=(const TickTableHost &) = delete;

    /// Takes a new description.
    void apply(const TickTable<ID> &spec) { m_coordinator->update(spec); }
    TickTableView *table() const { return m_table; }
    typename TickTable<ID>::Coordinator &coordinator() const { return *m_coordinator; }

private:
    std::unique_ptr<typename TickTable<ID>::Coordinator> m_coordinator;
    QPointer<TickTableView> m_table;
};

} // namespace gantrix
