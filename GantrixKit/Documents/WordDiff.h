// Word-by-word comparison of two versions of a text, as added, removed and changed stretches.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

/// Word-by-word comparison of two versions of a text.
namespace WordDiff
{

/// A half-open range of word positions.
struct Range {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;

    bool isEmpty() const { return lowerBound == upperBound; }
    bool operator==(const Range &) const = default;
};

/// A stretch that differs between the two lists.
struct Change {
    enum class Kind {
        added,
        removed,
        changed,
    };

    /// Positions in the old list; empty for an addition.
    Range old;
    /// Positions in the new list; empty for a removal.
    Range new_;
    Kind kind = Kind::changed;

    bool operator==(const Change &) const = default;
};

/// The kind's raw value: "added", "removed" or "changed".
std::string_view toString(Change::Kind kind);
/// The kind with that raw value, or nothing.
[[nodiscard]] std::optional<Change::Kind> changeKindFromString(std::string_view text);

/// Above this many old words times new words no table is built: the lists are compared whole.
inline constexpr std::size_t maxTableCells = 4'000'000;

/// The words of a text: the pieces between characters with the Unicode White_Space property, empty pieces dropped;
/// punctuation stays with its word.
std::vector<std::string> words(std::string_view text);

/// The changes that turn `oldWords` into `newWords`, ascending, at least one common word apart: a longest common
/// subsequence of whole words (equal as canonically equivalent text), taking the new word first on a tie. Above
/// `maxTableCells` the result is nothing for equal lists and one `changed` over both whole lists otherwise.
std::vector<Change> diff(const std::vector<std::string> &oldWords, const std::vector<std::string> &newWords);

} // namespace WordDiff
} // namespace gantrix
