// RedactionPlan: the page rectangles and terms to black out of a PDF document.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// A rectangle in a page's coordinate system, stored exactly as given (width and height may be negative).
struct PageRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    /// The null rectangle: no rectangle at all (an infinite origin).
    static constexpr PageRect null()
    {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
    }
    /// True for a rectangle whose origin is infinite, as `null()` gives.
    bool isNull() const;
    /// The same area with a non-negative width and height.
    PageRect standardized() const;

    /// Equal as areas: the standardized rectangles are equal; two null rectangles are equal.
    bool operator==(const PageRect &other) const;
};

/// True when both lists have the same length and, pair by pair, the same page and equal rectangles.
bool pageRectListsEqual(const std::vector<std::pair<std::int64_t, PageRect>> &a,
    const std::vector<std::pair<std::int64_t, PageRect>> &b);

/// What is to be blacked out of a PDF document: rectangles on pages and terms to remove wherever they occur.
class RedactionPlan final
{
public:
    /// A rectangle on a page; the page is numbered as the caller counts pages.
    struct Mark {
        std::int64_t page = 0;
        PageRect box;

        /// Same page and equal rectangles.
        bool operator==(const Mark &) const = default;
    };

    /// The empty plan.
    RedactionPlan() = default;

    /// The marks, in the order they were added.
    const std::vector<Mark> &marks() const { return m_marks; }
    /// The terms, trimmed and never empty, in the order they were added.
    const std::vector<std::string> &terms() const { return m_terms; }

    /// True when there are no marks and no terms.
    bool isEmpty() const { return m_marks.empty() && m_terms.empty(); }

    /// Appends a mark, unless the rectangle is null or less than 1 point wide or high (either sign; NaN too).
    void add(std::int64_t page, const PageRect &box);
    /// Removes the mark at `index`; an index outside the list changes nothing.
    void remove(std::int64_t index);
    /// Empties both lists.
    void removeAll();
    /// Adds the term trimmed of whitespace and line breaks, unless nothing is left or a term with the same folded
    /// form is there already (the earlier spelling stays).
    void add(std::string_view term);
    /// Removes every term exactly equal (canonically equivalent) to `term`, neither trimmed nor folded.
    void remove(std::string_view term);

    /// The text folded without regard to case, diacritics and width, with no locale.
    static std::string fold(std::string_view text);

    /// The distinct pages that carry marks, ascending.
    std::vector<std::int64_t> rebuiltPages() const;
    /// The rectangles of the marks on `page`, in mark order.
    std::vector<PageRect> boxes(std::int64_t page) const;
    /// True when the folded text contains the folded form of a term.
    bool matches(std::string_view text) const;
    /// Document information without the entries whose value matches a term.
    std::map<std::string, std::string> clearing(const std::map<std::string, std::string> &info) const;
    /// False when the folded title contains the folded form of a term.
    bool keepsOutlineEntry(std::string_view title) const;

    /// Equal marks in the same order and canonically equal terms in the same order.
    bool operator==(const RedactionPlan &other) const;

private:
    std::vector<Mark> m_marks;
    std::vector<std::string> m_terms;
};

} // namespace gantrix
