// ListSelection: the focus, anchor and selection or ticks of a keyboard- and mouse-driven list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gantrix
{

/// The kind of a selectable list: an ordinary multiple-selection list, or a list of tick boxes.
enum class ListSelectionKind : std::uint8_t {
    highlight = 0,
    ticks = 1,
};

/// The three states a tick control shows.
enum class TickState : std::uint8_t {
    on,
    off,
    mixed,
};

/// The name of a tick state: "on", "off" or "mixed".
constexpr std::string_view toString(TickState state)
{
    switch (state) {
    case TickState::on:
        return "on";
    case TickState::off:
        return "off";
    case TickState::mixed:
        return "mixed";
    }
    return "off";
}

/// The selection state of a keyboard- and mouse-driven list, held apart from any view. Positions are found by
/// the first occurrence of a row; `selected` and `anchor` may name rows that have left the list.
template<typename Row>
struct ListSelection {
    using Kind = ListSelectionKind;

    Kind kind = Kind::highlight;
    std::vector<Row> rows;
    std::optional<Row> current;
    std::unordered_set<Row> selected;
    std::optional<Row> anchor;

    /// An empty selection of the given kind.
    explicit ListSelection(Kind listKind = Kind::highlight)
        : kind(listKind)
    {
    }

    /// Replaces the rows and repairs focus, anchor and selection (ticks of rows that left the list stay).
    void update(std::vector<Row> newRows)
    {
        rows = std::move(newRows);
        if (kind == Kind::ticks) {
            if (current && contains(*current)) {
                return;
            }
            current = firstRow();
            anchor = current;
            return;
        }
        std::erase_if(selected, [this](const Row &row) {
            return !contains(row);
        });
        if (current && contains(*current)) {
            if (selected.empty()) {
                selected = {*current};
            }
            return;
        }
        current = firstRow();
        anchor = current;
        selected.clear();
        if (current) {
            selected.insert(*current);
        }
    }

    /// Moves the focus by `offset` rows, held within the list; with no focus the move counts from the first row.
    void move(std::int64_t offset, bool extending)
    {
        if (rows.empty()) {
            return;
        }
        const auto base = static_cast<std::int64_t>(index().value_or(0));
        const auto last = static_cast<std::int64_t>(rows.size()) - 1;
        // held within the list without overflowing on extreme offsets
        std::int64_t target = 0;
        if (offset >= 0) {
            target = offset > last - base ? last : base + offset;
        } else {
            target = offset < -base ? 0 : base + offset;
        }
        select(rows[static_cast<std::size_t>(target)], extending);
    }

    /// Moves the focus to the first row (`first`) or the last one.
    void moveToEnd(bool first, bool extending)
    {
        if (rows.empty()) {
            return;
        }
        select(first ? rows.front() : rows.back(), extending);
    }

    /// Makes `row` current; extending selects the range from the anchor (added to the ticks of a tick list).
    void select(const Row &row, bool extending)
    {
        current = row;
        if (extending) {
            const Row &start = anchor ? *anchor : row;
            const auto from = position(start);
            const auto to = position(row);
            if (from && to) {
                std::unordered_set<Row> range;
                for (std::size_t i = std::min(*from, *to); i <= std::max(*from, *to); ++i) {
                    range.insert(rows[i]);
                }
                if (kind == Kind::ticks) {
                    range.insert(selected.begin(), selected.end());
                }
                selected = std::move(range);
                return;
            }
        }
        anchor = row;
        if (kind == Kind::highlight) {
            selected = {row};
        }
    }

    /// `select` without extension, for a row of the list only.
    void set(const Row &row)
    {
        if (contains(row)) {
            select(row, false);
        }
    }

    /// A mouse click on a row of the list, with Shift (`extending`) and Command (`toggling`).
    void click(const Row &row, bool extending, bool toggling)
    {
        if (!contains(row)) {
            return;
        }
        if (extending) {
            select(row, true);
        } else if (toggling && kind == Kind::ticks) {
            if (selected.erase(row) == 0) {
                selected.insert(row);
            }
            current = row;
            anchor = row;
        } else if (toggling) {
            toggleHighlight(row);
        } else {
            select(row, false);
        }
    }

    /// A toggling click without extension.
    void toggle(const Row &row) { click(row, false, true); }

    /// Selects (or ticks) every row that passes `predicate`; a highlight list drops the rows that fail it.
    void selectAll(const std::function<bool(const Row &)> &predicate)
    {
        std::unordered_set<Row> passing;
        for (const Row &row : rows) {
            if (predicate(row)) {
                passing.insert(row);
            }
        }
        if (kind == Kind::ticks) {
            passing.insert(selected.begin(), selected.end());
        }
        selected = std::move(passing);
        if (!current) {
            current = firstRow();
        }
    }

    /// Empties the ticks, or reduces the highlight to the current row; the anchor moves to the current row.
    void selectNone()
    {
        selected.clear();
        if (kind == Kind::highlight && current) {
            selected.insert(*current);
        }
        anchor = current;
    }

    /// Flips every row of the list; selected rows that are not in the list stay selected.
    void invert()
    {
        std::unordered_set<Row> flipped;
        for (const Row &row : selected) {
            if (!contains(row)) {
                flipped.insert(row);
            }
        }
        for (const Row &row : rows) {
            if (!selected.contains(row)) {
                flipped.insert(row);
            }
        }
        selected = std::move(flipped);
        if (kind == Kind::highlight && (!current || !selected.contains(*current))) {
            const std::vector<Row> inOrder = ordered();
            current = inOrder.empty() ? std::nullopt : std::optional<Row>(inOrder.front());
        }
        anchor = current;
    }

    /// The position of the current row, absent when there is none or it is not in the list.
    std::optional<std::size_t> index() const { return current ? position(*current) : std::nullopt; }

    /// The selected rows of the list, in list order.
    std::vector<Row> ordered() const
    {
        std::vector<Row> result;
        for (const Row &row : rows) {
            if (selected.contains(row)) {
                result.push_back(row);
            }
        }
        return result;
    }

    bool operator==(const ListSelection &) const = default;

private:
    std::optional<std::size_t> position(const Row &row) const
    {
        const auto it = std::find(rows.begin(), rows.end(), row);
        if (it == rows.end()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(it - rows.begin());
    }

    bool contains(const Row &row) const { return position(row).has_value(); }

    std::optional<Row> firstRow() const { return rows.empty() ? std::nullopt : std::optional<Row>(rows.front()); }

    void toggleHighlight(const Row &row)
    {
        if (!selected.contains(row) || selected.size() < 2) {
            // the only highlighted row stays highlighted
            selected.insert(row);
            current = row;
        } else {
            selected.erase(row);
            const std::size_t from = position(row).value_or(0);
            std::optional<Row> nearest;
            std::size_t best = std::numeric_limits<std::size_t>::max();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (!selected.contains(rows[i])) {
                    continue;
                }
                const std::size_t distance = i > from ? i - from : from - i;
                // strictly nearer only, so the earlier row wins a tie
                if (distance < best) {
                    best = distance;
                    nearest = rows[i];
                }
            }
            current = nearest;
        }
        anchor = current;
    }
};

} // namespace gantrix
