// Tests of Text: case mapping, folding, search, trimming, classes, UTF-8, normalizing and sorting.
#include "GantrixKit/Text.h"

#include <gtest/gtest.h>

namespace Text = gantrix::Text;

namespace
{

// restores the collation locale a test changed
struct CollationLocale {
    // Saves the current collation locale before switching, so the destructor puts it back when the
    // scope ends, even after a failed expectation.
    explicit CollationLocale(std::string_view id)
        : saved(Text::collationLocale())
    {
        Text::setCollationLocale(id);
    }
    ~CollationLocale() { Text::setCollationLocale(saved); }
    std::string saved;
};

} // namespace

// The three root-locale mappings are checked together. The first case shows that upper-casing and
// folding can lengthen text while lower-casing keeps its length. The fourth shows that
// lower-casing and folding can differ in the last character.
TEST(Text, MapsCaseWithoutLocale)
{
    struct Case {
        std::string text;
        std::string lower;
        std::string upper;
        std::string folded;
    };
    const Case cases[] = {
        {"Stra\xC3\x9F"
         "e",
            "stra\xC3\x9F"
            "e",
            "STRASSE",
            "strasse"},
        {"\xC3\x80"
         "B\xC3\x87",
            "\xC3\xA0"
            "b\xC3\xA7",
            "\xC3\x80"
            "B\xC3\x87",
            "\xC3\xA0"
            "b\xC3\xA7"},
        // root lower-casing keeps the dot of a dotted capital I as a combining mark
        {"\xC4\xB0I", "i\xCC\x87i", "\xC4\xB0I", "i\xCC\x87i"},
        {"\xCE\xA3\xCE\x91\xCE\xA3",
            "\xCF\x83\xCE\xB1\xCF\x82",
            "\xCE\xA3\xCE\x91\xCE\xA3",
            "\xCF\x83\xCE\xB1\xCF\x83"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::lowercased(c.text), c.lower);
        EXPECT_EQ(Text::uppercased(c.text), c.upper);
        EXPECT_EQ(Text::caseFolded(c.text), c.folded);
    }
}

TEST(Text, FoldsAndSearches)
{
    // Each option works on its own. With all three on, the expected result is plain ASCII.
    EXPECT_EQ(Text::folded("Caf\xC3\xA9 \xEF\xBC\xA1\xEF\xBD\x82",
                  {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true}),
        "cafe ab");
    EXPECT_EQ(Text::folded("Caf\xC3\xA9", {.diacriticInsensitive = true}), "Cafe");
    EXPECT_EQ(Text::folded("\xEF\xBD\xB6", {.widthInsensitive = true}), "\xE3\x82\xAB"); // half-width katakana ka

    struct Case {
        std::string haystack;
        std::string needle;
        bool caseOnly;
        bool caseAndDiacritics;
    };
    // caseOnly is the expected result of containsCaseInsensitive, and caseAndDiacritics that of
    // containsIgnoringCaseAndDiacritics. Neither function decodes percent escapes. Accents are
    // ignored on both sides, in needle and haystack. An empty needle is found in any text, but an
    // empty haystack holds no non-empty needle.
    const Case cases[] = {
        {"https://Example.COM/path", "example.com", true, true},
        {"https://example.com/a%20b", "a b", false, false},
        {"Stra\xC3\x9F"
         "e",
            "STRASSE",
            true,
            true},
        {"Caf\xC3\xA9 Work", "cafe", false, true},
        {"Cafe", "CAF\xC3\x89", false, true},
        {"abc", "", true, true},
        {"", "a", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.haystack + " / " + c.needle);
        EXPECT_EQ(Text::containsCaseInsensitive(c.haystack, c.needle), c.caseOnly);
        EXPECT_EQ(Text::containsIgnoringCaseAndDiacritics(c.haystack, c.needle), c.caseAndDiacritics);
    }
}

// Matching follows the collation locale. Under tr, the dotted capital and the dotless small letter
// pair up, so the city name matches. Under en_US they do not, while plain case differences and
// expansions still match.
TEST(Text, LocalizedCaseFollowsTheLocale)
{
    const std::string city = "D\xC4\xB0YARBAKIR"; // DİYARBAKIR
    const std::string lower = "diyarbak\xC4\xB1r"; // diyarbakır
    {
        // Each block's guard restores the earlier locale before the next block sets its own.
        const CollationLocale turkish("tr");
        EXPECT_TRUE(Text::localizedCaseInsensitiveContains(city, lower));
        EXPECT_EQ(Text::localizedLowercased("I"), "\xC4\xB1");
    }
    {
        const CollationLocale english("en_US");
        EXPECT_FALSE(Text::localizedCaseInsensitiveContains(city, lower));
        EXPECT_TRUE(Text::localizedCaseInsensitiveContains("Open in Work profile", "WORK"));
        EXPECT_TRUE(Text::localizedCaseInsensitiveContains("Stra\xC3\x9F"
                                                           "e",
            "STRASSE"));
        EXPECT_EQ(Text::localizedLowercased("I"), "i");
    }
}

TEST(Text, TrimsTheChosenSet)
{
    using Set = Text::TrimSet;
    struct Case {
        std::string text;
        std::string whitespaces;
        std::string newlines;
        std::string controls;
    };
    // Each wider set adds to the narrower one. Whitespaces trims spaces and tab but stops at line
    // breaks. The newline set adds CR, LF, vertical tab, form feed and the line separators. Only
    // the control set also strips format characters and C0 controls. An invalid byte ends trimming
    // and is kept whole.
    const Case cases[] = {
        {" \t x y \n", "x y \n", "x y", "x y"},
        {"\xC2\xA0x\xE3\x80\x80", "x", "x", "x"}, // no-break and ideographic space (Zs)
        {"\xE2\x80\xA8x\xC2\x85", "\xE2\x80\xA8x\xC2\x85", "x", "x"}, // line separator, next line
        {"\r\nx\x0B\x0C", "\r\nx\x0B\x0C", "x", "x"},
        {"\xE2\x80\x8Bx\x01", "\xE2\x80\x8Bx\x01", "\xE2\x80\x8Bx\x01", "x"}, // zero-width space (Cf), a control
        {" \xFF ", "\xFF", "\xFF", "\xFF"}, // a bad byte is kept, never split
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::trimmed(c.text, Set::whitespaces), c.whitespaces);
        EXPECT_EQ(Text::trimmed(c.text, Set::whitespacesAndNewlines), c.newlines);
        EXPECT_EQ(Text::trimmed(c.text, Set::whitespacesNewlinesAndControls), c.controls);
    }
}

TEST(Text, ClassifiesCodePoints)
{
    struct Case {
        char32_t c;
        bool letterMarkOrNumber;
        bool letter;
        bool newline;
        bool whiteSpace;
    };
    // Combining marks and non-ASCII digits pass isLetterMarkOrNumber but fail isLetter. Hyphen,
    // underscore and colon pass neither. isWhiteSpaceProperty is true for the three break and
    // space cases below the colon, while isNewline is false for both spaces.
    const Case cases[] = {
        {U'a', true, true, false, false},
        {U'\u00E9', true, true, false, false},
        {U'\u5B57', true, true, false, false},
        {U'\u0663', true, false, false, false}, // Arabic-Indic three
        {U'\u0301', true, false, false, false}, // combining acute
        {U'7', true, false, false, false},
        {U'-', false, false, false, false},
        {U'_', false, false, false, false},
        {U':', false, false, false, false},
        {U' ', false, false, false, true},
        {U'\n', false, false, true, true},
        {U'\u2029', false, false, true, true},
        {U'\u00A0', false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(Text::isLetterMarkOrNumber(c.c), c.letterMarkOrNumber);
        EXPECT_EQ(Text::isLetter(c.c), c.letter);
        EXPECT_EQ(Text::isNewline(c.c), c.newline);
        EXPECT_EQ(Text::isWhiteSpaceProperty(c.c), c.whiteSpace);
    }
    // isDecimalDigit accepts the Arabic-Indic three from the table and rejects U+00BD.
    EXPECT_TRUE(Text::isDecimalDigit(U'\u0663'));
    EXPECT_FALSE(Text::isDecimalDigit(U'\u00BD'));
}

TEST(Text, ValidatesUtf8)
{
    struct Case {
        std::string text;
        std::optional<std::u32string> codePoints;
    };
    // A nullopt case must fail both isValidUtf8 and toCodePoints. A valid case must also rebuild
    // the same bytes through fromCodePoints.
    const Case cases[] = {
        {"a\xC3\xA9\xE2\x8C\x98\xF0\x9F\x98\x80", U"a\u00E9\u2318\U0001F600"},
        {"", U""},
        {"\xC0\x80", std::nullopt}, // overlong
        {"\xE0\x80\xAF", std::nullopt}, // overlong
        {"\xED\xA0\x80", std::nullopt}, // surrogate
        {"\xF4\x90\x80\x80", std::nullopt}, // past U+10FFFF
        {"\xE2\x82", std::nullopt}, // cut short
        {"\x80", std::nullopt},
        {"\xC3\xA9\xC3", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::isValidUtf8(c.text), c.codePoints.has_value());
        EXPECT_EQ(Text::toCodePoints(c.text), c.codePoints);
        if (c.codePoints) {
            EXPECT_EQ(Text::fromCodePoints(*c.codePoints), c.text);
        }
    }
    // fromCodePoints does not refuse a lone surrogate. It writes a three-byte replacement and
    // keeps the following character.
    EXPECT_EQ(Text::fromCodePoints(U"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Text, PrintableEscapesWhatCouldForgeOrTurnRoundALine)
{
    struct Case {
        std::string_view text;
        bool keepLines;
        std::string_view shown;
    };
    const Case cases[] = {
        {"Firefox \xC3\xA9\xF0\x9F\x98\x80", false, "Firefox \xC3\xA9\xF0\x9F\x98\x80"},
        {"A\nFAKE", false, "A\\x0aFAKE"},
        {"A\nFAKE", true, "A\nFAKE"},
        {"A\r\t\x1b[31m\x7f\xC2\x85\xC2\x9b", true, "A\\x0d\\x09\\x1b[31m\\x7f\\x85\\x9b"},
        // right-to-left override, isolate, mark, and the line separator
        {"x\xE2\x80\xAEgpj.exe\xE2\x81\xA6\xE2\x80\x8F\xE2\x80\xA8", true, "x\\u202egpj.exe\\u2066\\u200f\\u2028"},
        {"bad \xFF\xC3", false, "bad \\xff\\xc3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::printable(c.text, c.keepLines), c.shown);
    }
}

TEST(Text, NormalizesCanonically)
{
    // The composed and decomposed forms convert into each other.
    EXPECT_EQ(Text::nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(Text::nfd("\xC3\xA9"), "e\xCC\x81");
}

TEST(Text, ComparesLikeAFileBrowser)
{
    struct Case {
        std::string a;
        std::string b;
        std::weak_ordering expected;
    };
    // Numbers inside names compare by value, so 2 < 10 and 10 > 9 regardless of case. Case only
    // breaks ties, with lower case first. An accented letter sorts with its base letter, before z.
    const Case cases[] = {
        {"Profile 2", "Profile 10", std::weak_ordering::less},
        {"profile 10", "Profile 9", std::weak_ordering::greater},
        {"apple", "Banana", std::weak_ordering::less},
        {"Work", "work", std::weak_ordering::greater},
        {"\xC3\xA4"
         "a",
            "z",
            std::weak_ordering::less},
        {"same", "same", std::weak_ordering::equivalent},
    };
    // the C locale (ICU's en_US_POSIX) would sort by code point, capitals first; it collates like the root locale
    for (const std::string_view locale : {"en_US", "en_US_POSIX"}) {
        const CollationLocale chosen(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.a + " / " + c.b);
            EXPECT_EQ(Text::localizedStandardCompare(c.a, c.b), c.expected);
            // 0 <=> expected flips the ordering, so each reversed pair must give the opposite
            // result and an equivalent pair stays equivalent.
            EXPECT_EQ(Text::localizedStandardCompare(c.b, c.a), 0 <=> c.expected);
        }
    }
    // Swedish sorts "ä" after "z"
    const CollationLocale swedish("sv_SE");
    EXPECT_EQ(Text::localizedStandardCompare("\xC3\xA4", "z"), std::weak_ordering::greater);
    // The sv_SE guard is destroyed only when the test body ends, so the locale is still sv_SE
    // here.
    EXPECT_EQ(Text::collationLocale(), "sv_SE");
}
