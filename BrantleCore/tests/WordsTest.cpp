// Tests of the text tables: filled values, the core's resources, unique keys, translations and wording.
#include "BrantleCore/Words.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BrantleCore/WordsActions.h"
#include "BrantleCore/WordsCommands.h"
#include "BrantleCore/WordsDesktop.h"
#include "BrantleCore/WordsOnboarding.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSentences.h"
#include "BrantleCore/WordsSettings.h"
#include "BrantleCore/WordsSettingsFile.h"
#include "BrantleCore/tests/WordsFixture.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Formatting.h"

namespace Words = brantle::Words;

namespace
{

using WordsEnglish = EnglishWords;

// The kinds of the values a text takes, by argument position ('@' text, 'd' number).
std::string placeholderKinds(std::string_view format)
{
    // Kinds are keyed by 0-based argument position, so the result lists them in argument order
    // whatever order they appear in. "%2$@ of %1$lld" and "%lld of %@" both give "0d1@", so a
    // translation that reorders its values by position still compares equal to the English.
    std::map<int, char> kinds;
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        std::size_t j = i + 1;
        // "%%" is a literal percent sign and holds no value.
        if (j < format.size() && format[j] == '%') {
            i = j;
            continue;
        }
        int position = -1;
        std::size_t digits = j;
        while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9') {
            ++digits;
        }
        // The positional form is digits followed by "$": "%3$@" gives position 2. Without the "$",
        // position stays -1 and the value takes the next place in order.
        if (digits > j && digits < format.size() && format[digits] == '$') {
            position = std::stoi(std::string(format.substr(j, digits - j))) - 1;
            j = digits + 1;
        }
        const std::string_view rest = format.substr(j);
        char kind = 0;
        if (rest.starts_with("@")) {
            kind = '@';
        } else if (rest.starts_with("lld") || rest.starts_with("ld") || rest.starts_with("d")) {
            kind = 'd';
        }
        // Conversions other than text and whole numbers are not counted.
        if (kind == 0) {
            continue;
        }
        // Only unnumbered placeholders advance next. In "%2$@ %d", the "@" takes position 1 and
        // the "d" takes position 0, giving "0d1@".
        kinds[position >= 0 ? position : next++] = kind;
    }
    std::string result;
    for (const auto &[position, kind] : kinds) {
        // Each entry adds its position and then its kind, as in "0@1d".
        result += std::to_string(position) + kind;
    }
    return result;
}

// Every keyed text of every table of the core.
std::vector<const Words::Entry *> everyEntry()
{
    std::vector<const Words::Entry *> all;
    // Gathers pointers from all nine table accessors without removing duplicates, so the
    // uniqueness test can catch a key used in two tables.
    for (const auto entries : {Words::interfaceEntries(),
             Words::sentenceEntries(),
             Words::actionEntries(),
             Words::settingsEntries(),
             Words::rulesEntries(),
             Words::onboardingEntries(),
             Words::settingsFileEntries(),
             Words::commandEntries(),
             Words::desktopEntries()}) {
        all.insert(all.end(), entries.begin(), entries.end());
    }
    return all;
}

} // namespace

TEST_F(WordsEnglish, TextsFillTheirValues)
{
    struct Case {
        std::string name;
        std::string actual;
        std::string expected;
    };
    // rulesReset uses the singular only for 1, and 0 takes the plural. Numbers given as whole
    // numbers get thousands grouping (70,000), while numbers passed as strings, as in
    // busTooMuch("65536"), are inserted as given.
    const Case cases[] = {
        {"rulesReset 1", Words::rulesReset(1), "1 rule replaced by the starter rule."},
        {"rulesReset 0", Words::rulesReset(0), "0 rules replaced by the starter rule."},
        {"rulesReset 2", Words::rulesReset(2), "2 rules replaced by the starter rule."},
        {"ruleReset", Words::ruleReset(1), "1 rule replaced by the starter rule."},
        {"fromTo", Words::fromTo("Handoff", "Safari"), "From Handoff, to Safari"},
        {"rememberedAs", Words::rememberedAs("X", 3), "X. Remembered as rule 3."},
        {"makeRuleFor", Words::makeRuleFor("a.com"), "Make a Rule for a.com\u2026"},
        {"pressNumber", Words::pressNumber(7), "Press 7"},
        {"pickerOpening", Words::pickerOpening("Chrome, Work"), "Opening Chrome, Work"},
        {"pausedBanner", Words::pausedBanner("Firefox"), "Paused: every link goes straight to Firefox."},
        {"isDefault", Words::isDefault("Brantle"), "Brantle is your default browser"},
        {"otherIsDefault", Words::otherIsDefault(Words::noBrowser()), "No browser is your default browser"},
        {"lostTitle", Words::lostTitle(Words::anotherApp()), "Another app took over web links"},
        {"notDefaultDetail", Words::notDefaultDetail("B"), "Links skip B until it's the default browser."},
        {"quit", Words::quit("Brantle"), "Quit Brantle"},
        {"settingsEllipsis", Words::settingsEllipsis(), "Settings\u2026"},
        {"historyOff", Words::historyOff(), "The list of recent links is off (Settings > General)."},
        // settings texts whose sentence names its values in another order than the getter takes them
        {"chooseFolderMessage",
            Words::chooseFolderMessage("Firefox", "Brantle"),
            "Click Choose so Brantle can read Firefox's list of profiles. It reads only the profile names."},
        {"goesBackTo", Words::goesBackTo("Web links", "Safari"), "Web links go back to Safari."},
        {"rulesShown", Words::rulesShown(3, 12), "3 of 12 rules"},
        {"scriptDetail",
            Words::scriptDetail(),
            "Gets the link as $1. Brantle starts it and doesn't wait for it to finish."},
        // the Linux wording for texts that name what only macOS has
        {"shortcutsDetail",
            Words::shortcutsDetail("B"),
            "Scripts and the terminal send B 6 actions with the brantle command: brantle open | where | pause | resume "
            "| new-rule | open-clipboard. Run brantle --help to see what each asks of B."},
        {"pickerNothing", Words::pickerNothing(), "No other app on this computer opens this."},
        {"copyLinkHelp", Words::copyLinkHelp(), "Copy the link and open nothing (Ctrl+C)"},
        {"accessWhy",
            Words::accessWhy("B"),
            "Some browsers can't be asked for a profile or a private window. So B picks it from the browser's File "
            "menu, which needs control of other apps. B uses it for that menu only, and only when a rule or a pick "
            "asks for it."},
        {"widgetDetail",
            Words::widgetDetail("B"),
            "A small window shows whether B is on or paused and switches it. Open B Widget from your app launcher."},
        // a window's title, not a command that opens one
        {"settings", Words::settings(), "Settings"},
        // the actions' errors
        {"noAppNamed", Words::noAppNamed("Mial"), "There's no app named Mial on this computer."},
        {"noProfileNamed",
            Words::noProfileNamed("Firefox", "Wrok"),
            "Firefox has no profile named Wrok. Add it in Settings > Browsers."},
        {"stillStarting", Words::stillStarting(), "Brantle is still starting. Try again in a moment."},
        {"notAWebOrEmailLink", Words::notAWebOrEmailLink(), "That isn't a web or email link."},
        {"giveSiteOrApp", Words::giveSiteOrApp(), "Give a site, an app, or both."},
        {"cannotReadSite",
            Words::cannotReadSite("example.com"),
            "Brantle can't read that site. Type it like example.com."},
        {"browserNotHere", Words::browserNotHere(), "That browser isn't on this computer."},
        {"busTooMuch", Words::busTooMuch("65536"), "Too much at once: at most 65536 bytes in one call."},
        {"busTooManyLinks",
            Words::busTooManyLinks("100", "131071"),
            "Too much at once: at most 100 links of 131071 characters in all."},
        {"busTooManyFields",
            Words::busTooManyFields("65536"),
            "Too much at once: at most 65536 bytes of header fields in one call."},
        // the command-line programs' and the desktop's own texts, which only Linux has
        {"cliNotALinkNoScheme",
            Words::cliNotALinkNoScheme("open", "x"),
            "open: not a link: x (a link starts with its scheme, like https://)"},
        {"cliCouldNotStart",
            Words::cliCouldNotStart("B", "one\ntwo", "/tmp/log"),
            "B could not start:\none\ntwo\n(its output is in /tmp/log)"},
        {"shareLineSkipped",
            Words::shareLineSkipped(3, 70000, "https://a"),
            "line 3 of the input (70,000 bytes, starting \"https://a\") is longer than any link and was skipped"},
        {"hostMessageTooLong", Words::hostMessageTooLong(1048576), "it is longer than 1,048,576 bytes"},
        {"updateAvailable", Words::updateAvailable("B", "2.1"), "B 2.1 is available."},
        {"defaultNotInstalled",
            Words::defaultNotInstalled("B", "/opt/b/brantle-app"),
            "B is not installed, and no brantle program lies beside /opt/b/brantle-app"},
        {"busNameTooLong", Words::busNameTooLong(5000, 4096), "a name of 5,000 characters is longer than 4,096"},
        // texts that name nothing only macOS has read as written
        {"honestLimit", Words::honestLimit("B"), "With 1 browser and 1 profile, B has nothing to do."},
        {"pointProfiles",
            Words::pointProfiles(),
            "Sends links to a browser profile, like Chrome's Work profile, or a private window."},
        {"browserExtensionDetail",
            Words::browserExtensionDetail("B"),
            "For Chrome, Edge, Brave or Firefox: adds Open with B to the menu of a link. Load the folder on the "
            "browser's extensions page with developer mode on."},
        // the application's name is the one given
        {"settingsFileBrokenAt",
            Words::settingsFileBrokenAt("B", 3, 15),
            "B can't read its settings file (line 3, column 15). It keeps its current rules and won't save over the "
            "file until you fix it or change a setting."},
        {"settingsFileBroken",
            Words::settingsFileBroken("B", "no value"),
            "B can't read its settings file: no value. It keeps its current rules and won't save over the file until "
            "you fix it or change a setting."},
        {"notACommand", Words::notACommand("x", "B"), "x isn't a command B knows, so nothing was done."},
        {"settingsNotSaved",
            Words::settingsNotSaved("B", "full"),
            "B couldn't save its settings, so nothing changed: full"},
        {"cliVersion", Words::cliVersion("B", "1.2"), "B 1.2"},
        {"linkNotReached", Words::linkNotReached("B", "gone"), "the link didn't reach B: gone"},
        {"handOffNotInstalled",
            Words::handOffNotInstalled("b.desktop"),
            "it isn't installed (no desktop entry b.desktop)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST_F(WordsEnglish, WholeNumbersAreWrittenForTheFormattingLocale)
{
    const std::pair<const char *, const char *> cases[] = {
        {"en_US", "1,500 rules replaced by the starter rule."},
        {"de_DE", "1.500 rules replaced by the starter rule."},
    };
    for (const auto &[locale, expected] : cases) {
        SCOPED_TRACE(locale);
        // The formatting locale alone decides the grouping: the same English sentence gets "1,500"
        // or "1.500".
        gantrix::Formatting::setLocale(locale);
        EXPECT_EQ(Words::rulesReset(1500), expected);
    }
    // Sets the locale back to en_US so the tests that follow see comma grouping again.
    gantrix::Formatting::setLocale("en_US");
}

TEST_F(WordsEnglish, AccessWhyNamesTheAppTwice)
{
    // One value fills two places in this text, and no "%@" may be left over.
    const std::string text = Words::accessWhy("B");
    EXPECT_NE(text.find("B picks it"), std::string::npos);
    EXPECT_NE(text.find("B uses it for that menu only"), std::string::npos);
    EXPECT_EQ(text.find("%@"), std::string::npos);
}

TEST(Words, BundleIsTheCoreResourceFolderFoundOnce)
{
    const gantrix::Bundle &first = Words::bundle();
    // Comparing addresses shows that bundle returns the same object on every call.
    EXPECT_EQ(&first, &Words::bundle());
    EXPECT_EQ(first, gantrix::Bundle::find("BrantleCore"));
}

TEST(Words, KeysAreUniqueAndUsePlainPlaceholders)
{
    std::set<std::string_view> keys;
    for (const Words::Entry *entry : everyEntry()) {
        SCOPED_TRACE(entry->key);
        // insert reports false for a key already seen in any table.
        EXPECT_TRUE(keys.insert(entry->key).second);
        // defaults take their values in order, never by position ("$1" in a sentence is plain text)
        EXPECT_FALSE(std::regex_search(std::string(entry->english), std::regex(R"(%[0-9]+\$)")));
        // a program's usage writes "ITEM..." for "one or more" as every command line does; that is no ellipsis
        const bool usage = entry->key.ends_with(".help") || entry->key.ends_with(".usage");
        // Three dots are only allowed in keys ending ".help" or ".usage".
        EXPECT_TRUE(usage || entry->english.find("...") == std::string_view::npos);
    }
}

TEST(Words, InterfaceTextsTakeUiKeysReachedByTheirNames)
{
    // every row of every table, with the name of its accessor (none for a piece the table puts together itself)
    struct Row {
        std::string_view accessor;
        std::string_view key;
    };
    // Each .def file lists its rows through the three macros. These definitions turn every row
    // into a Row, with its accessor's name as a string, or an empty accessor for a piece. The
    // macros are undefined right after the tables are read.
    static constexpr Row rows[] = {
#define WORDS_TEXT(name, key, english) {#name, key},
#define WORDS_FILL(name, parameters, values, key, english) {#name, key},
#define WORDS_PIECE(name, key, english) {{}, key},
#include "BrantleCore/Words.def"
#include "BrantleCore/WordsActions.def"
#include "BrantleCore/WordsCommands.def"
#include "BrantleCore/WordsDesktop.def"
#include "BrantleCore/WordsOnboarding.def"
#include "BrantleCore/WordsRules.def"
#include "BrantleCore/WordsSentences.def"
#include "BrantleCore/WordsSettings.def"
#include "BrantleCore/WordsSettingsFile.def"
#undef WORDS_TEXT
#undef WORDS_FILL
#undef WORDS_PIECE
    };
    // Stops the test if the rows and the entries differ in number, since the loop below checks
    // rows only.
    ASSERT_EQ(std::size(rows), everyEntry().size());
    // besides the interface's "ui." texts: the sentences' fragments, and the texts no window shows (the command
    // lines' and the extensions' words, the actions' and the bus gate's answers, why a save or a read failed)
    static const std::set<std::string_view> otherFamilies{"key",
        "kind",
        "where",
        "target",
        "source",
        "rule",
        "list",
        "why",
        "cli",
        "share",
        "extension",
        "host",
        "widget",
        "intent",
        "profile",
        "bus",
        "settingsFile"};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        // For a "ui." key, the text after the prefix must equal the accessor's name, except that
        // "ui.delete" belongs to deleteTitle. For any other key, the part before the first dot
        // must be one of the listed families; a key with no dot is checked as a whole.
        if (row.key.starts_with("ui.")) {
            // a piece has no accessor: the operation that puts it together serves it; "delete" is C++'s own word
            const std::string_view name = row.key == "ui.delete" ? "deleteTitle" : row.key.substr(3);
            EXPECT_TRUE(row.accessor.empty() || row.accessor == name) << row.accessor;
        } else {
            EXPECT_TRUE(otherFamilies.contains(row.key.substr(0, row.key.find('.')))) << "a family of its own";
        }
    }
}

TEST_F(WordsEnglish, OnlyTheirOwnInterfaceTextsWriteTheProductsName)
{
    // every other text takes the application's display name as a value, in English and as Linux words it: those of
    // the command lines and the desktop too
    std::set<std::string_view> naming;
    for (const Words::Entry *entry : everyEntry()) {
        // A key counts if its English default or its looked-up text contains "Brantle", and the
        // set found must equal exactly these eight keys.
        if ((entry->english.find("Brantle") != std::string_view::npos
                || Words::text(*entry).find("Brantle") != std::string::npos)) {
            naming.insert(entry->key);
        }
    }
    EXPECT_EQ(naming,
        (std::set<std::string_view>{"ui.fallbackDetail",
            "ui.filesDetail",
            "ui.noRuleBody",
            "ui.scriptDetail",
            "ui.sendLinksHeader",
            "why.nowhere",
            // the actions' own two
            "intent.notReady",
            "intent.notASite"}));
}

TEST(Words, TranslationsKeepEachTextsValues)
{
    std::map<std::string, std::string, std::less<>> english;
    for (const Words::Entry *entry : everyEntry()) {
        english.emplace(entry->key, entry->english);
    }
    const gantrix::Bundle &bundle = Words::bundle();
    const std::vector<std::string> localizations = bundle.localizations();
    ASSERT_FALSE(localizations.empty());
    for (const std::string &language : localizations) {
        const std::optional<std::filesystem::path> file = bundle.resource(language + ".lproj/Localizable.json");
        ASSERT_TRUE(file.has_value()) << language;
        std::ifstream in(*file);
        // Parsing without exceptions turns a malformed file into a discarded value, which the
        // is_object check then rejects with the language named.
        const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(table.is_object()) << language;
        for (const auto &[key, value] : table.items()) {
            SCOPED_TRACE(language + " " + key);
            ASSERT_TRUE(value.is_string());
            const auto it = english.find(key);
            if (it == english.end()) {
                // only interface texts come from elsewhere; every fragment key is one of ours
                EXPECT_TRUE(key.starts_with("ui.")) << "unknown key";
                continue;
            }
            // A translation must take the same kinds of values at the same positions as the
            // English.
            EXPECT_EQ(placeholderKinds(value.get<std::string>()), placeholderKinds(it->second));
        }
    }
}

TEST_F(WordsEnglish, EveryLinuxTextNamesNothingMacOnly)
{
    // every text of the table as a Linux user reads it: each entry's English, or its Linux wording where the
    // English table has one, and every text the English table holds (also those the application looks up itself)
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Words::Entry *entry : everyEntry()) {
        texts.emplace_back(entry->key, Words::text(*entry));
    }
    // The English table's own keys are checked as well, including texts that no entry holds.
    const auto table = Words::bundle().resource("en.lproj/Localizable.json");
    ASSERT_TRUE(table.has_value());
    std::ifstream in(*table);
    const nlohmann::json english = nlohmann::json::parse(in);
    for (const auto &[key, value] : english.items()) {
        texts.emplace_back(key, value.get<std::string>());
    }
    // Word boundaries keep a listed word from matching inside a longer word.
    static const std::regex macWord(R"(\b(Mac|macOS|Finder|Dock|Safari|Handoff)\b)");
    for (const auto &[key, text] : texts) {
        SCOPED_TRACE(key + ": " + text);
        EXPECT_FALSE(std::regex_search(text, macWord));
        // Each listed symbol or phrase is looked for as a plain substring.
        for (const char *foreign : {"\u2318",
                 "\u2325",
                 "\u2303",
                 "\u21E7",
                 "System Settings",
                 "Command-",
                 "Option-",
                 "menu bar",
                 "Menu Bar"}) {
            EXPECT_EQ(text.find(foreign), std::string::npos) << foreign;
        }
    }
}

TEST_F(WordsEnglish, TheDesktopsOwnListIsNamedOnlyWhereItIsAndWithWhatPutsBrantleThere)
{
    // the desktop entry claims no web link, so the desktop lists Brantle as a browser only once Make Default ran;
    // and only a desktop with a settings program has such a list (openbox with a panel has none)
    const auto table = Words::bundle().resource("en.lproj/Localizable.json");
    ASSERT_TRUE(table.has_value());
    std::ifstream in(*table);
    const nlohmann::json english = nlohmann::json::parse(in);
    std::vector<std::string> naming;
    for (const auto &[key, value] : english.items()) {
        const std::string text = value.get<std::string>();
        // Each English text that names that setting must also name Make Default and say the
        // setting exists only on some desktops.
        if (text.find("Default Applications") != std::string::npos) {
            naming.push_back(key);
            EXPECT_NE(text.find("Make Default"), std::string::npos) << key << ": " << text;
            EXPECT_NE(text.find("here your desktop has a Default Applications setting"), std::string::npos)
                << key << ": " << text;
        }
    }
    // At least these two keys must be among the texts that name the setting.
    EXPECT_NE(std::find(naming.begin(), naming.end(), "ui.defaultHowTo"), naming.end());
    EXPECT_NE(std::find(naming.begin(), naming.end(), "ui.defaultStep2"), naming.end());
}
