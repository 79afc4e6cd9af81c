// RedactionPlan's marks and terms: adding, removing, folding and the stored form.
#include "GantrixKit/Documents/RedactionPlan.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "GantrixKit/Text.h"

namespace gantrix
{
namespace
{

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    // Byte equality is tried first, so identical strings skip normalization. Spellings that differ
    // only in composed versus decomposed accents still compare equal.
    return a == b || Text::nfc(a) == Text::nfc(b);
}

bool containsFolded(const std::string &foldedText, const std::string &foldedTerm)
{
    // a term of marks alone folds to nothing, and nothing is no reason to strike a text
    return !foldedTerm.empty() && foldedText.find(foldedTerm) != std::string::npos;
}

} // namespace

bool PageRect::isNull() const
{
    // Only the origin decides: an infinite x or y makes a rectangle null, whatever its size.
    return std::isinf(x) || std::isinf(y);
}

PageRect PageRect::standardized() const
{
    // For example, {x 10, width -4} becomes {x 6, width 4}, covering the same span from 6 to 10.
    PageRect rect = *this;
    if (rect.width < 0) {
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0) {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

bool PageRect::operator==(const PageRect &other) const
{
    // Null rectangles are settled first, so infinite origins are never compared as numbers. A null
    // and a non-null rectangle are never equal.
    if (isNull() || other.isNull()) {
        return isNull() && other.isNull();
    }
    const PageRect a = standardized();
    const PageRect b = other.standardized();
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool pageRectListsEqual(const std::vector<std::pair<std::int64_t, PageRect>> &a,
    const std::vector<std::pair<std::int64_t, PageRect>> &b)
{
    // Pair comparison uses PageRect::operator==, so {10, 0, -4, 5} on page 1 equals {6, 0, 4, 5}
    // on page 1.
    return a == b;
}

void RedactionPlan::add(std::int64_t page, const PageRect &box)
{
    // written so that a NaN side fails the test too
    if (box.isNull() || !(std::abs(box.width) >= 1 && std::abs(box.height) >= 1)) {
        return;
    }
    // Duplicates are kept, and a negative width or height is stored as given.
    m_marks.push_back({page, box});
}

void RedactionPlan::remove(std::int64_t index)
{
    if (index >= 0 && index < static_cast<std::int64_t>(m_marks.size())) {
        // Marks after this one shift down by one, so any later index a caller holds now names the
        // next mark.
        m_marks.erase(m_marks.begin() + index);
    }
}

void RedactionPlan::removeAll()
{
    m_marks.clear();
    m_terms.clear();
}

void RedactionPlan::add(std::string_view term)
{
    std::string trimmed = Text::trimmed(term, Text::TrimSet::whitespacesAndNewlines);
    if (trimmed.empty()) {
        return;
    }
    // Existing terms are folded again on each call, since only their original spellings are
    // stored.
    const std::string folded = fold(trimmed);
    if (std::any_of(m_terms.begin(), m_terms.end(), [&folded](const std::string &existing) {
            return fold(existing) == folded;
        })) {
        return;
    }
    m_terms.push_back(std::move(trimmed));
}

void RedactionPlan::remove(std::string_view term)
{
    // Matching here is exact up to canonical equivalence, so a term added as "Secret" is not
    // removed by "secret".
    std::erase_if(m_terms, [term](const std::string &existing) {
        return canonicallyEqual(existing, term);
    });
}

std::string RedactionPlan::fold(std::string_view text)
{
    return Text::folded(text, {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true});
}

std::vector<std::int64_t> RedactionPlan::rebuiltPages() const
{
    // The set drops repeats and sorts, so marks on pages 3, 1, 3 give [1, 3].
    std::set<std::int64_t> pages;
    for (const Mark &mark : m_marks) {
        pages.insert(mark.page);
    }
    return {pages.begin(), pages.end()};
}

std::vector<PageRect> RedactionPlan::boxes(std::int64_t page) const
{
    std::vector<PageRect> found;
    for (const Mark &mark : m_marks) {
        if (mark.page == page) {
            found.push_back(mark.box);
        }
    }
    return found;
}

bool RedactionPlan::matches(std::string_view text) const
{
    if (m_terms.empty()) {
        return false;
    }
    const std::string folded = fold(text);
    return std::any_of(m_terms.begin(), m_terms.end(), [&folded](const std::string &term) {
        // A term that folds to nothing never matches, even though the plan is not empty.
        return containsFolded(folded, fold(term));
    });
}

std::map<std::string, std::string> RedactionPlan::clearing(const std::map<std::string, std::string> &info) const
{
    std::map<std::string, std::string> kept;
    for (const auto &[key, value] : info) {
        // Only values are tested, so an entry whose key contains a term is kept.
        if (!matches(value)) {
            kept.emplace(key, value);
        }
    }
    return kept;
}

bool RedactionPlan::keepsOutlineEntry(std::string_view title) const
{
    return !matches(title);
}

bool RedactionPlan::operator==(const RedactionPlan &other) const
{
    // The four-iterator std::equal also compares lengths, so one extra term makes two plans
    // unequal.
    return m_marks == other.m_marks
        && std::equal(m_terms.begin(), m_terms.end(), other.m_terms.begin(), other.m_terms.end(), canonicallyEqual);
}

} // namespace gantrix
