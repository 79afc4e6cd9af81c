// Rows whose buttons go with them, chips that change in place, lines that stay under the keys, and changes sent only
// when something changed: what a screen reader hears of a live instance over the accessibility bus.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>

#include "Brantle/tests/x11/AccessibleInstance.h"
#include "Brantle/tests/x11/AccessibleTree.h"
#include "BrantleCore/BrantleSettings.h"
#include "testsupport/EndsWithProgram.h"

using testsupport::AccessibleChangesX11;
using testsupport::AccessibleEvent;
using testsupport::AccessibleNode;
using testsupport::AccessibleReader;
using testsupport::waitUntil;

namespace
{

// Two profiles typed by hand under Firefox, and a first rule that comes from Firefox or Chrome.
class AccessibleRowsX11 : public AccessibleChangesX11
{
protected:
    void adjust(brantle::BrantleSettings &settings) const override
    {
        settings.browsers.profiles["org.mozilla.firefox"] = {brantle::Profile{"work", "Work", false, false},
            brantle::Profile{"home", "Home", false, false}};
        settings.rules.front().sources = {brantle::Source{brantle::Source::App{"org.mozilla.firefox"}},
            brantle::Source{brantle::Source::App{"com.google.Chrome"}}};
    }

    // The focus events heard so far, one name each.
    std::vector<std::string> focusedNames() const
    {
        std::vector<std::string> names;
        for (const AccessibleEvent &event : eventsOf("focus:")) {
            names.push_back(event.name);
        }
        return names;
    }

    // A menu opened from the keyboard on the control `opener` of `where` (a tab, the first rule's editor, or the
    // tray panel, whose history row is found by the start of its name: its time and outcome follow), twice.
    struct MenuCase {
        const char *where;
        std::string role;
        std::string opener;
        const char *key;
        /// An element of the same window whose focus event comes after every event sent before it.
        std::pair<std::string, std::string> marker;
    };

    // Each menu of `cases` takes the keys on an item of its own; Escape gives them back to the control that opened
    // it, with one focus event naming it.
    void escapesGiveTheKeysBack(const std::vector<MenuCase> &cases)
    {
        bool trayOpen = false;
        for (const MenuCase &c : cases) {
            SCOPED_TRACE(std::string(c.opener) + " " + c.key);
            std::vector<AccessibleNode> nodes;
            std::string name = c.opener;
            if (std::string(c.where) == "Rule 1") {
                nodes = settingsTab("Rules", "push button", "Edit rule 1");
                ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Edit rule 1")->act("Press"));
                nodes = readUntilThere(c.role, c.opener);
            } else if (std::string(c.where) == "Tray") {
                if (!trayOpen) {
                    ASSERT_TRUE(waitUntil([this] {
                        return !trayProperty(QStringLiteral("Title")).isEmpty();
                    })) << "no tray item";
                    callTrayItem(QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {400, 300});
                    trayOpen = true;
                }
                const auto row = [&c](const std::vector<AccessibleNode> &read) {
                    return std::find_if(read.begin(), read.end(), [&c](const AccessibleNode &node) {
                        return node.role == c.role && node.name.rfind(c.opener, 0) == 0;
                    });
                };
                nodes = readUntil([&row](const std::vector<AccessibleNode> &read) {
                    return row(read) != read.end();
                });
                ASSERT_NE(row(nodes), nodes.end()) << AccessibleReader::dump(nodes);
                name = row(nodes)->name;
            } else {
                nodes = settingsTab(c.where, c.role, c.opener);
            }
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                const auto opener = AccessibleReader::find(nodes, c.role, name);
                ASSERT_TRUE(opener) << AccessibleReader::dump(nodes);
                ASSERT_TRUE(opener->grabFocus()) << opener->describe();
                ASSERT_TRUE(waitUntil([&] {
                    return !eventsOf("focus:").empty() && eventsOf("focus:").back().name == name;
                })) << m_events->dump();
                AccessibleReader::flush();
                m_events->clear();
                ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(c.key)}));
                // the menu's item has the keys, and says so
                ASSERT_TRUE(waitUntil([this] {
                    return !eventsOf("focus:").empty();
                })) << m_events->dump();
                EXPECT_NE(eventsOf("focus:").front().name, name) << m_events->dump();
                AccessibleReader::flush();
                m_events->clear();
                ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
                EXPECT_TRUE(heard("focus:", name, 0)) << m_events->dump();
                // once every event the menu sent is in, the control was told once
                nodes = readUntilThere(c.role, name);
                ASSERT_TRUE(settled(nodes, c.marker.first, c.marker.second)) << m_events->dump();
                EXPECT_EQ(m_events->of("focus:", name).size(), 1U) << m_events->dump();
            }
        }
    }
};

// The same, with a profile typed under Chrome by the name of one of Firefox's.
class AccessibleTwinsX11 : public AccessibleRowsX11
{
protected:
    void adjust(brantle::BrantleSettings &settings) const override
    {
        AccessibleRowsX11::adjust(settings);
        settings.browsers.profiles["com.google.Chrome"] = {brantle::Profile{"work", "Work", false, false}};
        // and one typed under Firefox by the name of another of its own
        settings.browsers.profiles["org.mozilla.firefox"].push_back(brantle::Profile{"work-2", "Work", false, false});
    }
};

// The elements directly inside the first list named `name` that are no item of it: a filler holding other
// elements, which a screen reader meets as a stop of the list.
std::string fillersOfList(const std::vector<AccessibleNode> &nodes, const std::string &name)
{
    std::string found;
    const auto list = std::find_if(nodes.begin(), nodes.end(), [&name](const AccessibleNode &node) {
        return node.role == "list" && node.name == name;
    });
    for (auto at = list == nodes.end() ? nodes.end() : list + 1; at != nodes.end() && at->depth > list->depth; ++at) {
        const bool holds = at + 1 != nodes.end() && (at + 1)->depth > at->depth;
        if (at->depth == list->depth + 1 && at->name.empty() && holds) {
            found += at->describe() + "\n";
        }
    }
    return found;
}

// The picker opened again and again with no other window of the program, from its first showing on: the highlighted
// tile is the one focus, and what it opens is said once each time, in its own words to a screen reader that keeps
// the names it has read, as is its remember box.
TEST_F(AccessibleChangesX11, ThePickerFrameIsNeverFocusedAndItsSubjectIsSaidOnce)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        m_events->clear();
        m_heard->clear();
        // a link no rule takes: the picker asks, on its first tile
        const std::string host = "pick" + std::to_string(round) + ".example.com";
        ASSERT_EQ(brantle({QString::fromStdString("https://" + host + "/read")}).first, 0);
        ASSERT_TRUE(waitUntil([this] {
            const std::vector<AccessibleEvent> focus = eventsOf("focus:");
            return !focus.empty() && focus.back().role == "push button";
        })) << m_events->dump();
        // the way out, and the events of the picker before it, all heard once it is gone
        ASSERT_TRUE(escapePicker());
        EXPECT_TRUE(m_events->of("focus:", "Brantle Picker").empty()) << m_events->dump();
        // the key help is one element: its pieces, never in the tree, send nothing as it shows and hides
        std::string pieces;
        for (const AccessibleEvent &event : m_events->seen()) {
            for (const char *piece : {"1", "to", "9", "or a letter", "Return", "open", "Shift", "private", "esc"}) {
                pieces += event.name == piece ? event.describe() + "\n" : "";
            }
        }
        EXPECT_EQ(pieces, "") << m_events->dump();
        const std::vector<AccessibleEvent> said = m_events->of("object:state-changed:showing", "Opening " + host);
        EXPECT_EQ(std::count_if(said.begin(),
                      said.end(),
                      [](const AccessibleEvent &event) {
                          return event.role == "notification" && event.detail == 1;
                      }),
            1)
            << m_events->dump();

        // the screen reader's loop hears the window go last
        EXPECT_TRUE(waitUntil([this] {
            const std::vector<AccessibleEvent> gone = m_heard->of("object:state-changed:showing", "Brantle Picker");
            return std::any_of(gone.begin(), gone.end(), [](const AccessibleEvent &event) {
                return event.detail == 0;
            });
        })) << m_heard->dump();
        EXPECT_TRUE(shownAsNotification("Opening " + host)) << m_heard->dump();
        std::string remembered;
        for (const AccessibleEvent &event : m_heard->seen()) {
            if (event.role == "check box" && event.name.rfind("Remember for ", 0) == 0) {
                remembered += event.name == "Remember for " + host ? "" : event.describe() + "\n";
            }
        }
        EXPECT_EQ(remembered, "") << m_heard->dump();
    }
}

TEST_F(AccessibleRowsX11, RowButtonsNameTheirRowAndHandTheKeysOnWhenTheirRowGoes)
{
    // a remove or delete button, pressed from the keyboard, names its row and leaves the keys on
    // the same button of the next row, else the one before, else the button that adds: one focus event, no other
    struct Case {
        const char *where;
        std::string from;
        const char *key;
        std::string to;
    };
    const Case cases[] = {
        {"Browsers", "Remove profile Firefox, Work", "Return", "Remove profile Firefox, Home"},
        {"Browsers", "Remove profile Firefox, Home", "space", "Add a Firefox profile"},
        // in the rule's sheet too Return presses the focused button, and Save only where the keys are on none
        {"Rule 1", "Delete Firefox", "space", "Delete Chrome"},
        {"Rule 1", "Delete Chrome", "Return", "Any app"},
    };
    // the tree is read once the events say the change is done: a read takes long on a busy machine
    std::string open;
    std::vector<AccessibleNode> nodes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        if (open != c.where) {
            open = c.where;
            if (open == "Browsers") {
                nodes = settingsTab("Browsers", "push button", c.from);
            } else {
                const std::vector<AccessibleNode> rules = settingsTab("Rules", "push button", "Edit rule 1");
                ASSERT_TRUE(AccessibleReader::find(rules, "push button", "Edit rule 1")->act("Press"));
                nodes = readUntilThere("push button", c.from);
            }
        }
        const auto button = AccessibleReader::find(nodes, "push button", c.from);
        ASSERT_TRUE(button) << AccessibleReader::dump(nodes);
        ASSERT_TRUE(button->grabFocus()) << button->describe();
        ASSERT_TRUE(heard("focus:", c.from, 0)) << m_events->dump();
        m_events->clear();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(c.key)}));
        ASSERT_TRUE(heard("focus:", c.to, 0)) << m_events->dump();
        nodes = readUntil([&c](const std::vector<AccessibleNode> &read) {
            const auto to = AccessibleReader::find(read, "push button", c.to);
            return to && to->has("focused") && !AccessibleReader::find(read, "push button", c.from);
        });
        EXPECT_TRUE(AccessibleReader::find(nodes, "push button", c.to)) << AccessibleReader::dump(nodes);
        EXPECT_FALSE(AccessibleReader::find(nodes, "push button", c.from)) << AccessibleReader::dump(nodes);
        EXPECT_EQ(focusedNames(), std::vector<std::string>{c.to}) << m_events->dump();
    }

    // the button that adds a source says it opens a menu; opened by Return, the menu takes the keys on its first
    // item, and the button tells it opened and closed
    const auto any = AccessibleReader::find(nodes, "push button", "Any app");
    ASSERT_TRUE(any) << AccessibleReader::dump(nodes);
    EXPECT_EQ(any->spokenRole(), "button menu") << any->describe();
    EXPECT_TRUE(any->has("expandable")) << any->describe();
    EXPECT_FALSE(any->has("expanded")) << any->describe();
    m_events->clear();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(heard("focus:", "Choose an App…", 0)) << m_events->dump();
    EXPECT_TRUE(heard("object:state-changed:expanded", "Any app", 1)) << m_events->dump();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(heard("object:state-changed:expanded", "Any app", 0)) << m_events->dump();
}

TEST_F(AccessibleTwinsX11, NoTwoStopsOfATabReadAlikeAndNoFillerIsAnElement)
{
    // a row's buttons name their browser as its switch does; a button beside a row's title says what it acts on;
    // the lines drawn between rules are nothing a review stops at
    struct Case {
        const char *tab;
        const char *name;
    };
    const Case cases[] = {
        {"Browsers", "Remove profile Chrome, Work"},
        // two profiles of Firefox by one name: their folders tell them apart
        {"Browsers", "Remove profile Firefox, Work, work-2"},
        {"Extras", "Show the browser extension's folder"},
        {"Rules", "Edit rule 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        const std::vector<AccessibleNode> nodes = settingsTab(c.tab, "push button", c.name);
        ASSERT_TRUE(AccessibleReader::find(nodes, "push button", c.name)) << AccessibleReader::dump(nodes);
        EXPECT_EQ(testsupport::sameReadingStops(nodes), "") << AccessibleReader::dump(nodes);
        EXPECT_EQ(testsupport::emptyElements(nodes), "") << AccessibleReader::dump(nodes);
        // a list holds its rows only: Reset Rules stands below the rules' list, not in it
        EXPECT_EQ(fillersOfList(nodes, "Rules"), "") << AccessibleReader::dump(nodes);
    }
    const std::vector<AccessibleNode> rules = settingsTab("Rules", "push button", "Reset Rules");
    EXPECT_FALSE(AccessibleReader::find(AccessibleReader::inside(rules, "list", "Rules"), "push button", "Reset Rules"))
        << AccessibleReader::dump(rules);

    // the picker's tiles of the two profiles read apart too
    ASSERT_EQ(brantle({QStringLiteral("https://twins.example.com/")}).first, 0);
    const std::vector<AccessibleNode> picker = readUntilThere("push button", "Firefox, Work, work-2");
    std::vector<std::string> tiles =
        namesOf(AccessibleReader::inside(picker, "frame", "Brantle Picker"), "push button");
    std::sort(tiles.begin(), tiles.end());
    EXPECT_EQ(std::adjacent_find(tiles.begin(), tiles.end()), tiles.end()) << AccessibleReader::dump(picker);
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), "Firefox, Work, work"), tiles.end())
        << AccessibleReader::dump(picker);
}

TEST_F(AccessibleRowsX11, SymbolsSayNothingAndMenuButtonsTellTheirListOpeningAndClosingOnce)
{
    // the symbols beside a profile's switch are decoration: nothing a screen reader stops at
    std::vector<AccessibleNode> nodes = settingsTab("Browsers", "push button", "Remove profile Firefox, Work");
    EXPECT_EQ(testsupport::emptyElements(nodes), "") << AccessibleReader::dump(nodes);

    // each menu button of the rule's sheet, opened by Space and closed by Escape: expanded once, then collapsed once,
    // to the listener and to the screen reader's loop alike
    nodes = settingsTab("Rules", "push button", "Edit rule 1");
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Edit rule 1")->act("Press"));
    struct Case {
        std::string role;
        std::string name;
    };
    const Case cases[] = {{"push button", "Add…"}, {"combo box", "Open in"}, {"combo box", "Kind of link"}};
    const auto expansions = [](const testsupport::HeardEvents &events, const std::string &name) {
        std::vector<int> told;
        for (const AccessibleEvent &event : events.of("object:state-changed:expanded", name)) {
            told.push_back(event.detail);
        }
        return told;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nodes = readUntilThere(c.role, c.name);
        const auto button = AccessibleReader::find(nodes, c.role, c.name);
        ASSERT_TRUE(button) << AccessibleReader::dump(nodes);
        ASSERT_TRUE(button->grabFocus()) << button->describe();
        ASSERT_TRUE(heard("focus:", c.name, 0)) << m_events->dump();
        AccessibleReader::flush();
        m_events->clear();
        m_heard->clear();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        EXPECT_TRUE(heard("object:state-changed:expanded", c.name, 1)) << m_events->dump();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(heard("object:state-changed:expanded", c.name, 0)) << m_events->dump();
        // every event the list sent is in once a later one is
        ASSERT_TRUE(settled(nodes, "push button", "Cancel")) << m_events->dump();
        EXPECT_EQ(expansions(*m_events, c.name), (std::vector<int>{1, 0})) << m_events->dump();
        EXPECT_TRUE(waitUntil([&] {
            return expansions(*m_heard, c.name).size() >= 2;
        }));
        EXPECT_EQ(expansions(*m_heard, c.name), (std::vector<int>{1, 0})) << m_heard->dump();
    }
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Cancel")->act("Press"));
}

TEST_F(AccessibleRowsX11, AMenuClosedByEscapeGivesTheKeysBackAloudToItsControl)
{
    escapesGiveTheKeysBack({
        {"General", "combo box", "Fallback browser", "space", {"page tab", "About"}},
        {"Rules", "push button", "Edit rule 1", "shift+F10", {"page tab", "About"}},
        {"Rule 1", "push button", "Add…", "Return", {"push button", "Cancel"}},
    });
}

// the Menu key and Shift+F10 alike
TEST_F(AccessibleRowsX11, ATrayRowMenuClosedByEscapeGivesTheKeysBackAloudToItsRow)
{
    ASSERT_EQ(brantle({QStringLiteral("https://menu.example/a/")}).first, 0);
    escapesGiveTheKeysBack({
        {"Tray", "push button", "menu.example", "Menu", {"push button", "Clear last links"}},
        {"Tray", "push button", "menu.example", "shift+F10", {"push button", "Clear last links"}},
    });
}

TEST_F(AccessibleChangesX11, AGoneOrHiddenPieceSendsNothing)
{
    // a picker closed by Escape over Settings: its window says it leaves, and nothing of its insides, even once the
    // keys come back to Settings
    std::vector<AccessibleNode> nodes = settingsTab("General", "check box", "Pause Brantle");
    ASSERT_TRUE(heard("focus:", "General", 0)) << m_events->dump();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string host = "gone" + std::to_string(round) + ".example.com";
        ASSERT_EQ(brantle({QString::fromStdString("https://" + host + "/")}).first, 0);
        ASSERT_TRUE(shownAsNotification("Opening " + host)) << m_heard->dump();
        const std::vector<AccessibleNode> picker =
            AccessibleReader::inside(readUntilThere("frame", "Brantle Picker"), "frame", "Brantle Picker");
        std::set<std::pair<std::string, std::string>> pieces;
        for (const AccessibleNode &node : picker) {
            pieces.emplace(node.role, node.name);
        }
        AccessibleReader::flush();
        m_events->clear();
        ASSERT_TRUE(escapePicker());
        // every event sent before the focus in Settings is in once that one is
        ASSERT_TRUE(heard("focus:", "General", 0)) << m_events->dump();
        std::string inside;
        for (const AccessibleEvent &event : m_events->seen()) {
            inside += pieces.count({event.role, event.name}) != 0 ? event.describe() + "\n" : "";
        }
        EXPECT_EQ(inside, "") << m_events->dump();
    }

    // the tabs switched by keys: a scroll bar out of sight is renamed for nobody; one renamed shows just after
    const std::vector<std::string> tabs{"General", "Browsers", "Rules", "Other Links"};
    for (std::size_t round = 0; round < 2 * (tabs.size() - 1); ++round) {
        const bool forward = round < tabs.size() - 1;
        const std::size_t to = forward ? round + 1 : 2 * (tabs.size() - 1) - round - 1;
        SCOPED_TRACE(tabs[to]);
        AccessibleReader::flush();
        m_events->clear();
        ASSERT_TRUE(
            xdotool({QStringLiteral("key"), forward ? QStringLiteral("ctrl+Next") : QStringLiteral("ctrl+Prior")}));
        ASSERT_TRUE(heard("focus:", tabs[to], 0)) << m_events->dump();
        ASSERT_TRUE(settled(nodes, "page tab", "About")) << m_events->dump();
        // a scroll bar renamed is one a screen reader meets: shown just after, or on screen now
        std::string unseen;
        const std::vector<AccessibleEvent> &seen = m_events->seen();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].role != "scroll bar" || seen[i].type != "object:property-change:accessible-name") {
                continue;
            }
            const bool shows =
                std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(i), seen.end(), [&](const auto &e) {
                    return e.type == "object:state-changed:showing" && e.detail == 1 && e.role == "scroll bar"
                        && e.name == seen[i].name;
                });
            const bool there = shows
                || AccessibleReader::find(readUntil([](const std::vector<AccessibleNode> &) {
                       return true;
                   }),
                    "scroll bar",
                    seen[i].name);
            unseen += there ? "" : seen[i].describe() + "\n";
        }
        EXPECT_EQ(unseen, "") << m_events->dump();
    }
}

TEST_F(AccessibleRowsX11, ChosenValuesAreToldByTheirOwnElementAndAddedRulesAreSaid)
{
    std::vector<AccessibleNode> nodes = settingsTab("Rules", "push button", "Edit rule 2");
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Edit rule 2")->act("Press"));
    nodes = readUntilThere("combo box", "Open in");
    // another browser in "Open in": the chip keeps its element and tells its new value, with no other focus
    const AccessibleNode chip = *AccessibleReader::find(nodes, "combo box", "Open in");
    ASSERT_TRUE(chip.grabFocus()) << chip.describe();
    ASSERT_TRUE(heard("focus:", "Open in", 0)) << m_events->dump();
    m_events->clear();
    ASSERT_TRUE(takeNextInList());
    EXPECT_TRUE(heard("object:selection-changed", "Open in", 0)) << m_events->dump();
    nodes = readUntil([&chip](const std::vector<AccessibleNode> &read) {
        const auto found = AccessibleReader::find(read, "combo box", "Open in");
        return found && found->value != chip.value && found->has("focused");
    });
    EXPECT_NE(AccessibleReader::find(nodes, "combo box", "Open in")->value, chip.value);
    // the list's rows take the keys while it is open (a pop-up, read under no application); then the chip has
    // them back, once
    std::vector<std::string> focused;
    for (const AccessibleEvent &event : eventsOf("focus:")) {
        if (event.role != "invalid" && event.role != "menu item") {
            focused.push_back(event.name);
        }
    }
    EXPECT_EQ(focused, std::vector<std::string>{"Open in"}) << m_events->dump();

    // a script: its Choose button is read with the row it chooses for
    ASSERT_TRUE(AccessibleReader::find(nodes, "radio button", "Runs a script")->act("Press"));
    nodes = readUntilThere("push button", "Choose…");
    const std::vector<std::string> labels = AccessibleReader::find(nodes, "push button", "Choose…")->labels();
    EXPECT_EQ(labels.size(), 1U);
    EXPECT_EQ(labels.empty() ? "" : labels.front().substr(0, 6), "Script") << AccessibleReader::dump(nodes);
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Cancel")->act("Press"));

    // Add Rule and Save, twice: the keys go back to the button, and each new rule is said in its own words
    for (const std::string rule : {"4", "5"}) {
        SCOPED_TRACE(rule);
        nodes = readUntil([](const std::vector<AccessibleNode> &read) {
            return !AccessibleReader::find(read, "push button", "Cancel")
                && AccessibleReader::find(read, "push button", "Add Rule…");
        });
        ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Add Rule…"));
        nodes = readUntilThere("push button", "Save");
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QString::fromStdString("new" + rule + ".example")}));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        EXPECT_TRUE(spokenStartingWith("Rule " + rule + " added.")) << m_heard->dump();
        EXPECT_TRUE(heard("focus:", "Add Rule…", 0)) << m_events->dump();
    }
}

TEST_F(AccessibleChangesX11, TheUndoLineStaysUnderTheKeysAndUndoMovesThemOnce)
{
    std::vector<AccessibleNode> nodes = settingsTab("Rules", "push button", "Delete rule 3");
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Delete rule 3"));
    const auto deleted = std::chrono::steady_clock::now();
    ASSERT_TRUE(heard("object:state-changed:showing", "Rule 3 deleted.", 1)) << m_events->dump();
    keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    ASSERT_TRUE(heard("focus:", "Undo", 0)) << m_events->dump();
    // past the line's time, it is still there with the keys
    const auto gone = [this] {
        return !AccessibleReader::find(AccessibleReader::read(m_apps["brantle-app"]), "push button", "Undo");
    };
    EXPECT_FALSE(waitUntil(gone,
        std::chrono::duration_cast<std::chrono::milliseconds>(
            deleted + std::chrono::seconds(8) - std::chrono::steady_clock::now())));
    // Undo: the keys go straight to the rule it brings back, with no focus event on the button that goes
    m_events->clear();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(heard("focus:", "Rule 3 on", 0)) << m_events->dump();
    EXPECT_TRUE(m_events->of("focus:", "Undo").empty()) << m_events->dump();

    // deleted again, the keys taken to the line and away from it: it goes its time after they left
    nodes = readUntilThere("push button", "Delete rule 3");
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Delete rule 3"));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    ASSERT_TRUE(heard("focus:", "Undo", 0)) << m_events->dump();
    m_events->clear();
    keys({QStringLiteral("shift+Tab")});
    ASSERT_TRUE(waitUntil([this] {
        return !eventsOf("focus:").empty();
    })) << m_events->dump();
    const std::string left = eventsOf("focus:").front().name;
    EXPECT_TRUE(waitUntil(gone, std::chrono::seconds(30)));
    EXPECT_EQ(eventsOf("focus:").size(), 1U) << left << "\n" << m_events->dump();
}

TEST_F(AccessibleChangesX11, EventsGoOutOnlyForWhatChanged)
{
    // each case: something done, then the element that shows it is done; the events it sent are all in by then
    struct Case {
        const char *what;
        std::function<void()> act;
        std::string role;
        std::string name;
        /// The names that change for real (a count).
        std::vector<std::string> renamed;
    };
    std::vector<AccessibleNode> nodes = settingsTab("General", "check box", "Pause Brantle");
    const auto press = [this](const std::string &role, const std::string &name) {
        return [this, role, name] {
            const auto found = AccessibleReader::find(readUntilThere(role, name), role, name);
            ASSERT_TRUE(found) << name;
            ASSERT_TRUE(found->act(role == "check box" ? "Toggle" : "Press")) << found->describe();
        };
    };
    const Case cases[] = {
        {"the Other Links tab chosen",
            press("page tab", "Other Links"),
            "push button",
            "Use Brantle for Email links",
            {}},
        {"the Browsers tab chosen", press("page tab", "Browsers"), "check box", "Show Firefox in the picker", {}},
        {"a browser left out of the picker",
            press("check box", "Show Firefox in the picker"),
            "",
            "",
            {"1 of 2 in the picker"}},
        {"the General tab chosen", press("page tab", "General"), "check box", "Pause Brantle", {}},
        {"paused", press("check box", "Pause Brantle"), "", "", {}},
        // links that went while paused are rows of the tray's closed panel, hidden: they tell nothing
        {"resumed after two links",
            [this, press] {
                for (const char *link : {"https://older.example/", "https://newer.example/"}) {
                    ASSERT_EQ(brantle({QString::fromLatin1(link)}).first, 0);
                }
                press("check box", "Pause Brantle")();
            },
            "",
            "",
            {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AccessibleReader::flush();
        m_events->clear();
        ASSERT_NO_FATAL_FAILURE(c.act());
        if (!c.role.empty()) {
            readUntilThere(c.role, c.name);
        }
        readUntil([](const std::vector<AccessibleNode> &) {
            return true;
        });
        AccessibleReader::flush();
        // each element that shows says so once; none that a screen reader never reads says anything
        std::map<std::string, int> shown;
        for (const AccessibleEvent &event : eventsOf("object:state-changed:showing")) {
            shown[event.role + " " + event.name] += event.detail == 1 && !event.name.empty() ? 1 : 0;
            EXPECT_NE(event.role, "invalid") << event.describe();
        }
        std::string twice;
        for (const auto &[element, times] : shown) {
            twice += times > 1 ? element + "\n" : "";
        }
        EXPECT_EQ(twice, "") << m_events->dump();
        std::vector<std::string> renamed;
        for (const AccessibleEvent &event : eventsOf("object:property-change:accessible-name")) {
            // a scroll bar, when the tab needs one, is named after the tab it scrolls
            if (event.role != "scroll bar") {
                renamed.push_back(event.name);
            }
        }
        EXPECT_EQ(renamed, c.renamed) << m_events->dump();
        EXPECT_EQ(eventsOf("object:state-changed:checked").size(), c.role.empty() ? 1U : 0U) << m_events->dump();
    }
}

TEST_F(AccessibleChangesX11, ATabSwitchByKeysTellsOnlyWhatChanged)
{
    // Ctrl+Page Down through every tab and Ctrl+Page Up back: the new page shows as one (with the scroll bar and its
    // holder where it comes to need one), and no name is told but the scroll bar's, named after the tab it scrolls
    const std::vector<std::string> tabs{"General", "Browsers", "Rules", "Other Links", "Extras", "About"};
    std::vector<AccessibleNode> nodes = settingsTab("General", "check box", "Pause Brantle");
    ASSERT_TRUE(heard("focus:", "General", 0)) << m_events->dump();
    std::vector<std::size_t> steps;
    for (std::size_t i = 1; i < tabs.size(); ++i) {
        steps.push_back(i);
    }
    for (std::size_t i = tabs.size() - 1; i-- > 0;) {
        steps.push_back(i);
    }
    std::size_t shown = 0;
    for (std::size_t step = 0, at = 0; step < steps.size(); at = steps[step++]) {
        const std::size_t to = steps[step];
        SCOPED_TRACE(tabs[to]);
        AccessibleReader::flush();
        m_events->clear();
        ASSERT_TRUE(
            xdotool({QStringLiteral("key"), to > at ? QStringLiteral("ctrl+Next") : QStringLiteral("ctrl+Prior")}));
        ASSERT_TRUE(heard("focus:", tabs[to], 0)) << m_events->dump();
        // the marker: a chip that neither has the keys now nor takes them at the next switch
        const std::size_t next = step + 1 < steps.size() ? steps[step + 1] : to;
        std::size_t marker = 0;
        while (marker == to || marker == next) {
            ++marker;
        }
        ASSERT_TRUE(settled(nodes, "page tab", tabs[marker])) << m_events->dump();
        std::string renamed;
        for (const AccessibleEvent &event : m_events->seen()) {
            shown += event.type == "object:state-changed:showing" && event.detail == 1 ? 1 : 0;
            // a scroll bar is named after the tab it scrolls
            const bool ownName = event.role == "scroll bar" && event.name == tabs[to];
            renamed +=
                event.type == "object:property-change:accessible-name" && !ownName ? event.describe() + "\n" : "";
        }
        EXPECT_EQ(renamed, "") << m_events->dump();
    }
    EXPECT_LE(shown, 3 * steps.size()) << m_events->dump();
}

TEST_F(AccessibleChangesX11, AboutTellsOnlyWhatIsOnScreen)
{
    // each switch to About makes the tab afresh, whose body is made again as it comes into the window: no event
    // comes from an element already gone
    std::vector<AccessibleNode> nodes = settingsTab("General", "check box", "Pause Brantle");
    for (const char *marker : {"Browsers", "Rules"}) {
        SCOPED_TRACE(marker);
        AccessibleReader::flush();
        m_events->clear();
        ASSERT_TRUE(AccessibleReader::find(nodes, "page tab", "About")->act("Press"));
        readUntil([](const std::vector<AccessibleNode> &read) {
            return std::any_of(read.begin(), read.end(), [](const AccessibleNode &node) {
                return node.name.rfind("Version ", 0) == 0;
            });
        });
        // every event the switch sent is in once a later one is
        ASSERT_TRUE(settled(nodes, "page tab", marker)) << m_events->dump();
        std::string gone;
        for (const AccessibleEvent &event : m_events->seen()) {
            const bool fromNothing = event.role.empty() || event.role == "invalid";
            gone += fromNothing && event.type.rfind("object:", 0) == 0 ? event.describe() + "\n" : "";
        }
        EXPECT_EQ(gone, "") << m_events->dump();
        ASSERT_TRUE(AccessibleReader::find(nodes, "page tab", "General")->act("Press"));
        nodes = readUntilThere("check box", "Pause Brantle");
    }
}

TEST_F(AccessibleChangesX11, TheTraySwitchTellsEachPauseFromTheWidget)
{
    // the tray panel open, Brantle paused and resumed from the widget: its switch tells each change by its state
    // alone
    ASSERT_TRUE(waitUntil([this] {
        return std::filesystem::exists(widgetFile());
    }));
    callTrayItem(QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {400, 300});
    std::vector<AccessibleNode> nodes = readUntilThere("check box", "Brantle");
    ASSERT_TRUE(AccessibleReader::find(nodes, "check box", "Brantle")->has("checked")) << AccessibleReader::dump(nodes);
    const std::filesystem::path widget =
        std::filesystem::path(m_program).parent_path().parent_path() / "BrantleWidget/brantle-widget";
    m_widget.setProcessEnvironment(m_environment);
    m_widget.start(QString::fromStdString(widget.string()), {QStringLiteral("--family"), QStringLiteral("medium")});
    ASSERT_TRUE(m_widget.waitForStarted());
    m_events->clear();
    for (const char *press : {"Pause", "Resume", "Pause"}) {
        SCOPED_TRACE(press);
        const auto button =
            AccessibleReader::find(readUntilThere("push button", press, "brantle-widget"), "push button", press);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->act("Press"));
        const bool on = std::string(press) == "Resume";
        nodes = readUntil([on](const std::vector<AccessibleNode> &read) {
            const auto found = AccessibleReader::find(read, "check box", "Brantle");
            return found && found->has("checked") == on;
        });
    }
    AccessibleReader::flush();
    const std::vector<AccessibleEvent> checked = m_events->of("object:state-changed:checked", "Brantle");
    EXPECT_EQ(checked.size(), 3U) << m_events->dump();
    EXPECT_EQ(afterTextChanges("On", "Brantle"), "On") << m_events->dump();
    // its label changes, its name never does: no name is told
    std::string renamed;
    for (const AccessibleEvent &event : m_events->of("object:property-change:accessible-name", "Brantle")) {
        renamed += event.role == "check box" ? event.describe() + "\n" : "";
    }
    EXPECT_EQ(renamed, "") << m_events->dump();
    EXPECT_EQ(AccessibleReader::find(nodes, "check box", "Brantle")->value, "Off") << AccessibleReader::dump(nodes);
}

TEST_F(AccessibleChangesX11, TheKitSliderAndSteppersTellOneValueAStep)
{
    QProcess slider;
    slider.setProcessEnvironment(m_environment);
    testsupport::endWithTestProgram(slider);
    slider.start(QString::fromStdString((m_program.parent_path().parent_path() / "GantrixUI/kit-slider").string()), {});
    ASSERT_TRUE(slider.waitForStarted());
    const auto valueIs = [](const std::string &value) {
        return [value](const std::vector<AccessibleNode> &read) {
            const auto found = AccessibleReader::find(read, "slider", "Volume");
            return found && found->has("focused") && found->value == value;
        };
    };
    // the window takes the keys once it and the instance's Settings (which a start without links opens) are there:
    // the slider holds them
    readUntilThere("page tab", "General");
    readUntilThere("slider", "Volume", "kit-slider");
    ASSERT_TRUE(focusWindow(QStringLiteral("Kit Slider")));
    readUntil(valueIs("0.5"), "kit-slider");
    m_events->clear();
    // two steps up, one past the end that changes nothing, and three down: five values told, one each
    keys({QStringLiteral("Right"),
        QStringLiteral("Right"),
        QStringLiteral("Right"),
        QStringLiteral("Left"),
        QStringLiteral("Left"),
        QStringLiteral("Left")});
    const std::vector<AccessibleNode> nodes = readUntil(valueIs("0.25"), "kit-slider");
    EXPECT_TRUE(valueIs("0.25")(nodes)) << AccessibleReader::dump(nodes);
    AccessibleReader::flush();
    EXPECT_EQ(m_events->of("object:property-change:accessible-value", "Volume").size(), 5U) << m_events->dump();

    // the steppers, rolling and typed: spin buttons whose value is a number, told once a step and never as text
    struct Case {
        std::string name;
        /// The value after two steps up and one down.
        std::string value;
    };
    const Case cases[] = {{"Tabs", "6"}, {"Days", "5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AccessibleNode> read = readUntilThere("spin button", c.name, "kit-slider");
        const auto stepper = AccessibleReader::find(read, "spin button", c.name);
        ASSERT_TRUE(stepper) << AccessibleReader::dump(read);
        EXPECT_EQ(stepper->value, "4") << stepper->describe();
        ASSERT_TRUE(stepper->grabFocus()) << stepper->describe();
        ASSERT_TRUE(heard("focus:", c.name, 0)) << m_events->dump();
        m_events->clear();
        keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Down")});
        read = readUntil(
            [&c](const std::vector<AccessibleNode> &now) {
                const auto found = AccessibleReader::find(now, "spin button", c.name);
                return found && found->value == c.value;
            },
            "kit-slider");
        EXPECT_EQ(AccessibleReader::find(read, "spin button", c.name)->value, c.value) << AccessibleReader::dump(read);
        AccessibleReader::flush();
        EXPECT_EQ(m_events->of("object:property-change:accessible-value", c.name).size(), 3U) << m_events->dump();
        EXPECT_TRUE(eventsOf("object:text-changed:insert").empty()) << m_events->dump();
        EXPECT_TRUE(eventsOf("object:text-changed:delete").empty()) << m_events->dump();
    }
    slider.kill();
    slider.waitForFinished();
}

} // namespace
