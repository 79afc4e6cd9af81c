// Tests of ExtrasTab: the clipboard shortcut and its refusal, and exporting the browser extension.
#include "Brantle/settings/ExtrasTab.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "testsupport/Files.h"

using brantle::BrantleSettings;
using brantle::ExtrasTab;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;

// The shortcut goes through one record here: it is stored before the tab is built, cleared from
// the field, then set again by an edit elsewhere. The field, the model and the saved file are
// checked at each step.
TEST(ExtrasTab, ShortcutFollowsTheRecordAndClearingDropsItFromTheFile)
{
    ModelFixture f;
    auto &model = f.makeModel();
    // This shortcut is stored before the tab exists, so the constructor has to read it from the
    // record rather than get it from a change notice.
    const gantrix::Shortcut shortcut{40, gantrix::Shortcut::Modifiers::command | gantrix::Shortcut::Modifiers::option};
    model.editSettings([&shortcut](BrantleSettings &s) {
        s.clipboardShortcut = shortcut;
    });
    ExtrasTab tab(model);
    EXPECT_EQ(tab.shortcutField().shortcut(), shortcut);
    // The label is compared as a fixed string, so it checks how the field renders this shortcut.
    EXPECT_EQ(tab.shortcutField().labelText(), "Ctrl+Alt+K");

    // Clearing the field writes through to the model at once, so the record is checked without
    // waiting. The field's own value is polled because it only follows the record later.
    tab.shortcutField().clear();
    EXPECT_FALSE(model.settings().clipboardShortcut.has_value());
    EXPECT_TRUE(waitUntil([&tab] {
        return !tab.shortcutField().shortcut().has_value();
    }));
    // Saving is deferred, and running it now makes the file ready to read. The contains check
    // shows that an empty shortcut is left out of the JSON entirely.
    model.performPendingSave();
    EXPECT_FALSE(nlohmann::json::parse(ModelFixture::readFile(f.settingsFile())).contains("clipboardShortcut"));

    // a value stored elsewhere (the settings file, the first-run window) shows up
    model.editSettings([&shortcut](BrantleSettings &s) {
        s.clipboardShortcut = shortcut;
    });
    // The field picks up edits made elsewhere asynchronously, so the match is polled rather than
    // checked once.
    EXPECT_TRUE(waitUntil([&tab, &shortcut] {
        return tab.shortcutField().shortcut() == shortcut;
    }));
}

// Clicking the button writes the extension into a folder under the app folder and asks for that
// folder to be revealed. The fixture records each reveal as a list of paths.
TEST(ExtrasTab, ShowInFolderExportsTheExtensionAndRevealsIt)
{
    ModelFixture f;
    auto &model = f.makeModel();
    ExtrasTab tab(model);
    EXPECT_EQ(tab.exportButton().text().toStdString(), "Show in Folder");
    tab.exportButton().click();
    const auto target = f.appFolder() / "Browser Extension";
    EXPECT_TRUE(std::filesystem::is_regular_file(target / "manifest.json"));
    // The background script must contain the app's own link scheme with an url parameter, so pages
    // it catches are handed to the app.
    EXPECT_NE(ModelFixture::readFile(target / "background.js").find("\"brantle://open?url="), std::string::npos);
    // There must be exactly one reveal, and it names the folder rather than any file inside it.
    EXPECT_EQ(f.recorded->revealed, (std::vector<std::vector<std::filesystem::path>>{{target}}));
}

TEST(ExtrasTab, AShortcutTheDesktopRefusesSaysSoAndWhatToBindInstead)
{
    // tests run without an X11 display or a global shortcuts portal: every binding is refused
    brantle::apptest::AppHarness h;
    h.model().editSettings([](BrantleSettings &s) {
        // With onboarding marked done and no shortcut stored, launch has nothing to bind, so the
        // tab starts with the plain detail text.
        s.onboarded = true;
        s.clipboardShortcut.reset();
    });
    h.delegate().didFinishLaunching();
    ExtrasTab tab(h.model());
    const QString plain = QString::fromStdString(brantle::Words::clipboardShortcutDetail());
    EXPECT_EQ(tab.shortcutDetail(), plain);

    h.model().editSettings([](BrantleSettings &s) {
        // Storing a shortcut makes the app try to bind it. The refusal arrives asynchronously, so
        // it is polled before the detail is read.
        s.clipboardShortcut = gantrix::Shortcut{11, gantrix::Shortcut::Modifiers::command};
    });
    EXPECT_TRUE(waitUntil([&] {
        return h.model().clipboardShortcutRefused();
    }));
    // On a refusal the detail names the command-line action to bind instead. The streamed text
    // shows what was actually displayed if the check fails.
    EXPECT_TRUE(tab.shortcutDetail().contains(QStringLiteral("brantle open-clipboard")))
        << tab.shortcutDetail().toStdString();

    // no shortcut, nothing refused
    h.model().editSettings([](BrantleSettings &s) {
        // Removing the shortcut must also lift the refusal and bring back the unchanged plain
        // wording.
        s.clipboardShortcut.reset();
    });
    EXPECT_TRUE(waitUntil([&] {
        return !h.model().clipboardShortcutRefused();
    }));
    EXPECT_EQ(tab.shortcutDetail(), plain);
}

TEST(ExtrasTab, TellsOfTheWidgetAndTheCommandLineActions)
{
    ModelFixture f;
    auto &model = f.makeModel();
    ExtrasTab tab(model);
    // The product name is passed into the wording functions that need it.
    const std::string app = model.context().product().name;
    QStringList shown;
    // By default Qt's findChildren searches recursively, so labels nested inside cards are
    // collected too.
    for (const QLabel *label : tab.findChildren<QLabel *>()) {
        shown.push_back(label->text());
    }
    struct Case {
        const char *label;
        std::string text;
        const char *names; ///< what the Linux wording names
    };
    const std::vector<Case> cases{
        {"header", brantle::Words::widgetAndShortcuts(), "command line"},
        {"widget", brantle::Words::widgetDetail(app), "Brantle Widget"},
        {"scripting actions",
            brantle::Words::shortcutsDetail(app),
            "brantle open | where | pause | resume | new-rule | open-clipboard"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each text must name what it describes, and it must also appear in the tab, either as
        // written or in a section label's displayed form.
        EXPECT_NE(c.text.find(c.names), std::string::npos) << c.text;
        // a card's header is shown as section labels show text
        EXPECT_TRUE(shown.contains(QString::fromStdString(c.text))
            || shown.contains(gantrix::SectionLabel::shown(QString::fromStdString(c.text))));
    }
}
