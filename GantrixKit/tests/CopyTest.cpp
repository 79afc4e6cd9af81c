// Tests of the kit's text table: keys and English defaults, placeholders and Linux wording.
#include "GantrixKit/Copy.h"

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/Formatting.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Permission.h"
#include "GantrixKit/Shortcut.h"

using gantrix::FormatArg;
using gantrix::Permission;
using gantrix::Product;
using gantrix::TickState;
namespace Copy = gantrix::Copy;
namespace Localizer = gantrix::Localizer;

namespace
{

// The first name fills texts that name the app, the second those that name the quib, e.g. privacy
// takes "Brantle" and otherApps takes "Quib".
const Product product{"Brantle", "Quib"};

// One keyed getter: what it returned, its key, its English default and the values it fills in.
struct Keyed {
    // Computed when keyedTexts runs, so in the language and locale the fixture set beforehand.
    std::string actual;
    // The table key the getter must read; the English-table checks below require each key of
    // Localizable.json to be one of these.
    const char *key;
    // The built-in English wording, used when the English table has no entry for the key.
    const char *english;
    // The values the getter must put into the placeholders, in order; numbers fill "%lld" and
    // strings "%@", e.g. stepOf(2, 5) records {2, 5}.
    std::vector<FormatArg> args;
};

// Every keyed getter of the table, called with sample values.
std::vector<Keyed> keyedTexts()
{
    // Used for every full-disk-access entry, and as the value goTo must fill in, so that entry
    // checks one getter nested in another.
    const Permission &disk = Permission::fullDiskAccess();
    // Several entries check a getter's own work before filling: sameAs joins three names into one
    // "%@", busy(42) fills "42%", the sized tick count fills the plain count text, the footer
    // fills a line limit of 200, and shown and sizeChange pick different keys by value. A Keys
    // getter that gives nothing yields "" and then fails against its English name. Defaults that
    // name Mac things, such as "Finder" or "System Settings", are the ones the English table must
    // reword for the Linux check below to pass.
    return {
        {Copy::on(), "switch.on", "On", {}},
        {Copy::off(), "switch.off", "Off", {}},
        {Copy::stepOf(2, 5), "onboarding.stepOf", "Step %lld of %lld", {2, 5}},
        {Copy::Settings::tabGeneral(), "settings.tab.general", "General", {}},
        {Copy::Settings::tabAbout(), "settings.tab.about", "About", {}},
        {Copy::Settings::openAtLogin(), "settings.openAtLogin", "Open at login", {}},
        {Copy::Settings::needsApproval(),
            "settings.needsApproval",
            "Approve it in System Settings > Login Items & Extensions.",
            {}},
        {Copy::Settings::openLoginItems(), "settings.openLoginItems", "Open Login Items & Extensions", {}},
        {Copy::Settings::loginFailed(),
            "settings.loginFailed",
            "Couldn't change this. Try again from System Settings > Login Items & Extensions.",
            {}},
        {Copy::Settings::updates(), "settings.updates", "Updates", {}},
        {Copy::Settings::updatesDetail(),
            "settings.updatesDetail",
            "Checks once a day and asks before installing.",
            {}},
        {Copy::Settings::updatesNotSetUp(), "settings.updatesNotSetUp", "Updates aren't set up in this build yet.", {}},
        {Copy::Settings::checkForUpdates(), "settings.checkForUpdates", "Check for Updates", {}},
        {Copy::Settings::version("1.2"), "settings.version", "Version %@", {"1.2"}},
        {Copy::Settings::privacy(product),
            "settings.privacy",
            "Nothing leaves your Mac. %@ goes online only to look for updates and list the other apps in the quib.",
            {"Brantle"}},
        {Copy::Settings::siteLink(product), "settings.siteLink", "%@ on the web", {"Brantle"}},
        {Copy::Settings::supportLine("help@example.com"),
            "settings.supportLine",
            "Questions? Write to %@.",
            {"help@example.com"}},
        {Copy::Settings::otherApps(product), "settings.otherApps", "Other apps in %@", {"Quib"}},
        {Copy::Settings::getAllInQuib(product), "settings.getAllInQuib", "Get them all in %@", {"Quib"}},
        {Copy::Settings::download(), "settings.download", "Download", {}},
        {Copy::Permission::goTo(disk), "permission.goTo", "Go to %@.", {Copy::Permission::pane(disk)}},
        {Copy::Permission::pane(disk),
            "permission.pane.fullDiskAccess",
            "System Settings > Privacy & Security > Full Disk Access",
            {}},
        {Copy::Permission::pane(Permission::accessibility()),
            "permission.pane.accessibility",
            "System Settings > Privacy & Security > Accessibility",
            {}},
        {Copy::Permission::pane(Permission::screenRecording()),
            "permission.pane.screenRecording",
            "System Settings > Privacy & Security > Screen & System Audio Recording",
            {}},
        {Copy::Permission::pane(Permission::microphone()),
            "permission.pane.microphone",
            "System Settings > Privacy & Security > Microphone",
            {}},
        {Copy::Permission::pane(Permission::camera()),
            "permission.pane.camera",
            "System Settings > Privacy & Security > Camera",
            {}},
        {Copy::Permission::pane(Permission::inputMonitoring()),
            "permission.pane.inputMonitoring",
            "System Settings > Privacy & Security > Input Monitoring",
            {}},
        {Copy::Permission::turnOn(product), "permission.turnOn", "Turn on %@ in the list.", {"Brantle"}},
        {Copy::Permission::notListed(product),
            "permission.notListed",
            "Not in the list? Click + under it and choose %@ from Applications.",
            {"Brantle"}},
        {Copy::Permission::stuck(product),
            "permission.stuck",
            "Switched on, but %@ doesn't see it? Click %@ in the list, click \u2212 under it, then press Open System "
            "Settings again.",
            {"Brantle", "Brantle"}},
        {Copy::Permission::stuckAddAgain(product),
            "permission.stuckAddAgain",
            "Switched on, but %@ doesn't see it? Click %@ in the list, click \u2212 under it, then click + and choose "
            "%@ again.",
            {"Brantle", "Brantle", "Brantle"}},
        {Copy::Permission::openSettings(), "permission.open", "Open System Settings", {}},
        {Copy::Permission::againTitle(disk), "permission.againTitle", "Allow %@ again", {"Full Disk Access"}},
        {Copy::Permission::againDetail(disk, product),
            "permission.againDetail",
            "%@ had %@ before, and it's off now. macOS can turn it off after an update or a change in System "
            "Settings.",
            {"Brantle", "Full Disk Access"}},
        {Copy::Permission::quitAndReopen(), "permission.quitReopen", "Quit and Reopen", {}},
        {Copy::Permission::waiting(), "permission.waiting", "Waiting for the switch", {}},
        {Copy::Permission::granted(), "permission.granted", "Turned on", {}},
        {Copy::Permission::shortName(Permission::screenRecording()),
            "permission.short.screenRecording",
            "Screen Recording",
            {}},
        {Copy::Permission::shortName(Permission::accessibility(27)),
            "permission.short.accessibility",
            "Accessibility",
            {}},
        {Copy::Permission::shortName(disk), "permission.short.fullDiskAccess", "Full Disk Access", {}},
        {Copy::Shortcuts::recording(), "shortcut.recording", "Type the keys", {}},
        {Copy::Shortcuts::notSet(), "shortcut.notSet", "Not set", {}},
        {Copy::Shortcuts::needsModifier(), "shortcut.needsModifier", "Add Control, Option or Command", {}},
        {Copy::Shortcuts::clear(), "shortcut.clear", "Clear shortcut", {}},
        {Copy::Shortcuts::help(), "shortcut.help", "Click, then press the keys. Escape cancels, Delete clears.", {}},
        {Copy::Shortcuts::sameAs({"Open", "Pause", "Copy"}),
            "shortcut.sameAs",
            "Also set for %@.",
            {"Open, Pause, and Copy"}},
        {Copy::Shortcuts::system(), "shortcut.system", "macOS uses these keys too.", {}},
        {Copy::Ticks::state(TickState::on), "tick.on", "Ticked", {}},
        {Copy::Ticks::state(TickState::off), "tick.off", "Not ticked", {}},
        {Copy::Ticks::state(TickState::mixed), "tick.mixed", "Some ticked", {}},
        {Copy::Ticks::count(1, 3), "tick.count", "%lld of %lld ticked", {1, 3}},
        {Copy::Ticks::count(1, 3, "2 MB"), "tick.countSize", "%@, %@", {"1 of 3 ticked", "2 MB"}},
        {Copy::Ticks::selected(4), "tick.selected", "%lld selected", {4}},
        {Copy::Ticks::tickAllShown(), "tick.allShown", "Tick All Shown", {}},
        {Copy::Ticks::untickAll(), "tick.none", "Untick All", {}},
        {Copy::Ticks::untickAllShown(), "tick.noneShown", "Untick All Shown", {}},
        {Copy::Doing::cancel(), "doing.cancel", "Cancel", {}},
        {Copy::Doing::undo(), "doing.undo", "Undo", {}},
        {Copy::Doing::stop(), "doing.stop", "Stop", {}},
        {Copy::Doing::showFolder("a.txt"), "doing.showFolder", "Show %@ in Finder", {"a.txt"}},
        {Copy::Flow::busy(42), "flow.busy", "%@ done", {"42%"}},
        {Copy::Flow::working(), "flow.working", "In progress", {}},
        {Copy::Flow::skipped(3), "flow.skipped", "Skipped: %lld", {3}},
        {Copy::Flow::copy(), "flow.copy", "Copy", {}},
        {Copy::Flow::putBack(), "flow.putBack", "Put Back", {}},
        {Copy::Flow::changedMind(), "flow.changedMind", "Changed your mind?", {}},
        {Copy::Tools::more(), "tools.more", "More", {}},
        {Copy::MenuBar::marked("Brantle", true), "menubar.paused", "%@, paused", {"Brantle"}},
        {Copy::MenuBar::marked("Brantle", false), "menubar.attention", "%@, needs attention", {"Brantle"}},
        {Copy::MenuBar::showIcon(), "menubar.showIcon", "Show in the menu bar", {}},
        {Copy::MenuBar::showIconDetail("Brantle"),
            "menubar.showIconDetail",
            "Open %@ again from Applications to get back here while it's hidden.",
            {"Brantle"}},
        {Copy::Find::prompt(), "find.prompt", "Search", {}},
        {Copy::Find::nothingMatches(), "find.nothing", "Nothing matches", {}},
        {Copy::Find::nothingMatchesLine(),
            "find.nothingLine",
            "Try fewer letters, or clear the search to see every row.",
            {}},
        {Copy::Find::clearSearch(), "find.clear", "Clear Search", {}},
        {Copy::Fields::clear("Link"), "field.clear", "Clear %@", {"Link"}},
        {Copy::Find::shown(7, 7), "find.shownAll", "%lld shown", {7}},
        {Copy::Find::shown(3, 7), "find.shownOf", "%lld of %lld shown", {3, 7}},
        {Copy::Menus::settings(), "menu.settings", "Settings\u2026", {}},
        {Copy::Menus::quit("Brantle"), "menu.quit", "Quit %@", {"Brantle"}},
        {Copy::Menus::edit(), "menu.edit", "Edit", {}},
        {Copy::Menus::undo(), "menu.undo", "Undo", {}},
        {Copy::Menus::redo(), "menu.redo", "Redo", {}},
        {Copy::Menus::cut(), "menu.cut", "Cut", {}},
        {Copy::Menus::copy(), "menu.copy", "Copy", {}},
        {Copy::Menus::paste(), "menu.paste", "Paste", {}},
        {Copy::Menus::selectAll(), "menu.selectAll", "Select All", {}},
        {Copy::Menus::find(), "menu.find", "Find", {}},
        {Copy::Menus::window(), "menu.window", "Window", {}},
        {Copy::Menus::minimize(), "menu.minimize", "Minimize", {}},
        {Copy::Menus::close(), "menu.close", "Close", {}},
        {Copy::Menus::help(), "menu.help", "Help", {}},
        {Copy::Menus::helpFor("Brantle"), "menu.helpFor", "%@ Help", {"Brantle"}},
        {Copy::Keys::control(), "key.control", "Control", {}},
        {Copy::Keys::option(), "key.option", "Option", {}},
        {Copy::Keys::shift(), "key.shift", "Shift", {}},
        {Copy::Keys::command(), "key.command", "Command", {}},
        {Copy::Keys::name(36).value_or(""), "key.return", "Return", {}},
        {Copy::Keys::name(48).value_or(""), "key.tab", "Tab", {}},
        {Copy::Keys::name(49).value_or(""), "key.space", "Space", {}},
        {Copy::Keys::name(51).value_or(""), "key.delete", "Delete", {}},
        {Copy::Keys::name(53).value_or(""), "key.escape", "Escape", {}},
        {Copy::Keys::name(76).value_or(""), "key.enter", "Enter", {}},
        {Copy::Keys::name(115).value_or(""), "key.home", "Home", {}},
        {Copy::Keys::name(116).value_or(""), "key.pageUp", "Page Up", {}},
        {Copy::Keys::name(117).value_or(""), "key.forwardDelete", "Forward Delete", {}},
        {Copy::Keys::name(119).value_or(""), "key.end", "End", {}},
        {Copy::Keys::name(121).value_or(""), "key.pageDown", "Page Down", {}},
        {Copy::Keys::name(123).value_or(""), "key.left", "Left Arrow", {}},
        {Copy::Keys::name(124).value_or(""), "key.right", "Right Arrow", {}},
        {Copy::Keys::name(125).value_or(""), "key.down", "Down Arrow", {}},
        {Copy::Keys::name(126).value_or(""), "key.up", "Up Arrow", {}},
        {Copy::Keys::controlSymbol(), "key.symbol.control", "\u2303", {}},
        {Copy::Keys::optionSymbol(), "key.symbol.option", "\u2325", {}},
        {Copy::Keys::shiftSymbol(), "key.symbol.shift", "\u21E7", {}},
        {Copy::Keys::commandSymbol(), "key.symbol.command", "\u2318", {}},
        {Copy::Keys::symbolOrder(), "key.symbol.order", "control option shift command", {}},
        {Copy::Keys::symbolSeparator(), "key.symbol.separator", "", {}},
        {Copy::Keys::symbol(36).value_or(""), "key.symbol.return", "\u21A9", {}},
        {Copy::Keys::symbol(48).value_or(""), "key.symbol.tab", "\u21E5", {}},
        {Copy::Keys::symbol(49).value_or(""), "key.symbol.space", "Space", {}},
        {Copy::Keys::symbol(51).value_or(""), "key.symbol.delete", "\u232B", {}},
        {Copy::Keys::symbol(53).value_or(""), "key.symbol.escape", "\u238B", {}},
        {Copy::Keys::symbol(76).value_or(""), "key.symbol.enter", "\u2324", {}},
        {Copy::Keys::symbol(115).value_or(""), "key.symbol.home", "\u2196", {}},
        {Copy::Keys::symbol(116).value_or(""), "key.symbol.pageUp", "\u21DE", {}},
        {Copy::Keys::symbol(117).value_or(""), "key.symbol.forwardDelete", "\u2326", {}},
        {Copy::Keys::symbol(119).value_or(""), "key.symbol.end", "\u2198", {}},
        {Copy::Keys::symbol(121).value_or(""), "key.symbol.pageDown", "\u21DF", {}},
        {Copy::Keys::symbol(123).value_or(""), "key.symbol.left", "\u2190", {}},
        {Copy::Keys::symbol(124).value_or(""), "key.symbol.right", "\u2192", {}},
        {Copy::Keys::symbol(125).value_or(""), "key.symbol.down", "\u2193", {}},
        {Copy::Keys::symbol(126).value_or(""), "key.symbol.up", "\u2191", {}},
        {Copy::Diagnostics::button(), "diagnostics.button", "Send a report", {}},
        {Copy::Diagnostics::caption("help@example.com", product),
            "diagnostics.caption",
            "Opens an email to %@ with the app version, your Mac model and %@'s own log since it last opened. You see "
            "it first. No names and no file names.",
            {"help@example.com", "Brantle"}},
        {Copy::Diagnostics::title(), "diagnostics.title", "Report for support", {}},
        {Copy::Diagnostics::lead(),
            "diagnostics.lead",
            "This is everything the email carries. Nothing is sent until you send it.",
            {}},
        {Copy::Diagnostics::openInMail(), "diagnostics.openInMail", "Open in Mail", {}},
        {Copy::Diagnostics::copy(), "diagnostics.copy", "Copy", {}},
        {Copy::Diagnostics::cancel(), "diagnostics.cancel", "Cancel", {}},
        {Copy::Diagnostics::systemField(), "diagnostics.field.system", "macOS", {}},
        {Copy::Diagnostics::computerField(), "diagnostics.field.computer", "Mac", {}},
        {Copy::Diagnostics::footer("Brantle"),
            "diagnostics.footer",
            "Log since %@ last opened, newest last, up to %lld lines. This Mac's name is left out.",
            {"Brantle", 200}},
        {gantrix::Formatting::bytes(0), "unit.zeroKB", "0 KB", {}},
        {gantrix::Formatting::sizeChange(10, 10).value_or(""), "size.same", "About the same size", {}},
        {gantrix::Formatting::sizeChange(10, 5).value_or(""), "size.smaller", "%@ smaller", {"50%"}},
        {gantrix::Formatting::sizeChange(10, 15).value_or(""), "size.larger", "%@ larger", {"50%"}},
        {Copy::Desktop::stillOpens("https", "Beta", std::nullopt),
            "desktop.stillOpens",
            "the desktop still opens %@ links with %@",
            {"https", "Beta"}},
        {Copy::Desktop::stillOpens("https", "Beta", "/etc/xdg/gnome-mimeapps.list"),
            "desktop.stillOpensOverridden",
            "the desktop still opens %@ links with %@: %@ overrides the choice",
            {"https", "Beta", "/etc/xdg/gnome-mimeapps.list"}},
        {Copy::Desktop::noApplication(), "desktop.noApplication", "no application", {}},
        {Copy::Desktop::notAScheme("a b"), "desktop.notAScheme", "not a URL scheme: %@", {"a b"}},
        {Copy::Desktop::noApplicationAt("/x.desktop"),
            "desktop.noApplicationAt",
            "no application at %@",
            {"/x.desktop"}},
        {Copy::Desktop::cannotRead("/m", "gone"), "desktop.cannotRead", "cannot read %@: %@", {"/m", "gone"}},
        {Copy::Desktop::cannotWrite("/m", "full"), "desktop.cannotWrite", "cannot write %@: %@", {"/m", "full"}},
        {Copy::Desktop::unknownError(), "desktop.unknownError", "unknown error", {}},
        {Copy::Desktop::notADesktopId("a/b"), "desktop.notADesktopId", "not a desktop-file ID: %@", {"a/b"}},
        {Copy::Desktop::cannotRefreshDatabase("/apps", "gone"),
            "desktop.cannotRefresh",
            "cannot refresh the desktop database of %@: %@",
            {"/apps", "gone"}},
        {Copy::Desktop::programFailed(), "desktop.programFailed", "it failed", {}},
    };
}

// The kit's English table: the wording for this desktop of the texts that name things only the other system has.
std::map<std::string, std::string> englishTable()
{
    // The English table read from the kit's bundle; parsing throws if the file is missing or not
    // JSON, and get requires every value to be a string.
    std::ifstream in(Copy::bundle().folder() / "en.lproj" / "Localizable.json");
    return nlohmann::json::parse(in).get<std::map<std::string, std::string>>();
}

// "%@" and "%lld" in order of appearance.
std::vector<std::string> placeholders(const std::string &format)
{
    // Compiled once; only "%@" and "%lld" count, any other percent sequence is ignored.
    static const std::regex slot("%(@|lld)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(format.begin(), format.end(), slot); it != std::sregex_iterator(); ++it) {
        // e.g. "%@ had %@ before" gives {"%@", "%@"}; order is kept so mixed slots compare
        // position by position.
        found.push_back(it->str());
    }
    return found;
}

class CopyTable : public ::testing::Test
{
protected:
    // English and en_US pin both the wording and the thousands separators that the expected texts
    // assume.
    void SetUp() override
    {
        Localizer::setPreferredLanguages(std::vector<std::string>{"en"});
        gantrix::Formatting::setLocale("en_US");
    }
    // Only the languages are reset; a test that changes the formatting locale must set it back
    // itself.
    void TearDown() override { Localizer::setPreferredLanguages(std::nullopt); }
};

} // namespace

TEST_F(CopyTable, GettersReadTheirKeyWithTheirEnglishDefault)
{
    const auto table = englishTable();
    for (const Keyed &text : keyedTexts()) {
        SCOPED_TRACE(text.key);
        const auto local = table.find(text.key);
        // The table's rewording when the key has one, else the built-in default; filling it with
        // the recorded values must give exactly what the getter returned, which checks key,
        // default and values together.
        const std::string format = local == table.end() ? text.english : local->second;
        EXPECT_EQ(text.actual, Localizer::fill(format, text.args));
    }
}

TEST_F(CopyTable, EnglishTableOnlyRewordsKnownKeysWithTheSamePlaceholders)
{
    std::map<std::string, const char *> defaults;
    for (const Keyed &text : keyedTexts()) {
        defaults.emplace(text.key, text.english);
    }
    for (const auto &[key, wording] : englishTable()) {
        SCOPED_TRACE(key);
        // A key no getter uses stops the test at the first one found.
        ASSERT_TRUE(defaults.contains(key));
        // The rewording must keep the same slots in the same order, since the values are filled by
        // position.
        EXPECT_EQ(placeholders(wording), placeholders(defaults[key]));
        // A plain substring search, so words that contain these, such as "Options", are refused as
        // well.
        for (const char *foreign : {"Mac", "Finder", "System Settings", "Login Items", "Option", "Command"}) {
            EXPECT_EQ(wording.find(foreign), std::string::npos) << foreign;
        }
    }
}

TEST_F(CopyTable, EveryLinuxTextNamesNothingMacOnly)
{
    // every text of the table as a Linux user reads it, and shortcuts as the shortcut field shows them
    std::vector<std::string> texts;
    for (const Keyed &text : keyedTexts()) {
        texts.push_back(text.actual);
    }
    // The named key codes plus 96 and 0, which Keys::name has no name for, all with every modifier
    // so each modifier's wording shows up.
    for (const int code : {36, 48, 49, 51, 53, 76, 115, 116, 117, 119, 121, 123, 124, 125, 126, 96, 0}) {
        using Modifiers = gantrix::Shortcut::Modifiers;
        const gantrix::Shortcut shortcut{static_cast<std::uint16_t>(code),
            Modifiers::control | Modifiers::option | Modifiers::shift | Modifiers::command};
        texts.push_back(shortcut.display());
        texts.push_back(shortcut.spoken());
    }
    // Word boundaries keep words like "Machine" from matching while "Mac" alone does; "macOS" is
    // listed separately because of its case.
    static const std::regex macWord(R"(\b(Mac|macOS|Finder|Dock|Safari|Handoff)\b)");
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(std::regex_search(text, macWord));
        for (const char *foreign :
            {"\u2318", "\u2325", "\u2303", "\u21E7", "System Settings", "menu bar", "Menu Bar"}) {
            EXPECT_EQ(text.find(foreign), std::string::npos) << foreign;
        }
    }
}

TEST_F(CopyTable, ChoosersPickTheirKeyByValue)
{
    EXPECT_EQ(Copy::stepOf(2, 5), "Step 2 of 5");
    // Equal counts pick the shorter wording with one number; unequal counts name both.
    EXPECT_EQ(Copy::Find::shown(7, 7), "7 shown");
    EXPECT_EQ(Copy::Find::shown(3, 7), "3 of 7 shown");
    EXPECT_EQ(Copy::Ticks::count(1, 3), "1 of 3 ticked");
    EXPECT_EQ(Copy::Ticks::count(1, 3, "2 MB"), "1 of 3 ticked, 2 MB");
    EXPECT_EQ(Copy::MenuBar::marked("X", true), "X, paused");
    EXPECT_EQ(Copy::MenuBar::marked("X", false), "X, needs attention");
    EXPECT_EQ(Copy::Flow::busy(42), "42% done");
    // Codes without a named key, such as 0 or -1, give nothing rather than an empty name.
    EXPECT_EQ(Copy::Keys::name(0), std::nullopt);
    EXPECT_EQ(Copy::Keys::name(76), "Enter");
    EXPECT_EQ(Copy::Keys::name(36), "Return");
    EXPECT_EQ(Copy::Keys::name(-1), std::nullopt);
    // Three names are joined with commas and "and" after the last comma.
    EXPECT_EQ(Copy::Tools::holds({"a", "b", "c"}), "a, b, and c");
}

TEST_F(CopyTable, UnlocalizedTextsAreFixed)
{
    // These texts are fixed formats that do not go through the table or the preferred language.
    EXPECT_EQ(Copy::Diagnostics::subject("X", "1.2", "45"), "X report 1.2 (45)");
    EXPECT_EQ(Copy::Settings::supportSubject(product), "Brantle support");
    EXPECT_EQ(Copy::Settings::seller(), "Made by Gantrix.");

    struct Case {
        Permission permission;
        const char *name;
        const char *shortName;
    };
    // name and shortName differ only where a permission has a longer pane name; a custom
    // permission uses its own identifier for both, and accessibility(27) has a long name unlike
    // its short one.
    const Case cases[] = {
        {Permission::microphone(), "Microphone", "Microphone"},
        {Permission::inputMonitoring(), "Input Monitoring", "Input Monitoring"},
        {Permission{"custom", {}}, "custom", "custom"},
        {Permission::screenRecording(), "Screen & System Audio Recording", "Screen Recording"},
        {Permission::accessibility(27), "Device Control and Data Access", "Accessibility"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Copy::Permission::name(c.permission), c.name);
        EXPECT_EQ(Copy::Permission::shortName(c.permission), c.shortName);
    }
}

TEST_F(CopyTable, WholeNumbersAreWrittenForTheFormattingLocale)
{
    struct Case {
        const char *locale;
        const char *selected;
        const char *steps;
        const char *ticked;
    };
    // Each locale's grouping separator: comma for en_US, dot for de_DE, and the narrow no-break
    // space U+202F for fr_FR.
    const Case cases[] = {
        {"en_US", "12,345 selected", "Step 1,001 of 2,000", "1,234 of 5,678 ticked"},
        {"de_DE", "12.345 selected", "Step 1.001 of 2.000", "1.234 of 5.678 ticked"},
        {"fr_FR", "12\u202f345 selected", "Step 1\u202f001 of 2\u202f000", "1\u202f234 of 5\u202f678 ticked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        gantrix::Formatting::setLocale(c.locale);
        EXPECT_EQ(Copy::Ticks::selected(12345), c.selected);
        EXPECT_EQ(Copy::stepOf(1001, 2000), c.steps);
        EXPECT_EQ(Copy::Ticks::count(1234, 5678), c.ticked);
    }
    // Put back because TearDown resets only the preferred languages.
    gantrix::Formatting::setLocale("en_US");
}
