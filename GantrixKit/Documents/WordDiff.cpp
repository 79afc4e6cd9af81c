// Splits text into words and finds the changed stretches by a longest common subsequence.
#include "GantrixKit/Documents/WordDiff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include <unicode/utf8.h>

#include "GantrixKit/Documents/CaseNames.h"
#include "GantrixKit/Text.h"

namespace gantrix::WordDiff
{
namespace
{

// Splits text into words at Unicode White_Space, numbers the words of both lists by their
// canonical form so that the table compares integers, and fills a table of common-subsequence
// lengths from the bottom right. It then walks the table from the top left and reports each
// stretch between two matched words as a change. Lists whose word counts multiply past
// `maxTableCells` skip the table and are compared whole.
constexpr std::array<std::string_view, 3> kindNames{"added", "removed", "changed"};

/// Canonical form of a word: ASCII is its own, the rest goes through NFC.
std::string canonical(const std::string &word)
{
    const bool ascii = std::all_of(word.begin(), word.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
    return ascii ? word : Text::nfc(word);
}

/// Numbers the words so that equal words (canonically) get equal numbers and the table compares integers.
void number(const std::vector<std::string> &oldWords,
    const std::vector<std::string> &newWords,
    std::vector<std::uint32_t> &oldIds,
    std::vector<std::uint32_t> &newIds)
{
    std::unordered_map<std::string, std::uint32_t> ids;
    const auto idOf = [&ids](const std::string &word) {
        // `ids.size()` is read before the insertion, so a new word takes the next number and a
        // word seen before keeps its own: "a b a" gives 0, 1, 0.
        return ids.try_emplace(canonical(word), static_cast<std::uint32_t>(ids.size())).first->second;
    };
    oldIds.reserve(oldWords.size());
    // One map serves both lists, so a word gets the same number in the old list and in the new
    // one.
    for (const std::string &word : oldWords) {
        oldIds.push_back(idOf(word));
    }
    newIds.reserve(newWords.size());
    for (const std::string &word : newWords) {
        newIds.push_back(idOf(word));
    }
}

Change::Kind kindOf(const Range &old, const Range &fresh)
{
    if (old.isEmpty()) {
        return Change::Kind::added;
    }
    return fresh.isEmpty() ? Change::Kind::removed : Change::Kind::changed;
}

} // namespace

std::string_view toString(Change::Kind kind)
{
    return Documents::caseName(kindNames, kind);
}

std::optional<Change::Kind> changeKindFromString(std::string_view text)
{
    return Documents::caseNamed<Change::Kind>(kindNames, text);
}

std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> found;
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t at = offset;
        UChar32 c = 0;
        // U8_NEXT moves `offset` past one character or one malformed sequence, while `at` keeps
        // where it started, so a word ends before its whitespace.
        U8_NEXT(text.data(), offset, length, c);
        // malformed bytes (c < 0) are no whitespace and stay in their word
        if (c >= 0 && Text::isWhiteSpaceProperty(static_cast<char32_t>(c))) {
            if (at > start) {
                found.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            }
            start = offset;
        }
    }
    // The last word has no whitespace after it and is added here.
    if (length > start) {
        found.emplace_back(text.substr(static_cast<std::size_t>(start)));
    }
    return found;
}

std::vector<Change> diff(const std::vector<std::string> &oldWords, const std::vector<std::string> &newWords)
{
    const std::size_t a = oldWords.size();
    const std::size_t n = newWords.size();
    std::vector<std::uint32_t> old;
    std::vector<std::uint32_t> fresh;
    // The product is tested by division so that `a * n` cannot overflow: with a = 2000 and n =
    // 2001, 4,000,000 / 2000 = 2000 < 2001, so no table is built. With a == 0 the test is skipped.
    if (a != 0 && n > maxTableCells / a) {
        // too large for a table: whole lists only
        if (a == n) {
            number(oldWords, newWords, old, fresh);
            if (old == fresh) {
                return {};
            }
        }
        return {Change{{0, a}, {0, n}, Change::Kind::changed}};
    }
    number(oldWords, newWords, old, fresh);

    // a common subsequence is never longer than the shorter list, at most 2,000 words within the limit
    const std::size_t width = n + 1;
    std::vector<std::uint16_t> table((a + 1) * width, 0);
    const auto at = [&table, width](std::size_t j, std::size_t i) -> std::uint16_t & {
        return table[j * width + i];
    };
    for (std::size_t j = a; j-- > 0;) {
        std::uint16_t *row = &table[j * width];
        const std::uint16_t *below = row + width;
        const std::uint32_t word = old[j];
        for (std::size_t i = n; i-- > 0;) {
            // A cell (j, i) holds the common-subsequence length of old[j..] and new[i..]. Row a
            // and column n keep their 0.
            row[i] = word == fresh[i] ? static_cast<std::uint16_t>(below[i + 1] + 1) : std::max(below[i], row[i + 1]);
        }
    }

    std::vector<Change> changes;
    std::size_t j = 0;
    std::size_t i = 0;
    std::size_t gapOld = 0;
    std::size_t gapNew = 0;
    // The gap runs from just after the last matched pair to the current positions. One empty side
    // makes it an addition or a removal, and both empty emits nothing.
    const auto closeGap = [&] {
        if (gapOld != j || gapNew != i) {
            const Range oldRange{gapOld, j};
            const Range newRange{gapNew, i};
            changes.push_back({oldRange, newRange, kindOf(oldRange, newRange)});
        }
    };
    while (j < a || i < n) {
        if (j < a && i < n && old[j] == fresh[i]) {
            closeGap();
            ++j;
            ++i;
            gapOld = j;
            gapNew = i;
        } else if (j == a) {
            ++i;
        } else if (i == n) {
            ++j;
        } else if (at(j, i + 1) < at(j + 1, i)) {
            ++j;
        } else {
            // ties take the new word first
            ++i;
        }
    }
    // Emits the stretch after the last matched pair, if there is one.
    closeGap();
    return changes;
}

} // namespace gantrix::WordDiff
