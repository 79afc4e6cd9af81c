// The picker and the settings window of a real instance read as a screen reader reads them: over the accessibility
// bus of the test's own session, with the keys from a second X client (xdotool).
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include "Brantle/tests/x11/AccessibleInstance.h"
#include "Brantle/tests/x11/AccessibleTree.h"
#include "Brantle/tests/x11/LiveInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

using testsupport::AccessibilityX11;
using testsupport::AccessibleChangesX11;
using testsupport::AccessibleColdStartX11;
using testsupport::AccessibleEvent;
using testsupport::AccessibleEvents;
using testsupport::AccessibleFirstRunX11;
using testsupport::AccessibleNode;
using testsupport::AccessibleReader;
using testsupport::waitUntil;

namespace
{

TEST_F(AccessibilityX11, PickerAndSettingsReadAsAScreenReaderReadsThem)
{
    // the picker: its highlight is the focused and selected tile, and it moves with the arrow keys
    open({"https://www.example.com/read"});
    std::vector<AccessibleNode> nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return focusedTile(read, "Chrome");
    });
    ASSERT_TRUE(focusedTile(nodes, "Chrome")) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(AccessibleReader::find(nodes, "frame", "Brantle Picker")) << AccessibleReader::dump(nodes);
    // the highlighted tile is the one focus: the frame that holds the keys for it is not read as focused too
    EXPECT_FALSE(AccessibleReader::find(nodes, "frame", "Brantle Picker")->has("focused"))
        << AccessibleReader::dump(nodes);
    EXPECT_EQ(AccessibleReader::find(nodes, "push button", "Chrome")->description, "Press 1");
    EXPECT_TRUE(AccessibleReader::find(nodes, "label", "Opening www.example.com")) << AccessibleReader::dump(nodes);
    // what the picker opens is its description (spoken as it opens), and its tiles read before its key help
    EXPECT_EQ(AccessibleReader::find(nodes, "frame", "Brantle Picker")->description, "Opening www.example.com");
    const auto at = [&nodes](const std::string &prefix) {
        return std::find_if(nodes.begin(), nodes.end(), [&prefix](const AccessibleNode &node) {
            return node.name.rfind(prefix, 0) == 0;
        }) - nodes.begin();
    };
    EXPECT_LT(at("Chrome"), at("1 to 9")) << AccessibleReader::dump(nodes);
    // the remember box is read by its own label
    EXPECT_TRUE(AccessibleReader::find(nodes, "check box", "Remember for example.com"))
        << AccessibleReader::dump(nodes);
    // an arrow key moves the selected state from tile to tile, each with its event
    AccessibleEvents selection({"object:state-changed:selected"});
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return focusedTile(read, "Firefox");
    });
    EXPECT_TRUE(focusedTile(nodes, "Firefox")) << AccessibleReader::dump(nodes);
    EXPECT_FALSE(AccessibleReader::find(nodes, "push button", "Chrome")->has("focused"));
    for (const auto &[tile, selected] : {std::pair{"Firefox", 1}, std::pair{"Chrome", 0}}) {
        EXPECT_TRUE(waitUntil([&selection, tile = tile, selected = selected] {
            const std::vector<AccessibleEvent> seen = selection.of("object:state-changed:selected", tile);
            return std::any_of(seen.begin(), seen.end(), [selected](const AccessibleEvent &event) {
                return event.detail == selected;
            });
        })) << tile
            << "\n"
            << selection.dump();
    }
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));

    // Settings: a frame whose every stop is named; a chip pressed and a switch toggled over the bus act as clicks
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return AccessibleReader::find(read, "page tab", "Browsers").has_value();
    });
    const auto settings = AccessibleReader::find(nodes, "frame", "Settings");
    ASSERT_TRUE(settings) << AccessibleReader::dump(nodes);
    EXPECT_EQ(testsupport::unnamedStops(nodes), "");
    ASSERT_TRUE(AccessibleReader::find(nodes, "page tab", "Browsers")->act("Press"));
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return AccessibleReader::find(read, "check box", "Show Chrome in the picker").has_value();
    });
    const auto chrome = AccessibleReader::find(nodes, "check box", "Show Chrome in the picker");
    ASSERT_TRUE(chrome) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(chrome->has("checked"));
    EXPECT_EQ(testsupport::unnamedStops(nodes), "");
    ASSERT_TRUE(chrome->act("Toggle"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return testsupport::readText(settingsFile()).find("\"hidden\":[\"com.google.Chrome\"]")
                != std::string::npos;
        },
        deadline))
        << testsupport::readText(settingsFile());
}

TEST_F(AccessibleColdStartX11, TheFirstPickerOfAColdStartIsToldOnceTheBridgeIsUp)
{
    // no instance runs: the link starts one, which shows its picker before its accessibility bridge is up
    ASSERT_EQ(brantle({QStringLiteral("https://cold1.example.org/x")}).first, 0);
    EXPECT_TRUE(heardFrom("object:state-changed:showing", "frame", 1, std::chrono::seconds(60))) << m_heard->dump();
    EXPECT_TRUE(m_heard->of("object:state-changed:showing", "Brantle Picker").size() == 1) << m_heard->dump();
    EXPECT_TRUE(spokenStartingWith("Opening cold1.example.org")) << m_heard->dump();
    // the keys are on a tile
    EXPECT_TRUE(heardFrom("focus:", "push button", 0, std::chrono::seconds(20))) << m_heard->dump();
    // a reader that follows the active window meets the picker before its tile: activated and shown, then focused,
    // whether the bridge came up before the picker showed or was told what it missed
    const auto first = [this](const std::function<bool(const AccessibleEvent &)> &match) {
        const std::vector<AccessibleEvent> &seen = m_heard->seen();
        return std::find_if(seen.begin(), seen.end(), match) - seen.begin();
    };
    ASSERT_TRUE(waitUntil([this] {
        return m_heard->of("window:activate", "Brantle Picker").size() == 1;
    })) << m_heard->dump();
    const auto activated = first([](const AccessibleEvent &e) {
        return e.type == "window:activate" && e.name == "Brantle Picker";
    });
    const auto shown = first([](const AccessibleEvent &e) {
        return e.type == "object:state-changed:showing" && e.role == "frame" && e.detail == 1;
    });
    const auto focused = first([](const AccessibleEvent &e) {
        return e.type == "focus:" && e.role == "push button";
    });
    EXPECT_LT(activated, focused) << m_heard->dump();
    EXPECT_LT(shown, focused) << m_heard->dump();
    AccessibleReader::flush();
    EXPECT_EQ(m_heard->of("window:activate", "Brantle Picker").size(), 1U) << m_heard->dump();
}

TEST_F(AccessibleColdStartX11, TheFirstPickerTellsOneFocusOnItsTileAfterItsWindow)
{
    // what the bridge missed and the window's own activation both know of the highlighted tile: it is told once,
    // and nothing of the tile comes before its window is
    ASSERT_EQ(brantle({QStringLiteral("https://cold3.example.org/x")}).first, 0);
    ASSERT_TRUE(heardFrom("focus:", "push button", 0, std::chrono::seconds(60))) << m_heard->dump();
    // the way out; every event of the picker is in once it is gone
    ASSERT_TRUE(escapePicker());
    ASSERT_TRUE(waitUntil([this] {
        const std::vector<AccessibleEvent> gone = m_heard->of("object:state-changed:showing", "Brantle Picker");
        return std::any_of(gone.begin(), gone.end(), [](const AccessibleEvent &event) {
            return event.detail == 0;
        });
    })) << m_heard->dump();
    for (const testsupport::HeardEvents *heard : {static_cast<const testsupport::HeardEvents *>(&*m_events),
             static_cast<const testsupport::HeardEvents *>(&*m_heard)}) {
        std::size_t focus = 0;
        std::string early;
        bool activated = false;
        for (const AccessibleEvent &event : heard->seen()) {
            activated = activated || (event.type == "window:activate" && event.name == "Brantle Picker");
            const bool ofTile = event.role == "push button"
                && (event.type == "focus:" || event.type.rfind("object:state-changed:selected", 0) == 0
                    || event.type.rfind("object:state-changed:focused", 0) == 0);
            early += ofTile && !activated ? event.describe() + "\n" : "";
            focus += event.type == "focus:" && event.role == "push button" ? 1 : 0;
        }
        EXPECT_TRUE(activated) << heard->dump();
        EXPECT_EQ(early, "") << heard->dump();
        EXPECT_EQ(focus, 1U) << heard->dump();
    }
}

TEST_F(AccessibleColdStartX11, APickerShownBeforeTheBridgeWasUpIsHeardWithItsNextNames)
{
    // the first picker shows before the bridge is up; the reader reads its names once it is, and keeps them
    for (const std::string host : {"cold1.example.org", "cold2.example.org"}) {
        SCOPED_TRACE(host);
        m_heard->clear();
        ASSERT_EQ(brantle({QString::fromStdString("https://" + host + "/x")}).first, 0);
        ASSERT_TRUE(heardFrom("focus:", "push button", 0, std::chrono::seconds(60))) << m_heard->dump();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([this] {
            const std::vector<AccessibleEvent> gone = m_heard->of("object:state-changed:showing", "Brantle Picker");
            return std::any_of(gone.begin(), gone.end(), [](const AccessibleEvent &event) {
                return event.detail == 0;
            });
        })) << m_heard->dump();
        // the second picker reuses the first one's elements: none of them may still carry the first link's names
        std::string stale;
        for (const AccessibleEvent &event : m_heard->seen()) {
            const bool named = event.name.rfind("Opening ", 0) == 0 || event.name.rfind("Remember for ", 0) == 0;
            if (named && event.name.find(host) == std::string::npos) {
                stale += event.describe() + "\n";
            }
        }
        EXPECT_EQ(stale, "") << m_heard->dump();
    }
}

TEST_F(AccessibleChangesX11, APickerOverSettingsIsActivatedBeforeSettingsIsLeft)
{
    settingsTab("General", "check box", "Pause Brantle");
    ASSERT_TRUE(waitUntil([this] {
        const std::vector<std::string> told = activations(*m_events);
        return !told.empty() && told.back() == "activate Settings";
    })) << m_events->dump();
    // every event sent so far is in once an answer of the program that came later is
    readUntil([](const std::vector<AccessibleNode> &) {
        return true;
    });
    AccessibleReader::flush();
    m_events->clear();
    m_heard->clear();
    ASSERT_EQ(brantle({QStringLiteral("https://over.example.com/read")}).first, 0);
    ASSERT_TRUE(waitUntil([this] {
        const std::vector<AccessibleEvent> focus = eventsOf("focus:");
        return !focus.empty() && focus.back().role == "push button";
    })) << m_events->dump();
    // an answer of the program comes after every event it sent before
    readUntil([](const std::vector<AccessibleNode> &) {
        return true;
    });
    AccessibleReader::flush();
    // each window told once, the picker first: a reader that follows the active window goes to it and stays
    const std::vector<std::string> expected{"activate Brantle Picker", "deactivate Settings"};
    EXPECT_EQ(activations(*m_events), expected) << m_events->dump();
    EXPECT_TRUE(waitUntil([this] {
        return activations(*m_heard).size() >= 2;
    }));
    EXPECT_EQ(activations(*m_heard), expected) << m_heard->dump();

    // closing, as opening: the window that takes the keys back is told active before the picker is left
    m_events->clear();
    m_heard->clear();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil([this] {
        return activations(*m_events).size() >= 2 && activations(*m_heard).size() >= 2;
    })) << m_events->dump();
    readUntil([](const std::vector<AccessibleNode> &) {
        return true;
    });
    AccessibleReader::flush();
    const std::vector<std::string> back{"activate Settings", "deactivate Brantle Picker"};
    EXPECT_EQ(activations(*m_events), back) << m_events->dump();
    EXPECT_EQ(activations(*m_heard), back) << m_heard->dump();
}

TEST_F(AccessibleChangesX11, ChipsAndMenuChipsTellTheirChanges)
{
    // the tab chips: the chosen one turns selected and the one left turns unselected, each with its own event
    std::vector<AccessibleNode> nodes = settingsTab("General", "combo box", "Fallback browser");
    m_events->clear();
    ASSERT_TRUE(AccessibleReader::find(nodes, "page tab", "Browsers")->act("Press"));
    EXPECT_TRUE(heard("object:state-changed:selected", "Browsers", 1)) << m_events->dump();
    EXPECT_TRUE(heard("object:state-changed:selected", "General", 0)) << m_events->dump();
    EXPECT_TRUE(m_events->of("object:state-changed:checked", "Browsers").empty()) << m_events->dump();

    // a menu chip is a combo box whose value is its choice; a new choice is told, and the focus command reaches it
    nodes = settingsTab("General", "combo box", "Fallback browser");
    const AccessibleNode chip = *AccessibleReader::find(nodes, "combo box", "Fallback browser");
    const std::string before = chip.value;
    EXPECT_FALSE(before.empty()) << chip.describe();
    ASSERT_TRUE(chip.grabFocus()) << chip.describe();
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        const auto found = AccessibleReader::find(read, "combo box", "Fallback browser");
        return found && found->has("focused");
    });
    EXPECT_TRUE(AccessibleReader::find(nodes, "combo box", "Fallback browser")->has("focused"));
    m_events->clear();
    // the keys open its list, go one down and take it
    ASSERT_TRUE(takeNextInList());
    EXPECT_TRUE(heard("object:selection-changed", "Fallback browser", 0)) << m_events->dump();
    nodes = readUntil([&before](const std::vector<AccessibleNode> &read) {
        const auto found = AccessibleReader::find(read, "combo box", "Fallback browser");
        return found && found->value != before;
    });
    EXPECT_NE(AccessibleReader::find(nodes, "combo box", "Fallback browser")->value, before);
}

TEST_F(AccessibleChangesX11, TickBoxesAndSwitchesSendTheirCheckedStateAlone)
{
    // Space on a rule's tick box, a browser's tick box and a switch: one change, one event, its checked state; no
    // selected state or text besides, which a screen reader would speak after it
    struct Case {
        const char *tab;
        const char *name;
    };
    const Case cases[] = {
        {"Rules", "Rule 2 on"},
        {"Browsers", "Show Chrome in the picker"},
        {"General", "Pause Brantle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AccessibleNode> nodes = settingsTab(c.tab, "check box", c.name);
        const bool was = AccessibleReader::find(nodes, "check box", c.name)->has("checked");
        ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "check box", c.name));
        EXPECT_TRUE(heard("object:state-changed:checked", c.name, was ? 0 : 1)) << m_events->dump();
        // every event the change sent is in once a later one is
        ASSERT_TRUE(settled(nodes, "page tab", "About")) << m_events->dump();
        std::vector<std::string> told;
        for (const AccessibleEvent &event : m_events->seen()) {
            // the keys leaving it for the later one are no part of the change
            if (event.name == c.name && event.type != "object:state-changed:focused") {
                told.push_back(event.type);
            }
        }
        EXPECT_EQ(told, std::vector<std::string>{"object:state-changed:checked"}) << m_events->dump();
        nodes = readUntil([&c, was](const std::vector<AccessibleNode> &read) {
            const auto found = AccessibleReader::find(read, "check box", c.name);
            return found && found->has("checked") != was;
        });
        EXPECT_NE(AccessibleReader::find(nodes, "check box", c.name)->has("checked"), was);
    }
}

TEST_F(AccessibleChangesX11, RulesKeepTheFocusAndTheUndoLineSpeaks)
{
    // the row of tabs is a tab list of page tabs, the shown one selected
    std::vector<AccessibleNode> nodes = settingsTab("Rules", "list item", "Rule 1");
    const auto tabs = AccessibleReader::inside(nodes, "page tab list", "Brantle");
    EXPECT_EQ(namesOf(tabs, "page tab").size(), 6U) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(AccessibleReader::find(tabs, "page tab", "Rules")) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(AccessibleReader::find(tabs, "page tab", "Rules")->has("selected"));
    EXPECT_TRUE(AccessibleReader::find(nodes, "list", "Rules")) << AccessibleReader::dump(nodes);
    // headings read as words
    EXPECT_TRUE(AccessibleReader::find(nodes, "heading", "Rules")) << AccessibleReader::dump(nodes);

    // the tester's answer is spoken as the link is typed
    const auto tester = AccessibleReader::find(nodes, "text", "Link");
    ASSERT_TRUE(tester) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(tester->grabFocus());
    ASSERT_TRUE(heard("focus:", "Link", 0)) << m_events->dump();
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("https://x.example/a/")}));
    EXPECT_TRUE(spokenStartingWith("Would open in Firefox")) << m_heard->dump();

    // a rule moved by its button, named after its rule: one focus event, on the button of the moved rule, and the
    // new place is said
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Move rule 1 down"));
    ASSERT_TRUE(waitUntil([this] {
        const std::string saved = testsupport::readText(settingsFile());
        // the file writes a slash as "\/"
        return saved.find("\\/b\\/") < saved.find("\\/a\\/");
    })) << testsupport::readText(settingsFile());
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        const auto moved = AccessibleReader::find(read, "push button", "Move rule 2 down");
        return moved && moved->has("focused");
    });
    EXPECT_TRUE(spokenStartingWith("Rule 1 moved to place 2 of 3.")) << m_heard->dump();
    const auto focusEvents = [this] {
        std::vector<AccessibleEvent> found;
        for (const AccessibleEvent &event : m_events->seen()) {
            if (event.type == "focus:") {
                found.push_back(event);
            }
        }
        return found;
    };
    EXPECT_EQ(focusEvents().size(), 1U) << m_events->dump();

    // Edit rule 2, then Save: the keys are back on the row's Edit button, not on the first control of the window
    const auto edit = AccessibleReader::find(nodes, "push button", "Edit rule 2");
    ASSERT_TRUE(edit) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(edit->grabFocus());
    ASSERT_TRUE(edit->act("Press"));
    nodes = readUntilThere("push button", "Save");
    EXPECT_TRUE(AccessibleReader::find(nodes, "dialog", "Rule 2")) << AccessibleReader::dump(nodes);
    // the sheet: every stop named, every label too, its first field the one focus, its scroll bar named by the rule
    // it scrolls
    EXPECT_EQ(testsupport::unnamedStops(nodes), "");
    std::string emptyLabels;
    for (const AccessibleNode &node : nodes) {
        emptyLabels += node.role == "label" && node.name.empty() ? node.describe() + "\n" : "";
    }
    EXPECT_EQ(emptyLabels, "") << AccessibleReader::dump(nodes);
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return !focusedOf(read).empty();
    });
    EXPECT_EQ(focusedOf(nodes).size(), 1U) << AccessibleReader::dump(nodes);
    EXPECT_FALSE(AccessibleReader::find(nodes, "scroll bar", "Rules")) << AccessibleReader::dump(nodes);
    // one choice among three: radio buttons in a group, the rule's checked
    const auto then = AccessibleReader::inside(nodes, "panel", "Then");
    EXPECT_EQ(namesOf(then, "radio button").size(), 3U) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(AccessibleReader::find(then, "radio button", "Opens in")) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(AccessibleReader::find(then, "radio button", "Opens in")->has("checked"));
    // the key chips and the source button are read inside a group named by their row
    EXPECT_TRUE(AccessibleReader::find(AccessibleReader::inside(nodes, "panel", "Keys held"), "push button", "Shift"))
        << AccessibleReader::dump(nodes);
    EXPECT_TRUE(
        AccessibleReader::find(AccessibleReader::inside(nodes, "panel", "Comes from"), "push button", "Any app"))
        << AccessibleReader::dump(nodes);
    // a key chip is a toggle button (a button that can be checked): each toggle tells its checked state alone,
    // held and let go
    const auto shift = AccessibleReader::find(nodes, "push button", "Shift");
    ASSERT_TRUE(shift) << AccessibleReader::dump(nodes);
    EXPECT_FALSE(shift->has("checked")) << shift->describe();
    for (const auto &[held, marker] : {std::pair{1, "Cancel"}, std::pair{0, "Any app"}}) {
        SCOPED_TRACE(held);
        m_events->clear();
        ASSERT_TRUE(shift->act("Toggle"));
        EXPECT_TRUE(heard("object:state-changed:checked", "Shift", held)) << m_events->dump();
        // every event the toggle sent is in once a later one is
        ASSERT_TRUE(settled(nodes, "push button", marker)) << m_events->dump();
        std::vector<std::string> told;
        for (const AccessibleEvent &event : m_events->seen()) {
            if (event.name == "Shift") {
                told.push_back(event.type);
            }
        }
        EXPECT_EQ(told, std::vector<std::string>{"object:state-changed:checked"}) << m_events->dump();
    }
    // Save by Space: one focus event, on the control the editor came from
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Save"));
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        const auto back = AccessibleReader::find(read, "push button", "Edit rule 2");
        return !AccessibleReader::find(read, "push button", "Save") && back && back->has("focused");
    });
    EXPECT_TRUE(AccessibleReader::find(nodes, "push button", "Edit rule 2")->has("focused"))
        << AccessibleReader::dump(nodes);
    EXPECT_TRUE(heard("focus:", "Edit rule 2", 0)) << m_events->dump();
    EXPECT_EQ(focusEvents().size(), 1U) << m_events->dump();

    // deleting the last rule from the keyboard: the undo line's sentence shows as a notification, which a screen
    // reader speaks, and the keys go to the same button of the rule now last
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Delete rule 3"));
    EXPECT_TRUE(heard("object:state-changed:showing", "Rule 3 deleted.", 1)) << m_events->dump();
    EXPECT_TRUE(heard("focus:", "Delete rule 2", 0)) << m_events->dump();
    // the element shows only for a while, so it is known by its event, not looked for in the tree
    EXPECT_TRUE(shownAsNotification("Rule 3 deleted.")) << m_heard->dump();
    // Undo is where it is drawn: after the last rule and Reset Rules; it gives the keys to the rule it brings back
    keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    ASSERT_TRUE(heard("focus:", "Undo", 0)) << m_events->dump();
    m_events->clear();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    EXPECT_TRUE(heard("focus:", "Rule 3 on", 0)) << m_events->dump();
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        const auto back = AccessibleReader::find(read, "check box", "Rule 3 on");
        return back && back->has("focused");
    });
    EXPECT_TRUE(AccessibleReader::find(nodes, "check box", "Rule 3 on")->has("focused"))
        << AccessibleReader::dump(nodes);

    // deleted again: the line goes after its time, and the keys stay where they are, without a focus event
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Delete rule 3"));
    ASSERT_TRUE(heard("focus:", "Delete rule 2", 0)) << m_events->dump();
    m_events->clear();
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return !AccessibleReader::find(read, "push button", "Undo") && !focusedOf(read).empty();
    });
    ASSERT_FALSE(AccessibleReader::find(nodes, "push button", "Undo"));
    EXPECT_TRUE(AccessibleReader::find(nodes, "push button", "Delete rule 2")->has("focused"))
        << AccessibleReader::dump(nodes);
    EXPECT_EQ(focusEvents().size(), 0U) << m_events->dump();
}

TEST_F(AccessibleChangesX11, SheetsAndRecordingLeaveTheFocusWhereTheUserWas)
{
    // the Stop Using sheet, closed by Escape and by Cancel: the keys are back on the button that opened it, in the
    // Settings window active again
    std::vector<AccessibleNode> nodes = settingsTab("General", "push button", "Stop Using…");
    const AccessibleNode stop = *AccessibleReader::find(nodes, "push button", "Stop Using…");
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        ASSERT_TRUE(stop.grabFocus());
        ASSERT_TRUE(heard("focus:", "Stop Using…", 0)) << m_events->dump();
        ASSERT_TRUE(stop.act("Press"));
        nodes = readUntilThere("push button", "Cancel");
        m_events->clear();
        if (escape) {
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        } else {
            ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Cancel")->act("Press"));
        }
        EXPECT_TRUE(heard("focus:", "Stop Using…", 0)) << m_events->dump();
        nodes = readUntil([](const std::vector<AccessibleNode> &read) {
            const auto back = AccessibleReader::find(read, "push button", "Stop Using…");
            const auto window = AccessibleReader::find(read, "frame", "Settings");
            return !AccessibleReader::find(read, "push button", "Cancel") && back && back->has("focused") && window
                && window->has("active");
        });
        EXPECT_TRUE(AccessibleReader::find(nodes, "push button", "Stop Using…")->has("focused"))
            << AccessibleReader::dump(nodes);
        EXPECT_TRUE(AccessibleReader::find(nodes, "frame", "Settings")->has("active")) << AccessibleReader::dump(nodes);
    }

    // recording a shortcut: the field keeps the keys, its text changes add up to the keys typed, and Tab goes on
    // from it
    const std::string title = "Open the link on the clipboard";
    nodes = settingsTab("Extras", "push button", title);
    const AccessibleNode field = *AccessibleReader::find(nodes, "push button", title);
    ASSERT_TRUE(field.grabFocus());
    ASSERT_TRUE(heard("focus:", title, 0)) << m_events->dump();
    m_events->clear();
    const auto valueIs = [&title](const std::string &value) {
        return [&title, value](const std::vector<AccessibleNode> &read) {
            const auto found = AccessibleReader::find(read, "push button", title);
            return found && found->value == value;
        };
    };
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    readUntil(valueIs("Type the keys"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    nodes = readUntil(valueIs("Ctrl+Alt+K"));
    ASSERT_TRUE(valueIs("Ctrl+Alt+K")(nodes)) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(AccessibleReader::find(nodes, "push button", title)->has("focused")) << AccessibleReader::dump(nodes);
    EXPECT_EQ(afterTextChanges(field.value, title), "Ctrl+Alt+K") << m_events->dump();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    EXPECT_TRUE(heard("focus:", "Show the browser extension's folder", 0)) << m_events->dump();
    EXPECT_TRUE(m_events->of("focus:", "General").empty()) << m_events->dump();
}

TEST_F(AccessibleChangesX11, TheWidgetTellsItsStateAndTakesTheKeys)
{
    ASSERT_TRUE(waitUntil([this] {
        return std::filesystem::exists(widgetFile());
    }));
    ASSERT_TRUE(startWidget(QStringLiteral("medium")));
    std::vector<AccessibleNode> nodes = readUntilThere("push button", "Pause", "brantle-widget");
    // the face opens Settings: a link, which a screen reader says can be pressed
    const auto face = AccessibleReader::find(nodes, "link", "Brantle");
    ASSERT_TRUE(face) << AccessibleReader::dump(nodes);
    EXPECT_NE(std::find(face->actions.begin(), face->actions.end(), "Press"), face->actions.end()) << face->describe();
    const AccessibleNode pause = *AccessibleReader::find(nodes, "push button", "Pause");
    EXPECT_TRUE(pause.has("focusable")) << pause.describe();
    EXPECT_TRUE(AccessibleReader::find(nodes, "label", "On")) << AccessibleReader::dump(nodes);

    // the window takes the keys: the button is the one focus, and the frame never reads as focused
    m_events->clear();
    ASSERT_TRUE(focusWindow(QStringLiteral("Brantle")));
    ASSERT_TRUE(heard("focus:", "Pause", 0)) << m_events->dump();
    nodes = readUntil(
        [](const std::vector<AccessibleNode> &read) {
            const auto button = AccessibleReader::find(read, "push button", "Pause");
            return button && button->has("focused");
        },
        "brantle-widget");
    EXPECT_EQ(focusedOf(nodes).size(), 1U) << AccessibleReader::dump(nodes);
    // Space pauses: the focused button says its new name, the state line its own
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    EXPECT_TRUE(heard("object:property-change:accessible-name", "Paused", 0)) << m_events->dump();
    EXPECT_TRUE(heard("object:property-change:accessible-name", "Resume", 0)) << m_events->dump();
    nodes = readUntilThere("push button", "Resume", "brantle-widget");
    EXPECT_TRUE(AccessibleReader::find(nodes, "label", "Paused")) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(AccessibleReader::find(nodes, "push button", "Resume")->has("focused"))
        << AccessibleReader::dump(nodes);
    std::vector<std::string> focusedOn;
    for (const AccessibleEvent &event : m_events->seen()) {
        if (event.type == "focus:") {
            focusedOn.push_back(event.name);
        }
    }
    EXPECT_EQ(focusedOn, std::vector<std::string>{"Pause"}) << m_events->dump();
    // a press from the bus does what Space did
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Resume")->act("Press"));
    nodes = readUntilThere("push button", "Pause", "brantle-widget");
    EXPECT_TRUE(AccessibleReader::find(nodes, "label", "On")) << AccessibleReader::dump(nodes);
}

TEST_F(AccessibleChangesX11, TheWidgetTellsOnlyTheActivationsTheDesktopMade)
{
    ASSERT_TRUE(waitUntil([this] {
        return std::filesystem::exists(widgetFile());
    }));
    ASSERT_TRUE(startWidget(QStringLiteral("small")));
    std::vector<AccessibleNode> nodes = readUntilThere("link", "Brantle", "brantle-widget");
    ASSERT_TRUE(AccessibleReader::find(nodes, "link", "Brantle")) << AccessibleReader::dump(nodes);
    const auto widgetActivations = [this](const testsupport::HeardEvents &events) {
        std::vector<std::string> told;
        for (const std::string &each : activations(events)) {
            if (each.substr(each.find(' ') + 1) == "Brantle") {
                told.push_back(each);
            }
        }
        return told;
    };

    // the desktop gives the widget the keys
    ASSERT_TRUE(focusWindow(QStringLiteral("Brantle")));
    ASSERT_TRUE(heard("focus:", "Brantle", 0)) << m_events->dump();
    readUntil(
        [](const std::vector<AccessibleNode> &) {
            return true;
        },
        "brantle-widget");
    AccessibleReader::flush();
    // told as the desktop made them: activated, then left, never left first nor activated twice
    const std::vector<std::string> told = widgetActivations(*m_events);
    ASSERT_FALSE(told.empty()) << m_events->dump();
    std::string wrong;
    for (std::size_t i = 0; i < told.size(); ++i) {
        wrong += told[i] != (i % 2 == 0 ? "activate Brantle" : "deactivate Brantle") ? told[i] + "\n" : "";
    }
    EXPECT_EQ(wrong, "") << m_events->dump();
}

TEST_F(AccessibleFirstRunX11, StepsArePlacedAndSpokenAndProfilesLeadToTheBrowsersChip)
{
    std::vector<AccessibleNode> nodes = readUntilThere("push button", "Next");
    ASSERT_TRUE(AccessibleReader::find(nodes, "label", "Step 1 of 4")) << AccessibleReader::dump(nodes);
    m_events->clear();
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Next")->act("Press"));
    // the dots say their new place, and the new page is spoken with its heading
    EXPECT_TRUE(heard("object:property-change:accessible-name", "Step 2 of 4", 0)) << m_events->dump();
    const std::string spoken = "Make Brantle your default browser. Step 2 of 4";
    EXPECT_TRUE(heard("object:state-changed:showing", spoken, 1)) << m_events->dump();
    EXPECT_TRUE(shownAsNotification(spoken)) << m_heard->dump();
    // each of the page's steps reads its number first
    nodes = readUntilThere("label", "3");
    for (const char *number : {"1", "2", "3"}) {
        EXPECT_TRUE(AccessibleReader::find(nodes, "label", number)) << number << AccessibleReader::dump(nodes);
    }

    // on to the last page: its switch reads its detail line and flips with one event
    // each page said in its own words to a screen reader that keeps the names it has read
    for (const auto &[next, step] : {std::pair{"Later", "Step 3 of 4"}, std::pair{"Next", "Step 4 of 4"}}) {
        ASSERT_TRUE(AccessibleReader::find(nodes, "push button", next)->act("Press")) << next;
        nodes = readUntil([next = next](const std::vector<AccessibleNode> &read) {
            return !AccessibleReader::find(read, "push button", next).has_value();
        });
        EXPECT_TRUE(spokenWhere([step = std::string(step)](const std::string &said) {
            return said.ends_with(". " + step);
        })) << m_heard->dump();
    }
    nodes = readUntilThere("check box", "Open at login");
    // the tray's glyph beside its hint is decoration: nothing a screen reader stops at
    EXPECT_EQ(testsupport::emptyElements(nodes), "") << AccessibleReader::dump(nodes);
    const AccessibleNode login = *AccessibleReader::find(nodes, "check box", "Open at login");
    EXPECT_FALSE(login.description.empty()) << login.describe();
    m_events->clear();
    ASSERT_TRUE(login.act("Toggle"));
    EXPECT_TRUE(heard("object:state-changed:checked", "Open at login", login.has("checked") ? 0 : 1))
        << m_events->dump();
    EXPECT_EQ(m_events->of("object:state-changed:checked", "Open at login").size(), 1U) << m_events->dump();

    // the profiles button opens Settings with the keys on the Browsers chip
    m_events->clear();
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Set Up Profiles")->act("Press"));
    EXPECT_TRUE(heard("focus:", "Browsers", 0)) << m_events->dump();
    nodes = readUntilThere("check box", "Show Firefox in the picker");
    EXPECT_TRUE(AccessibleReader::find(nodes, "page tab", "Browsers")->has("focused")) << AccessibleReader::dump(nodes);
}

TEST_F(AccessibleChangesX11, BrowsersTrayAndTheLostNoticeReadAsTheyShow)
{
    // the instance becomes the default browser: web links name its own entry
    const std::filesystem::path applications = m_home->applications();
    testsupport::writeDesktopEntry(applications,
        "com.gantrix.Brantle",
        "Brantle",
        m_program,
        "%u",
        "x-scheme-handler/http;x-scheme-handler/https;");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(applications));
    const std::filesystem::path mimeapps = m_home->configHome() / "mimeapps.list";
    const auto defaultIs = [&mimeapps](const std::string &entry) {
        testsupport::writeText(mimeapps,
            "[Default Applications]\nx-scheme-handler/http=" + entry + "\nx-scheme-handler/https=" + entry + "\n");
    };
    defaultIs("com.gantrix.Brantle.desktop");
    ASSERT_TRUE(waitShownAsDefault(true)) << testsupport::readText(widgetFile());

    // Browsers: the first row moved down reads second, as it is drawn
    std::vector<AccessibleNode> nodes = settingsTab("Browsers", "check box", "Show Firefox in the picker");
    const std::vector<std::string> before = namesOf(nodes, "check box");
    ASSERT_EQ(before.size(), 2U) << AccessibleReader::dump(nodes);
    // the move buttons name their browser
    const std::string moved = before.front().substr(5, before.front().size() - 5 - 14);
    const auto down = AccessibleReader::find(nodes, "push button", "Move " + moved + " down");
    ASSERT_TRUE(down) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(down->act("Press"));
    nodes = readUntil([&before](const std::vector<AccessibleNode> &read) {
        const std::vector<std::string> now = namesOf(read, "check box");
        return now.size() == 2 && now.front() == before.back();
    });
    EXPECT_EQ(namesOf(nodes, "check box"), (std::vector<std::string>{before.back(), before.front()}))
        << AccessibleReader::dump(nodes);
    // the focus stays on the button, so the new place is said
    EXPECT_TRUE(spokenStartingWith(moved + " moved to place 2 of 2.")) << m_heard->dump();

    // pausing from General: one checked event, and the tray item's title says so
    nodes = settingsTab("General", "check box", "Pause Brantle");
    EXPECT_EQ(trayProperty(QStringLiteral("Title")), QStringLiteral("Brantle"));
    const AccessibleNode pause = *AccessibleReader::find(nodes, "check box", "Pause Brantle");
    // a switch reads "On" or "Off", the new one once it flips
    EXPECT_EQ(pause.value, "Off") << pause.describe();
    m_events->clear();
    ASSERT_TRUE(pause.act("Toggle"));
    EXPECT_TRUE(heard("object:state-changed:checked", "Pause Brantle", 1)) << m_events->dump();
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        const auto found = AccessibleReader::find(read, "check box", "Pause Brantle");
        return found && found->value == "On";
    });
    EXPECT_EQ(AccessibleReader::find(nodes, "check box", "Pause Brantle")->value, "On");
    EXPECT_TRUE(waitUntil([this] {
        return trayProperty(QStringLiteral("Title")) == QStringLiteral("Brantle, paused");
    })) << trayProperty(QStringLiteral("Title")).toStdString();
    EXPECT_EQ(m_events->of("object:state-changed:checked", "Pause Brantle").size(), 1U) << m_events->dump();

    // two links, then the tray panel: its history reads newest first, as drawn
    for (const char *link : {"https://older.example/", "https://newer.example/"}) {
        ASSERT_EQ(brantle({QString::fromLatin1(link)}).first, 0);
    }
    callTrayItem(QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {400, 300});
    const auto at = [](const std::vector<AccessibleNode> &read, const std::string &prefix) {
        return std::find_if(read.begin(), read.end(), [&prefix](const AccessibleNode &node) {
            return node.role == "push button" && node.name.rfind(prefix, 0) == 0;
        }) - read.begin();
    };
    nodes = readUntil([&at](const std::vector<AccessibleNode> &read) {
        return at(read, "older.example") < static_cast<std::ptrdiff_t>(read.size());
    });
    EXPECT_LT(at(nodes, "newer.example"), at(nodes, "older.example")) << AccessibleReader::dump(nodes);
    // its heading reads as words, not as capitals
    EXPECT_TRUE(AccessibleReader::find(nodes, "heading", "Last links")) << AccessibleReader::dump(nodes);
    // Clear, named by what it clears: the keys stay in the list's place, on the line shown there now, and the
    // clearing is said
    ASSERT_NO_FATAL_FAILURE(spaceOn(nodes, "push button", "Clear last links"));
    EXPECT_TRUE(spokenStartingWith("Last links cleared.")) << m_heard->dump();
    EXPECT_TRUE(heard("focus:", "No links yet. They show here with where they went and why.", 0)) << m_events->dump();
    EXPECT_TRUE(m_events->of("focus:", "Quit Brantle").empty()) << m_events->dump();

    // another browser takes web links: the notice's message is its window's description and is spoken
    m_events->clear();
    defaultIs("firefox.desktop");
    const std::string message =
        "Firefox took over web links. Links now skip Brantle. Ask again to send them through your rules.";
    EXPECT_TRUE(heard("object:state-changed:showing", message, 1)) << m_events->dump();
    nodes = readUntil([&message](const std::vector<AccessibleNode> &read) {
        return std::any_of(read.begin(), read.end(), [&message](const AccessibleNode &node) {
            return node.role == "frame" && node.description == message;
        });
    });
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&message](const AccessibleNode &node) {
        return node.role == "frame" && node.description == message;
    })) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(shownAsNotification(message)) << m_heard->dump();
}

} // namespace
