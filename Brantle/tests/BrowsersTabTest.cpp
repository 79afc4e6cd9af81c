// Tests of BrowsersTab: the rows shown, switches and moves, the add-profile sheet and render runs.
#include "Brantle/settings/BrowsersTab.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTest>

#include "Brantle/pieces/RowParts.h"
#include "Brantle/settings/AddProfileSheet.h"
#include "Brantle/settings/BrowserRow.h"
#include "Brantle/settings/ProfileRow.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/motion/MotionState.h"

namespace fs = std::filesystem;
using brantle::BrantleSettings;
using brantle::BrowserRow;
using brantle::BrowsersTab;
using brantle::Profile;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;

namespace
{

constexpr const char *chrome = "com.google.Chrome";
constexpr const char *firefox = "org.mozilla.firefox";
constexpr const char *otter = "otter-browser";

const char *const localState = R"({"profile":{"info_cache":{"Default":{"name":"Person"},"Profile 1":{"name":"Work"}},)"
                               R"("profiles_order":["Profile 1","Default"]}})";

std::vector<std::string> idsOf(const std::vector<BrowserRow *> &rows)
{
    std::vector<std::string> ids;
    for (const BrowserRow *row : rows) {
        ids.push_back(row->app().id);
    }
    return ids;
}

// Firefox with no profile list yet, Chrome with two profiles on disk, and a copy of a browser in a hidden folder
struct Desktop {
    ModelFixture f;
    brantle::BrantleModel &model = setUp(f);

    static brantle::BrantleModel &setUp(ModelFixture &f)
    {
        f.addApp("google-chrome", "Google Chrome");
        f.addApp("firefox", "Firefox");
        f.addApp(otter, "Otter", {"http", "https"}, f.applications() / ".unpacked");
        ModelFixture::writeFile(f.home() / ".config/google-chrome/Local State", localState);
        return f.makeModel();
    }
};

// the tab on screen, once the user had each browser's profiles found
std::unique_ptr<BrowsersTab> shownTab(Desktop &d)
{
    auto tab = std::make_unique<BrowsersTab>(d.model);
    tab->resize(700, 900);
    tab->show();
    // rows made while on screen show at the next turn of the event loop
    QApplication::processEvents();
    for (const char *id : {chrome, firefox}) {
        tab->row(id)->findButton().click();
    }
    QApplication::processEvents();
    return tab;
}

} // namespace

TEST(BrowsersTab, ShowsEveryBrowserWithItsProfilesProblemsAndCount)
{
    Desktop d;
    const auto tab = shownTab(d);

    EXPECT_EQ(idsOf(tab->rows()), (std::vector<std::string>{firefox, chrome, otter}));
    BrowserRow &stray = *tab->row(otter);
    EXPECT_EQ(stray.pathLine().text().toStdString(), "A copy in a cache or hidden folder");
    EXPECT_FALSE(stray.toggle().isChecked()) << "a stray copy starts out of the picker";
    EXPECT_FALSE(stray.profileArea().isVisibleTo(tab.get())) << "no profiles for an unknown browser";
    EXPECT_FALSE(tab->row(firefox)->upButton().isEnabled());
    EXPECT_TRUE(tab->row(firefox)->downButton().isEnabled());
    EXPECT_FALSE(stray.downButton().isEnabled());

    BrowserRow &google = *tab->row(chrome);
    ASSERT_EQ(google.profileRows().size(), 2U);
    for (const brantle::ProfileRow *row : google.profileRows()) {
        EXPECT_EQ(row->symbol(), "person.crop.circle");
        EXPECT_EQ(row->removeButton(), nullptr) << "found profiles cannot be removed";
        EXPECT_TRUE(row->idLine().isVisibleTo(tab.get())) << "the folder name differs from the name";
    }
    EXPECT_TRUE(google.findButton().isVisibleTo(tab.get()));
    EXPECT_TRUE(google.addButton().isVisibleTo(tab.get()));
    EXPECT_FALSE(google.showAllButton().isEnabled()) << "nothing hidden to show";
    EXPECT_TRUE(google.hideAllButton().isEnabled());
    EXPECT_FALSE(google.problemLine().isVisibleTo(tab.get()));

    // a browser whose list cannot be read offers the folder and adding by hand in its problem line
    BrowserRow &fox = *tab->row(firefox);
    EXPECT_TRUE(fox.problemLine().isVisibleTo(tab.get()));
    EXPECT_EQ(fox.problemText().text().toStdString(),
        "Firefox has no profile list yet. Open it once, then click Find Profiles again.");
    EXPECT_TRUE(fox.findButton().isVisibleTo(tab.get()));
    EXPECT_FALSE(fox.addButton().isVisibleTo(tab.get()));
    EXPECT_TRUE(fox.problemAddButton().isVisibleTo(tab.get()));
    EXPECT_EQ(tab->countLine().text().toStdString(), "4 of 5 in the picker");

    // Find Profiles reads again: a list that appeared clears the problem
    ModelFixture::writeFile(d.f.home() / ".mozilla/firefox/profiles.ini",
        "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
    fox.findButton().click();
    QApplication::processEvents();
    EXPECT_FALSE(fox.problemLine().isVisibleTo(tab.get()));
    EXPECT_EQ(fox.profileRows().size(), 1U);
    EXPECT_EQ(tab->countLine().text().toStdString(), "5 of 6 in the picker") << "Firefox's only profile counts";
}

TEST(BrowsersTab, SwitchesAndMovesWriteTheRecord)
{
    Desktop d;
    const auto tab = shownTab(d);

    tab->row(otter)->toggle().click();
    EXPECT_FALSE(d.model.settings().browsers.hidden.contains(otter));
    EXPECT_TRUE(d.model.settings().browsers.shown.contains(otter));
    EXPECT_EQ(tab->countLine().text().toStdString(), "5 of 5 in the picker");

    // a browser out of the picker dims its profiles and offers neither Show All nor Hide All
    BrowserRow &google = *tab->row(chrome);
    google.toggle().click();
    EXPECT_TRUE(d.model.settings().browsers.hidden.contains(chrome));
    EXPECT_FALSE(google.profileRows().front()->isEnabled());
    // the row dims as a whole, once: its texts keep their ink inside the row's fade
    brantle::ProfileRow &dimmed = *google.profileRows().front();
    EXPECT_DOUBLE_EQ(gantrix::MotionState::of(&dimmed).fade, 0.4);
    dimmed.idLine().ensurePolished();
    const QPalette ink = dimmed.idLine().palette();
    EXPECT_EQ(ink.color(QPalette::Disabled, QPalette::WindowText), ink.color(QPalette::Active, QPalette::WindowText));
    EXPECT_FALSE(google.hideAllButton().isEnabled());
    EXPECT_EQ(tab->countLine().text().toStdString(), "2 of 5 in the picker");
    google.toggle().click();
    google.profileRows().front()->toggle().click();
    EXPECT_TRUE(d.model.settings().browsers.profiles.at(chrome).front().hidden);
    EXPECT_EQ(tab->countLine().text().toStdString(), "4 of 5 in the picker");

    // by keyboard: the row moves with the focused button, which stays usable for the next press
    BrowserRow *fox = tab->row(firefox);
    tab->activateWindow();
    fox->downButton().setFocus();
    QTest::keyClick(&fox->downButton(), Qt::Key_Space);
    EXPECT_EQ(d.model.settings().browsers.order, (std::vector<std::string>{chrome, firefox, otter}));
    EXPECT_EQ(idsOf(tab->rows()), (std::vector<std::string>{chrome, firefox, otter}));
    EXPECT_EQ(tab->row(firefox), fox) << "the same row, moved";
    EXPECT_TRUE(fox->downButton().isEnabled());
}

TEST(BrowsersTab, AddProfileSheetAddsByFamilyAndCancelsWithoutWriting)
{
    Desktop d;
    const auto tab = shownTab(d);

    tab->row(chrome)->addButton().click();
    ASSERT_NE(tab->sheet(), nullptr);
    EXPECT_EQ(tab->adding()->id, chrome);
    brantle::AddProfileSheet &sheet = *tab->sheet();
    ASSERT_NE(sheet.nameField(), nullptr) << "a Chromium profile may have a name to show";
    EXPECT_EQ(sheet.idField().prompt().toStdString(), "Profile folder, for example Profile 1");
    EXPECT_FALSE(sheet.addButton().isEnabled());
    QTest::keyClicks(sheet.idField().entry(), QStringLiteral("   "));
    EXPECT_FALSE(sheet.addButton().isEnabled()) << "blanks make no profile";
    sheet.idField().entry()->clear();
    QTest::keyClicks(sheet.idField().entry(), QStringLiteral("  Profile 3  "));
    EXPECT_TRUE(sheet.addButton().isEnabled());
    // a repeat of a Return held since before (the one that opened the sheet) adds nothing
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(&sheet, &repeat);
    QApplication::processEvents();
    ASSERT_EQ(tab->sheet(), &sheet);
    QTest::keyClick(sheet.idField().entry(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&tab] {
        return tab->sheet() == nullptr;
    }));
    EXPECT_FALSE(tab->adding().has_value());
    EXPECT_EQ(d.model.settings().browsers.profiles.at(chrome).back(),
        (Profile{"Profile 3", "Profile 3", false, false}));
    QApplication::processEvents();
    const brantle::ProfileRow &typed = *tab->row(chrome)->profileRows().back();
    EXPECT_EQ(typed.symbol(), "person.crop.circle.badge.plus");
    ASSERT_NE(typed.removeButton(), nullptr);
    EXPECT_FALSE(typed.idLine().isVisibleTo(tab.get())) << "one text when the name is the id";
    // what the tab read from Local State and what was typed are both offered by the picker
    std::vector<std::string> offered;
    for (const auto &choice : d.model.choices().choices(brantle::test::url("https://example.com/"))) {
        offered.push_back(choice.label());
    }
    for (const char *label : {"Google Chrome, Work", "Google Chrome, Person", "Google Chrome, Profile 3"}) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), label), offered.end()) << label;
    }
    typed.removeButton()->click();
    EXPECT_EQ(d.model.settings().browsers.profiles.at(chrome).size(), 2U);

    // Firefox asks for the name only; Escape closes without writing
    tab->row(firefox)->problemAddButton().click();
    ASSERT_NE(tab->sheet(), nullptr);
    brantle::AddProfileSheet &fox = *tab->sheet();
    EXPECT_EQ(fox.nameField(), nullptr);
    EXPECT_EQ(fox.idField().prompt().toStdString(), "Profile name");
    QTest::keyClicks(fox.idField().entry(), QStringLiteral("Work"));
    const BrantleSettings before = d.model.settings();
    QTest::keyClick(fox.idField().entry(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&tab] {
        return tab->sheet() == nullptr;
    }));
    EXPECT_EQ(d.model.settings(), before);
}

TEST(BrowsersTab, TheBrowsersOnlyProfileIsAChoiceWithItsSwitch)
{
    ModelFixture f;
    f.addApp("google-chrome", "Google Chrome");
    ModelFixture::writeFile(f.home() / ".config/google-chrome/Local State",
        R"({"profile":{"info_cache":{"Default":{"name":"Person"}}}})");
    brantle::BrantleModel &model = f.makeModel();
    BrowsersTab tab(model);
    tab.resize(700, 900);
    tab.show();
    QApplication::processEvents();
    tab.row(chrome)->findButton().click();
    QApplication::processEvents();

    const auto labels = [&model] {
        std::vector<std::string> offered;
        for (const auto &choice : model.choices().choices(brantle::test::url("https://example.com/"))) {
            offered.push_back(choice.label());
        }
        return offered;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{"Google Chrome", "Google Chrome, Person"}));
    EXPECT_EQ(tab.countLine().text().toStdString(), "2 of 2 in the picker");
    const auto rows = tab.row(chrome)->profileRows();
    ASSERT_EQ(rows.size(), 1U);
    ASSERT_TRUE(rows.front()->toggle().isVisibleTo(&tab));
    rows.front()->toggle().click();
    QApplication::processEvents();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Google Chrome"}));
    EXPECT_EQ(tab.countLine().text().toStdString(), "1 of 2 in the picker");
}

TEST(BrowsersTab, ShowingListsTheAppsAgainAndReadsNoProfiles)
{
    struct Case {
        const char *label;
        bool offscreen;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"on screen", false, {firefox, chrome, otter}},
        {"a render run draws what the model holds", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Desktop d;
        d.model.setApps({});
        BrowsersTab tab(d.model);
        gantrix::ViewEnv::setOffscreen(&tab, c.offscreen);
        tab.show();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(idsOf(tab.rows()), c.rows);
        // Chrome's list is on disk and Firefox has none: neither is read, nor a problem made, until asked
        EXPECT_TRUE(d.model.settings().browsers.profiles.empty());
        EXPECT_TRUE(d.model.profileProblem().empty());
    }
}

TEST(BrowsersTab, TheFolderChooserIsADialogOfTheWindowThatAsks)
{
    Desktop d;
    QWidget window;
    auto *tab = new BrowsersTab(d.model, &window);
    window.resize(700, 900);
    window.show();
    QApplication::processEvents();
    BrowserRow &fox = *tab->row(firefox);
    fox.findButton().click();
    QApplication::processEvents();
    ASSERT_TRUE(fox.chooseFolderButton().isVisibleTo(&window)) << "Firefox's problem line offers its folder";

    fox.chooseFolderButton().click();
    ASSERT_EQ(d.f.recorded->openPanels.size(), 1U);
    EXPECT_EQ(d.f.recorded->openPanels.front().window, &window);
}

TEST(BrowsersTab, AFolderChosenAfterItsRowWentIsReadForThatBrowser)
{
    // the tab's rows go while the chooser asks (the window closed its content, the list was rebuilt): the answer
    // still reads Firefox's list in the chosen folder
    Desktop d;
    QWidget window;
    QPointer<BrowsersTab> tab = new BrowsersTab(d.model, &window);
    window.resize(700, 900);
    window.show();
    QApplication::processEvents();
    tab->row(firefox)->findButton().click();
    QApplication::processEvents();
    tab->row(firefox)->chooseFolderButton().click();
    ASSERT_EQ(d.f.recorded->panelReplies.size(), 1U);

    delete tab.data();
    const fs::path chosen = d.f.home() / "Elsewhere";
    ModelFixture::writeFile(chosen / "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
    d.f.recorded->panelReplies.front()({chosen});

    const auto &profiles = d.model.settings().browsers.profiles;
    ASSERT_TRUE(profiles.contains(firefox));
    ASSERT_EQ(profiles.at(firefox).size(), 1U);
    EXPECT_EQ(profiles.at(firefox).front().name, "default");
    EXPECT_FALSE(d.model.profileProblem().contains(firefox));
}
