#include "Brantle/ExtrasTab.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>

#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/Copy.h"
#include "GantrixKit/StoreFolders.h"
#include "GantrixUI/GlassBasics.h"
#include "GantrixUI/SettingsCard.h"
#include "GantrixUI/ShortcutField.h"
#include "testsupport/Files.h"

using brantle::BrantleSettings;
using brantle::ExtrasTab;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;

TEST(ExtrasTab, ShortcutFollowsTheRecordAndClearingDropsItFromTheFile)
{
    ModelFixture f;
    auto &model = f.makeModel();
    const gantrix::Shortcut shortcut{40, gantrix::Shortcut::Modifiers::command | gantrix::Shortcut::Modifiers::option};
    model.editSettings([&shortcut](BrantleSettings &s) {
        s.clipboardShortcut = shortcut;
    });
    ExtrasTab tab(model);
    EXPECT_EQ(tab.shortcutField().shortcut(), shortcut);
    EXPECT_EQ(tab.shortcutField().labelText(), "Ctrl+Alt+K");

    tab.shortcutField().clear();
    EXPECT_FALSE(model.settings().clipboardShortcut.has_value());
    EXPECT_TRUE(waitUntil([&tab] {
        return !tab.shortcutField().shortcut().has_value();
    }));
    model.performPendingSave();
    EXPECT_FALSE(nlohmann::json::parse(ModelFixture::readFile(f.settingsFile())).contains("clipboardShortcut"));

    // a value stored elsewhere (the settings file, the first-run window) shows up
    model.editSettings([&shortcut](BrantleSettings &s) {
        s.clipboardShortcut = shortcut;
    });
    EXPECT_TRUE(waitUntil([&tab, &shortcut] {
        return tab.shortcutField().shortcut() == shortcut;
    }));
}

TEST(ExtrasTab, AShortcutTheDesktopTookTooIsShownAsAClash)
{
    ModelFixture f;
    auto &model = f.makeModel();
    model.editSettings([](BrantleSettings &s) {
        s.clipboardShortcut =
            gantrix::Shortcut{40, gantrix::Shortcut::Modifiers::command | gantrix::Shortcut::Modifiers::option};
    });
    const auto detail = [](ExtrasTab &tab) {
        return tab.findChildren<gantrix::RowTitle *>().front()->detail().value_or(QString()).toStdString();
    };
    {
        ExtrasTab tab(model);
        EXPECT_FALSE(tab.shortcutField().clashes());
        EXPECT_EQ(detail(tab).find(gantrix::Copy::Shortcuts::system()), std::string::npos);
    }

    // KDE's global shortcuts give Ctrl+Alt+K to something else
    testsupport::writeText(gantrix::StoreFolders::applicationSupport() / "kglobalshortcutsrc",
        "[org.kde.other.desktop]\n_launch=Ctrl+Alt+K,none,Other\n");
    ExtrasTab tab(model);
    EXPECT_TRUE(tab.shortcutField().clashes());
    EXPECT_NE(detail(tab).find("The desktop uses these keys too."), std::string::npos) << detail(tab);
}

TEST(ExtrasTab, ShowInFolderExportsTheExtensionAndRevealsIt)
{
    ModelFixture f;
    auto &model = f.makeModel();
    ExtrasTab tab(model);
    EXPECT_EQ(tab.exportButton().text().toStdString(), "Show in Folder");
    tab.exportButton().click();
    const auto target = f.appFolder() / "Browser Extension";
    EXPECT_TRUE(std::filesystem::is_regular_file(target / "manifest.json"));
    EXPECT_NE(ModelFixture::readFile(target / "background.js").find("\"brantle://open?url="), std::string::npos);
    EXPECT_EQ(f.recorded->revealed, (std::vector<std::vector<std::filesystem::path>>{{target}}));
}
