// Tests of Localizer: placeholder filling, choosing a language, table lookup and fallbacks.
#include "GantrixKit/Localizer.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "GantrixKit/Bundle.h"

namespace fs = std::filesystem;
using gantrix::FormatArg;
namespace Localizer = gantrix::Localizer;

namespace
{

// A bundle folder with a few tables, and the preferred languages put back afterwards.
class LocalizerTables : public ::testing::Test
{
protected:
    // Creates a temporary bundle folder holding one Localizable.json table per language, each in a
    // <language>.lproj folder, for the lookup tests. The other tests check fill and
    // chooseLocalization against case tables, and preferredLanguages against the locale variables
    // under a fixture that saves and restores them. setPreferredLanguages replaces the languages
    // for the whole process until it is called with nullopt, which hands the choice back to the
    // environment, so each fixture and test that sets it clears it again. The lookup cases show
    // the order: the chosen language's table, then the en table, then the default passed in.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "localizer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // count holds a number rather than text, and the cases expect the default for it.
        put("de", R"({"greet": "Hallo %@", "raw": "100%% sicher", "count": 3})");
        put("en", R"({"greet": "Hello %@", "platform": "Linux wording"})");
        // A cut-off JSON object: lookups for fr fall through to the en table.
        put("fr", R"({"greet": "Bonjour %@",)");
        put("pt-BR", R"({"greet": "Olá %@"})");
    }
    void TearDown() override
    {
        // Clears any override a test set, so the next test reads the languages from the
        // environment again.
        Localizer::setPreferredLanguages(std::nullopt);
        fs::remove_all(root);
    }

    void put(const std::string &language, const std::string &json)
    {
        fs::create_directories(root / (language + ".lproj"));
        std::ofstream(root / (language + ".lproj") / "Localizable.json") << json;
    }

    fs::path root;
};

// Sets the locale variables for one test and restores them after.
class LocalizerEnvironment : public ::testing::Test
{
protected:
    static constexpr const char *names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        Localizer::setPreferredLanguages(std::nullopt);
        for (const char *name : names) {
            const char *value = std::getenv(name);
            // A variable that was unset is saved as nullopt, so TearDown unsets it again instead
            // of leaving an empty value.
            saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    std::map<std::string, std::optional<std::string>> saved;
};

} // namespace

TEST(Localizer, FillsPlaceholdersInOrder)
{
    struct Case {
        std::string format;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // %@, %lld, %d, %ld and %lli each take the next argument, %n$ takes argument n counting from
    // 1, and %% becomes %. Anything else, including %s, %0$@ and a lone %, stays as written. A
    // missing argument gives empty text, and inserted text is not scanned again.
    const Case cases[] = {
        {"Opening %@", {"Chrome"}, "Opening Chrome"},
        {"%@. Remembered as rule %lld.",
            {"Paused, so straight to Safari", 3},
            "Paused, so straight to Safari. Remembered as rule 3."},
        {"Rule %lld's app isn't here, so %@", {-2, "Safari"}, "Rule -2's app isn't here, so Safari"},
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%2$@, then %1$@", {"first", "second"}, "second, then first"},
        {"%2$lld of %1$lld", {12, 3}, "3 of 12"},
        {"%d / %ld / %lli", {1, 2, 3}, "1 / 2 / 3"},
        {"100%% sure", {}, "100% sure"},
        {"50% off, 20%", {}, "50% off, 20%"},
        {"$1 and %s stay", {"x"}, "$1 and %s stay"},
        {"%0$@ stays", {"x"}, "%0$@ stays"},
        {"missing: [%@] [%lld]", {"only"}, "missing: [only] []"},
        {"beyond: [%5$@]", {"a"}, "beyond: []"},
        {"number as text: %@", {42}, "number as text: 42"},
        {"text as number: %lld", {"many"}, "text as number: many"},
        {"Make a Rule for %@\u2026", {"b\u00fccher.de"}, "Make a Rule for b\u00fccher.de\u2026"},
        {"the value %@ is not read again", {"%@ %lld %%"}, "the value %@ %lld %% is not read again"},
        {"", {"x"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Localizer::fill(c.format, c.args), c.expected);
    }
    EXPECT_EQ(Localizer::fill("Step %lld of %lld", {2, 5}), "Step 2 of 5");
    EXPECT_EQ(Localizer::fill("%lld", {static_cast<unsigned short>(7)}), "7");
}

TEST(Localizer, ChoosesTheBestLocalization)
{
    const std::vector<std::string> available{"de", "en", "pt-BR", "zh-Hans"};
    struct Case {
        std::vector<std::string> preferred;
        std::optional<std::string> chosen;
    };
    // Matching ignores case and accepts _ for -. It falls back from a region to any table of the
    // same language, so pt-PT gives pt-BR and zh gives zh-Hans, and it takes the first preferred
    // language that matches.
    const Case cases[] = {
        {{"de"}, "de"},
        {{"de-AT"}, "de"},
        {{"PT_br"}, "pt-BR"},
        {{"pt"}, "pt-BR"},
        {{"pt-PT"}, "pt-BR"},
        {{"zh"}, "zh-Hans"},
        {{"fr", "de"}, "de"},
        {{"en-GB", "de"}, "en"},
        {{"fr"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preferred.empty() ? std::string("none") : c.preferred.front());
        EXPECT_EQ(Localizer::chooseLocalization(available, c.preferred), c.chosen);
    }
}

TEST_F(LocalizerEnvironment, PreferredLanguagesFollowTheLocaleVariables)
{
    struct Case {
        std::string name;
        std::map<std::string, std::string> set;
        std::vector<std::string> expected;
    };
    // Without any variable the list is en. A codeset after '.' and a modifier after '@' are
    // dropped, and '_' becomes '-'. LC_ALL comes before LC_MESSAGES, which comes before LANG, and
    // the colon-separated LANGUAGE list goes first only while a locale other than C or POSIX is
    // set.
    const Case cases[] = {
        {"nothing set", {}, {"en"}},
        {"LANG", {{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
        {"modifier dropped", {{"LC_MESSAGES", "pt_BR.UTF-8@latin"}}, {"pt-BR"}},
        {"LC_ALL wins", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "it_IT"}}, {"fr-FR"}},
        {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "de_DE"}, {"LANG", "it_IT"}}, {"de-DE"}},
        {"LANGUAGE first", {{"LANGUAGE", "fr:de_AT"}, {"LANG", "it_IT.UTF-8"}}, {"fr", "de-AT", "it-IT"}},
        {"LANGUAGE ignored in C", {{"LANGUAGE", "fr"}, {"LC_ALL", "C"}}, {"en"}},
        {"LANGUAGE ignored unset", {{"LANGUAGE", "fr"}}, {"en"}},
        {"POSIX", {{"LANG", "POSIX"}}, {"en"}},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}, {"en"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from all four variables unset, so none leaks from the case before.
        for (const char *name : names) {
            ::unsetenv(name);
        }
        for (const auto &[name, value] : c.set) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        EXPECT_EQ(Localizer::preferredLanguages(), c.expected);
    }
    // An override wins over the environment until it is cleared; after that, the environment, left
    // at C.UTF-8 by the last case, gives en again.
    Localizer::setPreferredLanguages(std::vector<std::string>{"sv"});
    EXPECT_EQ(Localizer::preferredLanguages(), std::vector<std::string>{"sv"});
    Localizer::setPreferredLanguages(std::nullopt);
    EXPECT_EQ(Localizer::preferredLanguages(), std::vector<std::string>{"en"});
}

TEST_F(LocalizerTables, LooksUpInTheChosenTableThenEnglishThenDefault)
{
    const gantrix::Bundle bundle(root);
    struct Case {
        std::string language;
        std::string key;
        std::string expected;
    };
    // de-CH and pt find de and pt-BR by language. platform exists only in en. count and absent
    // fall to the default, and raw comes back unfilled, %% and all.
    const Case cases[] = {
        {"de", "greet", "Hallo %@"},
        {"de-CH", "greet", "Hallo %@"},
        {"pt", "greet", "Olá %@"},
        {"de", "platform", "Linux wording"},
        {"de", "absent", "Default %@"},
        {"de", "count", "Default %@"},
        {"de", "raw", "100%% sicher"},
        {"fr", "greet", "Hello %@"},
        {"sv", "greet", "Hello %@"},
        {"sv", "absent", "Default %@"},
        {"en", "platform", "Linux wording"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language + " " + c.key);
        Localizer::setPreferredLanguages(std::vector<std::string>{c.language});
        EXPECT_EQ(Localizer::text(bundle, c.key, "Default %@"), c.expected);
    }
    Localizer::setPreferredLanguages(std::vector<std::string>{"de"});
    EXPECT_EQ(Localizer::format(bundle, "greet", "Hi %@", {"Ana"}), "Hallo Ana");
    EXPECT_EQ(Localizer::format(bundle, "raw", "", {}), "100% sicher");
}

TEST_F(LocalizerTables, LanguageIsReadAtEachCall)
{
    const gantrix::Bundle bundle(root);
    // Changing the override between calls changes the table used, so the language is not held over
    // from the first lookup.
    Localizer::setPreferredLanguages(std::vector<std::string>{"de"});
    EXPECT_EQ(Localizer::format(bundle, "greet", "Hi %@", {"Ana"}), "Hallo Ana");
    Localizer::setPreferredLanguages(std::vector<std::string>{"pt-BR"});
    EXPECT_EQ(Localizer::format(bundle, "greet", "Hi %@", {"Ana"}), "Olá Ana");
}

TEST(Localizer, BundleWithoutTablesGivesDefaults)
{
    // A folder that does not exist has no tables, so the default text is filled.
    const gantrix::Bundle bundle(fs::temp_directory_path() / "no-such-bundle-folder");
    Localizer::setPreferredLanguages(std::vector<std::string>{"de"});
    EXPECT_EQ(Localizer::format(bundle, "greet", "Hi %@", {"Ana"}), "Hi Ana");
    Localizer::setPreferredLanguages(std::nullopt);
}
