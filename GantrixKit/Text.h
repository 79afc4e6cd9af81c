// Unicode text helpers over UTF-8: case mapping, folding, searching, trimming and character classes.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "GantrixKit/Printable.h"

namespace gantrix
{

/// Unicode text helpers over UTF-8 (ICU). Invalid UTF-8 sequences are read as U+FFFD.
namespace Text
{

/// Default Unicode lower-casing, root locale, full mapping.
std::string lowercased(std::string_view text);
/// Default Unicode upper-casing, root locale, full mapping ("ß" gives "SS").
std::string uppercased(std::string_view text);
/// Lower-casing by the rules of the current collation locale (see `setCollationLocale`), e.g. Turkish dotless i.
std::string localizedLowercased(std::string_view text);
/// Default Unicode full case folding, no locale.
std::string caseFolded(std::string_view text);

/// Which comparison differences a fold removes.
struct FoldOptions {
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
    bool widthInsensitive = false;

    bool operator==(const FoldOptions &) const = default;
};
/// The text folded without a locale: case folding, diacritics removed (NFD without nonspacing marks, then NFC),
/// full-width and half-width forms mapped to their plain forms, as asked.
std::string folded(std::string_view text, FoldOptions options);

/// True when `haystack` contains `needle` compared without regard to case, no locale; "" is always contained.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);
/// True when `haystack` contains `needle` compared without regard to case and diacritics, no locale.
bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle);
/// True when `haystack` contains `needle` compared without regard to case, as the current locale folds case.
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle);

/// The sets of characters `trimmed` can remove.
enum class TrimSet {
    /// General category Zs and tab.
    whitespaces,
    /// General category Z, line feed to carriage return, and next line (U+0085).
    whitespacesAndNewlines,
    /// whitespacesAndNewlines plus the control characters (general categories Cc and Cf).
    whitespacesNewlinesAndControls,
};
/// True when the code point is in the set.
bool inTrimSet(char32_t c, TrimSet set);
/// The text without characters of `set` at both ends.
std::string trimmed(std::string_view text, TrimSet set);

/// True for a newline: line feed to carriage return, next line, line and paragraph separator.
bool isNewline(char32_t c);
/// True for characters with the Unicode White_Space property.
bool isWhiteSpaceProperty(char32_t c);
/// True for general categories L (letters), M (marks) and N (numbers): every script's letters and digits.
bool isLetterMarkOrNumber(char32_t c);
/// True for general category L.
bool isLetter(char32_t c);
/// True for general category Nd.
bool isDecimalDigit(char32_t c);

/// The value of an ASCII hexadecimal digit in either case; -1 for any other character.
int hexDigitValue(char c);

/// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);
/// The code points of well-formed UTF-8; nothing for malformed text.
[[nodiscard]] std::optional<std::u32string> toCodePoints(std::string_view text);
/// The UTF-8 text of code points (unpaired surrogates and values past U+10FFFF become U+FFFD).
std::string fromCodePoints(std::u32string_view codePoints);

/// Canonical composition (NFC).
std::string nfc(std::string_view text);
/// Canonical decomposition (NFD).
std::string nfd(std::string_view text);

/// Compares as a file browser sorts names: the collation locale's order, case only as a tie-break, runs of
/// digits by value ("Profile 2" before "Profile 10").
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);
/// Sets the locale for `localizedStandardCompare` and the localized case helpers (an ICU/POSIX id such as
/// "en_US" or "de"); "" goes back to the locale of the environment (LC_ALL, LC_COLLATE, LANG).
void setCollationLocale(std::string_view localeId);
/// The locale id in use for collation.
std::string collationLocale();

} // namespace Text
} // namespace gantrix
