// Tests of Formatting: decimal byte units, locales, size changes, percentages and lists.
#include "GantrixKit/Formatting.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GantrixKit/Localizer.h"

namespace Formatting = gantrix::Formatting;

namespace
{

// Each test starts from the launch locale and leaves it so.
class FormattingLocale : public ::testing::Test
{
protected:
    // Both the language list and the formatting locale are process-wide, and tests below change
    // the locale, so each test starts from en and en_US.
    void SetUp() override
    {
        gantrix::Localizer::setPreferredLanguages(std::vector<std::string>{"en"});
        Formatting::setLocale("en_US");
    }
    void TearDown() override
    {
        Formatting::setLocale("en_US");
        // Passes nullopt instead of a list, undoing the override made in SetUp.
        gantrix::Localizer::setPreferredLanguages(std::nullopt);
    }
};

} // namespace

TEST_F(FormattingLocale, BytesUseDecimalUnitsAsFileSizesAreShown)
{
    EXPECT_EQ(Formatting::locale(), "en_US");
    struct Case {
        std::int64_t count;
        const char *text;
    };
    // Units step by 1000. Counts below 1000 show as bytes, except 0, which shows as 0 KB. KB
    // rounds to a whole number (1499 gives 1, 1500 gives 2), and 999500 rounds up into 1 MB. MB
    // and larger units keep up to two decimals. Negative counts mirror positive ones, and both
    // int64 extremes format without overflow.
    const Case cases[] = {
        {0, "0 KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {12345, "12 KB"},
        {999499, "999 KB"},
        {999500, "1 MB"},
        {1500000, "1.5 MB"},
        {2000000, "2 MB"},
        {1250000000, "1.25 GB"},
        {1000000000000, "1 TB"},
        {INT64_MAX, "9.22 EB"},
        {-1, "-1 byte"},
        {-1500, "-2 KB"},
        {INT64_MIN, "-9.22 EB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Formatting::bytes(c.count), c.text);
    }
}

TEST_F(FormattingLocale, BytesFollowTheFormattingLocaleWithAnUpperCaseK)
{
    struct Case {
        const char *locale;
        std::int64_t count;
        const char *text;
    };
    // German uses a decimal comma and "Byte" for 2 bytes. French uses "ko" after a narrow no-break
    // space.
    const Case cases[] = {
        {"de_DE", 1500000, "1,5 MB"},
        {"de_DE", 2, "2 Byte"},
        {"de_DE", 0, "0 KB"},
        {"fr_FR", 1500, "2\u202Fko"},
        {"en_GB", 2500000000, "2.5 GB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        Formatting::setLocale(c.locale);
        EXPECT_EQ(Formatting::bytes(c.count), c.text);
    }
    // None of these locales may produce a lower-case " kB".
    for (const char *locale : {"en_US", "de_DE", "nl_NL", "sv_SE", "it_IT"}) {
        SCOPED_TRACE(locale);
        Formatting::setLocale(locale);
        const std::string text = Formatting::bytes(4000);
        EXPECT_EQ(text.find(" kB"), std::string::npos) << text;
    }
}

TEST_F(FormattingLocale, SizeChangeRoundsHalvesAwayFromZero)
{
    struct Case {
        std::int64_t before;
        std::int64_t after;
        std::optional<std::string> text;
    };
    // A non-positive `before` gives nullopt. The change rounds to whole percent with halves going
    // away from zero: 1000 to 995 is -0.5%, giving 1% smaller; 1000 to 996 is -0.4%, which rounds
    // to 0 and reads as about the same size; 200 to 201 is 0.5%, giving 1% larger.
    const Case cases[] = {
        {0, 500, std::nullopt},
        {-10, 500, std::nullopt},
        {1000, 1004, "About the same size"},
        {1000, 996, "About the same size"},
        {1000, 995, "1% smaller"},
        {1000, 1005, "1% larger"},
        {1000, 500, "50% smaller"},
        {200, 201, "1% larger"},
        {200, 199, "1% smaller"},
        {1, 0, "100% smaller"},
        {100, 350, "250% larger"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        EXPECT_EQ(Formatting::sizeChange(c.before, c.after), c.text);
    }
}

TEST_F(FormattingLocale, PercentAndListFollowTheLocale)
{
    struct Case {
        const char *locale;
        std::int64_t percent;
        const char *percentText;
        std::vector<std::string> names;
        const char *listText;
    };
    // An empty list gives empty text, one name stands alone, two are joined by "and", and three
    // get a serial comma in en_US. German joins with "und" without a serial comma and puts a
    // no-break space before %.
    const Case cases[] = {
        {"en_US", 42, "42%", {}, ""},
        {"en_US", -5, "-5%", {"a"}, "a"},
        {"en_US", 0, "0%", {"a", "b"}, "a and b"},
        {"en_US", 100, "100%", {"a", "b", "c"}, "a, b, and c"},
        {"de_DE", 42, "42\u00A0%", {"a", "b", "c"}, "a, b und c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.listText);
        Formatting::setLocale(c.locale);
        EXPECT_EQ(Formatting::percent(c.percent), c.percentText);
        EXPECT_EQ(Formatting::list(c.names), c.listText);
    }
}
