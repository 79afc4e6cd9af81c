// Tests of the kit's settings tabs: tab values, login switch, updates row, report, sheet and About.
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

#include "GantrixKit/AppContext.h"
#include "GantrixKit/Copy.h"
#include "GantrixKit/Formatting.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/AboutSettingsTab.h"
#include "GantrixUI/settings/Diagnostics.h"
#include "GantrixUI/settings/DiagnosticsSheet.h"
#include "GantrixUI/settings/GeneralSettingsTab.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"
#include "SeamTestSupport.h"
#include "testsupport/MainInfo.h"

using namespace gantrix;
using testsupport::MainInfo;

namespace
{

using platform::qs;

/// The system calls a tab sees: a login item held in memory, opened addresses recorded.
struct FakeSystem {
    // The login item's state as the fake desktop holds it; loginStatus returns it and setLogin
    // rewrites it, so a test that assigns it directly simulates a change made outside the
    // application.
    LoginItem::Status status = LoginItem::Status::off;
    // When set, the next setLogin call is refused with a platform error and leaves status as it
    // was; the flag clears itself, so exactly one request fails.
    bool failNext = false;
    // When set, a successful turn-on lands in needsApproval instead of on, which lets a test reach
    // the waiting-for-approval state through a click.
    bool approvalOnRegister = false;
    // Counts every loginStatus call, so a test can prove when the tab reads the desktop, such as
    // zero reads before the tab is first shown.
    int statusReads = 0;
    // Every requested value in call order, refused ones included.
    std::vector<bool> sets;
    int loginItemsOpened = 0;
    // The absolute string of each address passed to open, in order; tests compare the whole vector
    // to check both what was opened and what was not.
    std::vector<std::string> opened;

    // The closures capture this, so the FakeSystem must outlive every widget that holds these
    // calls; each test declares it before the host it feeds.
    MacCalls calls()
    {
        MacCalls calls;
        calls.loginStatus = [this] {
            ++statusReads;
            return status;
        };
        calls.setLogin = [this](bool on) -> gantrix::Expected<void> {
            sets.push_back(on);
            // The request is recorded before the failure check, so a refused turn-on still leaves
            // sets equal to {true} while status stays off.
            if (failNext) {
                failNext = false;
                return gantrix::Error{gantrix::ErrorKind::platform, "refused"};
            }
            // Off always yields off; on yields needsApproval or on depending on
            // approvalOnRegister.
            status = on ? (approvalOnRegister ? LoginItem::Status::needsApproval : LoginItem::Status::on)
                        : LoginItem::Status::off;
            return {};
        };
        calls.openLoginItems = [this] {
            ++loginItemsOpened;
        };
        calls.open = [this](const Url &url) {
            opened.push_back(url.absoluteString());
        };
        // The real application clipboard, so copy tests read back what the sheet wrote.
        calls.board = QGuiApplication::clipboard();
        return calls;
    }
};

/// A button of `widget` by its text; none when there is no such button or it is hidden.
QAbstractButton *button(QWidget &widget, const QString &title)
{
    // findChildren searches all descendants, and isVisibleTo(&widget) skips buttons hidden inside
    // the tab even before the host is shown; the first match wins.
    for (QAbstractButton *candidate : widget.findChildren<QAbstractButton *>()) {
        if (candidate->text() == title && candidate->isVisibleTo(&widget)) {
            return candidate;
        }
    }
    return nullptr;
}

/// Whether a label of `widget` shows exactly `text`.
bool shows(QWidget &widget, const QString &text)
{
    // The comparison is exact, so a label whose text carries anything more than the expected
    // string does not count.
    for (QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(&widget)) {
            return true;
        }
    }
    return false;
}

/// A tab inside a host that sets the presentation and the system calls, the way a settings window does.
template<class Tab>
struct Hosted {
    // The host owns the tab through Qt parenting, so destroying this pointer also deletes the tab.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Not owned; valid only as long as host lives.
    Tab *tab = nullptr;

    // The calls, presentation and offscreen flag go on the host before the tab is parented to it;
    // the tab is never handed them directly.
    Hosted(FakeSystem &system, bool glass, Tab *made)
        : tab(made)
    {
        ViewEnv::setMacCalls(host.get(), system.calls());
        ViewEnv::setSettingsGlass(host.get(), glass);
        ViewEnv::setOffscreen(host.get(), true);
        tab->setParent(host.get());
        // A fixed size gives the tab's layout room, so position comparisons between rows are made
        // on a laid-out widget.
        host->resize(560, 700);
    }
    // Showing and hiding the host is how tests make the tab appear and leave, the moments at which
    // it reads the desktop again.
    void show() { host->show(); }
    void hide() { host->hide(); }
};

} // namespace

// Parsing accepts only the exact lowercase raw values; case, surrounding spaces and the empty
// string all give no tab.
TEST(SettingsTab, ParsesOnlyTheExactRawValues)
{
    EXPECT_EQ(SettingsTabs::parse("general"), SettingsTab::general);
    EXPECT_EQ(SettingsTabs::parse("about"), SettingsTab::about);
    for (const char *raw : {"General", " general", "about ", "ABOUT", ""}) {
        // Streaming raw names the value that wrongly parsed.
        EXPECT_FALSE(SettingsTabs::parse(raw)) << raw;
    }
    EXPECT_EQ(SettingsTabs::rawValue(SettingsTab::about), "about");
    EXPECT_EQ(SettingsTabs::defaultsKey, "settings.tab");
}

// With the login item left out (the false argument), repeated showing never reads or sets the
// login status, in either presentation.
TEST(GeneralSettingsTab, WithoutTheLoginItemNeverAsksTheSystem)
{
    SeamTestSupport::ensureApplication();
    // Each check runs once for the glass form and once for the plain form.
    for (const bool glass : {true, false}) {
        SCOPED_TRACE(glass);
        FakeSystem system;
        // The tab takes this label as the host's own row; the mapTo call below needs it to end up
        // among the tab's descendants.
        auto *extra = new QLabel(QStringLiteral("host row"));
        Hosted general(system, glass, new GeneralSettingsTab({true, true, {}}, false, extra));
        // Show, hide, show covers both the first appearance and a return, either of which could
        // otherwise read the login status.
        general.show();
        general.hide();
        general.show();
        EXPECT_EQ(general.tab->glass(), glass);
        EXPECT_EQ(system.statusReads, 0);
        EXPECT_TRUE(system.sets.empty());
        EXPECT_FALSE(button(*general.tab, qs(Copy::Settings::openAtLogin())));
        EXPECT_FALSE(shows(*general.tab, qs(Copy::Settings::openAtLogin())));
        // the host's rows come first, then the updates row
        EXPECT_TRUE(extra->isVisibleTo(general.tab));
        ASSERT_TRUE(general.tab->checkButton());
        // Both tops are mapped into tab coordinates, so a smaller y for the host row means it sits
        // above the updates row's button.
        EXPECT_LT(extra->mapTo(general.tab, QPoint()).y(),
            general.tab->checkButton()->mapTo(general.tab, QPoint()).y());
    }
}

TEST(GeneralSettingsTab, TheLoginSwitchShowsWhatTheDesktopHolds)
{
    SeamTestSupport::ensureApplication();
    FakeSystem system;
    system.status = LoginItem::Status::on;
    // The true argument includes the login item, so this tab shows the switch.
    Hosted general(system, true, new GeneralSettingsTab({true, true, {}}, true));
    auto &tab = *general.tab;
    // The test assumes a single switch in the tab and takes the first one found.
    auto *toggle = tab.findChild<SettingsSwitch *>();
    ASSERT_TRUE(toggle);
    // not read before the tab is first shown
    EXPECT_EQ(system.statusReads, 0);
    // The fake says on, yet the switch still reads off, because the status is read only when the
    // tab is first shown.
    EXPECT_FALSE(toggle->isOn());
    general.show();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(tab.login(), LoginItem::Status::on);

    // a change on the desktop shows when the tab comes back
    system.status = LoginItem::Status::off;
    general.hide();
    general.show();
    EXPECT_FALSE(toggle->isOn());

    // a refused change: the error text, and the switch reads the desktop again
    system.failNext = true;
    // The click requests on; the refusal leaves the fake off, so after rereading the switch shows
    // off again.
    QTest::mouseClick(&toggle->toggle(), Qt::LeftButton);
    EXPECT_EQ(system.sets, std::vector<bool>{true});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(tab.loginError(), qs(Copy::Settings::loginFailed()));
    // The same error text appears as the detail line under the row title.
    EXPECT_EQ(toggle->rowTitle().detail(), qs(Copy::Settings::loginFailed()));
    // the error survives the tab leaving and coming back
    general.hide();
    general.show();
    EXPECT_EQ(tab.loginError(), qs(Copy::Settings::loginFailed()));

    // a registration waiting for approval reads on and offers the desktop's page
    system.approvalOnRegister = true;
    QTest::mouseClick(&toggle->toggle(), Qt::LeftButton);
    // needsApproval reads as on, and a successful change clears the earlier error and hides the
    // detail line.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FALSE(tab.loginError());
    EXPECT_FALSE(toggle->rowTitle().showsDetail());
    QAbstractButton *open = button(tab, qs(Copy::Settings::openLoginItems()));
    ASSERT_TRUE(open);
    // The card is the switch's grandparent; the cast below relies on that nesting.
    auto *card = toggle->parentWidget()->parentWidget();
    // One hairline separates the switch row from the added approval row.
    EXPECT_EQ(dynamic_cast<SettingsCard *>(card)->hairlineCount(), 1);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(system.loginItemsOpened, 1);

    // switched off: no approval row and no hairline left over
    QTest::mouseClick(&toggle->toggle(), Qt::LeftButton);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(button(tab, qs(Copy::Settings::openLoginItems())));
    EXPECT_EQ(dynamic_cast<SettingsCard *>(card)->hairlineCount(), 0);
}

// The plain form uses a check box and shows the approval warning as text, alongside the same
// open-login-items button.
TEST(GeneralSettingsTab, ThePlainFormWarnsAndFollowsTheSameStatus)
{
    SeamTestSupport::ensureApplication();
    FakeSystem system;
    system.status = LoginItem::Status::needsApproval;
    Hosted general(system, false, new GeneralSettingsTab({true, true, {}}, true));
    general.show();
    auto *check = general.tab->findChild<QCheckBox *>();
    ASSERT_TRUE(check);
    // A status of needsApproval reads as checked in this form as well.
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(shows(*general.tab, qs(Copy::Settings::needsApproval())));
    EXPECT_TRUE(button(*general.tab, qs(Copy::Settings::openLoginItems())));

    system.failNext = true;
    // The click requests off; it is refused, and the fake stays in needsApproval.
    check->click();
    EXPECT_EQ(system.sets, std::vector<bool>{false});
    EXPECT_TRUE(check->isChecked()); // still waiting: the refused change flips back
    EXPECT_TRUE(shows(*general.tab, qs(Copy::Settings::loginFailed())));
    // failNext is spent, so this click really turns the item off, and both the error and the
    // approval warning disappear.
    check->click();
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(shows(*general.tab, qs(Copy::Settings::loginFailed())));
    EXPECT_FALSE(shows(*general.tab, qs(Copy::Settings::needsApproval())));
}

TEST(GeneralSettingsTab, TheUpdatesRowFollowsTheHostsState)
{
    SeamTestSupport::ensureApplication();
    for (const bool glass : {true, false}) {
        SCOPED_TRACE(glass);
        FakeSystem system;
        // Counts how often the tab calls the check action handed in as the third member of its
        // options.
        int checks = 0;
        Hosted general(system,
            glass,
            new GeneralSettingsTab({false,
                                       true,
                                       [&checks] {
                                           ++checks;
                                       }},
                false));
        general.show();
        // With the first option false, the row shows the not-set-up text, yet the button below
        // stays usable.
        EXPECT_TRUE(shows(*general.tab, qs(Copy::Settings::updatesNotSetUp())));
        QAbstractButton *check = general.tab->checkButton();
        ASSERT_TRUE(check);
        EXPECT_EQ(check->text(), qs(Copy::Settings::checkForUpdates()));
        EXPECT_TRUE(check->isEnabled());
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_EQ(checks, 1);
        // setCanCheck(false) disables the button directly.
        general.tab->setCanCheck(false);
        EXPECT_FALSE(check->isEnabled());
        // a disabled host keeps the button disabled when a check becomes possible
        general.host->setEnabled(false);
        general.tab->setCanCheck(true);
        EXPECT_FALSE(check->isEnabled());
    }
    FakeSystem system;
    // Options {true, false, {}} give the detail text and a disabled button, checked here without
    // ever showing the host.
    Hosted configured(system, true, new GeneralSettingsTab({true, false, {}}, false));
    EXPECT_TRUE(shows(*configured.tab, qs(Copy::Settings::updatesDetail())));
    EXPECT_FALSE(configured.tab->checkButton()->isEnabled());
}

TEST(Diagnostics, ReportsVersionSystemComputerThenTheHostsFields)
{
    // The expected strings are assembled from the same copy functions, so the test pins the layout
    // of the report rather than its wording.
    const std::string footer = Copy::Diagnostics::footer("Brantle");
    const std::string system = Copy::Diagnostics::systemField();
    const std::string computer = Copy::Diagnostics::computerField();
    // The model is empty and there are no log lines; the last member carries identity values, and
    // the second expectation shows the home path among them replaced by a tilde.
    Diagnostics::Machine machine{"Debian GNU/Linux 13, Linux 6.12", "", {}, {{"desk"}, "jdoe", {"/home/jdoe"}}};
    // Traced: header line, version with the build in parentheses, system line, computer line with
    // nothing after the colon and space, then a blank line and the footer.
    EXPECT_EQ(Diagnostics::report("Brantle", "2.1", "214", {}, machine),
        "Brantle report\nVersion: 2.1 (214)\n" + system + ": Debian GNU/Linux 13, Linux 6.12\n" + computer + ": \n\n"
            + footer);

    machine.model = "Framework Laptop 13";
    machine.lines = {"10:00:01 links: opened", "10:00:02 store: saved /home/jdoe/.config/b.json", "hello from desk"};
    // An empty build still prints "()"; fields follow the computer line in the given order, the
    // home path becomes "~" in field values and log lines alike, and the lines sit between two
    // blank lines before the footer.
    EXPECT_EQ(Diagnostics::report("Brantle",
                  "2.1",
                  "",
                  {{"Default", "yes"}, {"Settings", "/home/jdoe/.config/b.json"}},
                  machine),
        "Brantle report\nVersion: 2.1 ()\n" + system + ": Debian GNU/Linux 13, Linux 6.12\n" + computer
            + ": Framework Laptop 13\nDefault: yes\nSettings: ~/.config/b.json\n\n10:00:01 links: opened\n"
              "10:00:02 store: saved ~/.config/b.json\n\n"
            + footer);
}

TEST(Diagnostics, ReadsTheComputersModelFromTheFirmwareTables)
{
    // A scratch directory; each case gets its own root beneath it, so files written for one case
    // cannot be read in the next.
    const SeamTestSupport::TempHome home;
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string model;
    };
    // Maker and product are joined by a space with trailing newlines dropped, the maker is left
    // out when the product already begins with it, a device-tree model loses its trailing NUL, and
    // no files give an empty model.
    const Case cases[] = {
        {"maker and model",
            {{"sys/class/dmi/id/sys_vendor", "LENOVO\n"}, {"sys/class/dmi/id/product_name", "ThinkPad X1\n"}},
            "LENOVO ThinkPad X1"},
        {"model names its maker",
            {{"sys/class/dmi/id/sys_vendor", "Framework"}, {"sys/class/dmi/id/product_name", "Framework Laptop 13"}},
            "Framework Laptop 13"},
        {"device tree",
            {{"proc/device-tree/model", std::string("Raspberry Pi 5 Model B\0", 24)}},
            "Raspberry Pi 5 Model B"},
        {"nothing readable", {}, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = home.root() / ("root" + std::to_string(n++));
        std::filesystem::create_directories(root);
        for (const auto &[path, content] : c.files) {
            std::filesystem::create_directories((root / path).parent_path());
            // Binary mode writes the content bytes unchanged, NUL included.
            std::ofstream(root / path, std::ios::binary) << content;
        }
        EXPECT_EQ(Diagnostics::macModel(root), c.model);
    }
    // This reads the real machine, so only a non-empty result is checked.
    EXPECT_FALSE(Diagnostics::osVersion().empty());
}

TEST(Diagnostics, TheMailLinkCarriesRecipientSubjectAndTheWholeBody)
{
    const auto config = OwnerConfig::fromDictionary({{"GXSupportEmail", "help@example.org"}});
    // The body holds characters that need escaping in a query: ampersand, equals, plus, newline,
    // percent, apostrophe and question mark.
    const auto link = Diagnostics::mailLink(config, "Brantle", "2.1", "214", "a & b = c+d\n50% 'done'?");
    ASSERT_TRUE(link);
    // Traced: space becomes %20, & becomes %26, = becomes %3D, + becomes %2B, newline becomes %0A
    // and % becomes %25, while the apostrophe and the question mark stay as they are; the subject
    // reads product, "report", version and the build in parentheses.
    EXPECT_EQ(link->absoluteString(),
        "mailto:help@example.org?subject=Brantle%20report%202.1%20(214)&body=a%20%26%20b%20%3D%20c%2Bd%0A50%25%20'done'"
        "?");
    // without a support address the mail opens with no recipient
    const auto bare = Diagnostics::mailLink(OwnerConfig{}, "Brantle", "2.1", "214", "x");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->absoluteString(), "mailto:?subject=Brantle%20report%202.1%20(214)&body=x");
}

namespace
{

/// An application context of a product with the owner keys given.
struct Context {
    // Members are destroyed in reverse order, so the context goes first, then the info, then the
    // temporary home.
    SeamTestSupport::TempHome home;
    // Version 2.1 and build 214, the values the report and the About texts are expected to show.
    MainInfo info{{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "214"}}};
    std::unique_ptr<AppContext> context;

    // The owner keys are taken by value; the name and quib name are added to whatever the test
    // gives, overwriting any keys with the same names.
    explicit Context(nlohmann::json owner)
    {
        owner["CFBundleName"] = "Brantle";
        owner["GXQuibName"] = "quib";
        // The first argument is also the identifier the catalog loader later receives as the app
        // to exclude.
        context = std::make_unique<AppContext>("com.gantrix.Brantle",
            AccentPair::brantle(),
            OwnerConfig::fromDictionary(owner),
            std::vector<std::string>{},
            false);
    }
};

QuibCatalog::App app(const std::string &id, const std::string &name, const std::string &url)
{
    // The description is made from the name, and the parsed address is dereferenced, so url must
    // parse.
    return {id, name, "One line about " + name, *Url::parse(url)};
}

} // namespace

TEST(DiagnosticsSheet, CopiesMailsAndCancels)
{
    SeamTestSupport::ensureApplication();
    const Context made(nlohmann::json{{"GXSupportEmail", "help@example.org"}});
    FakeSystem system;
    QWidget host;
    // The host carries the fake calls, so the sheet's mail opens through the fake instead of the
    // desktop.
    ViewEnv::setMacCalls(&host, system.calls());
    const QString report = QStringLiteral("Brantle report\nVersion: 2.1 (214)\n\nfooter");
    {
        auto *sheet = new DiagnosticsSheet(*made.context, report, &host);
        std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> resets;
        // The schedule hook replaces real timers: each delayed action is stored so the test can
        // run it by hand.
        sheet->setSchedule([&resets](std::chrono::milliseconds delay, std::function<void()> action) {
            resets.emplace_back(delay, std::move(action));
        });
        EXPECT_EQ(sheet->width(), 520);
        EXPECT_EQ(sheet->textView().toPlainText(), report);
        EXPECT_TRUE(sheet->textView().isReadOnly());
        // A copy writes the whole report to the clipboard and sets the copied mark.
        QTest::mouseClick(&sheet->copyButton(), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
        EXPECT_TRUE(sheet->copied());
        // A second copy schedules a second reset, so two are queued, the first after 1500 ms.
        sheet->copy();
        ASSERT_EQ(resets.size(), 2U);
        EXPECT_EQ(resets[0].first, std::chrono::milliseconds(1500));
        // the first press's reset already turns the mark back
        resets[0].second();
        EXPECT_FALSE(sheet->copied());

        sheet->open();
        // Return accepts the sheet and opens one mail whose body begins with the encoded report,
        // its newline as %0A.
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        ASSERT_EQ(system.opened.size(), 1U);
        EXPECT_TRUE(system.opened[0].starts_with(
            "mailto:help@example.org?subject=Brantle%20report%202.1%20(214)&body=Brantle%20report%0A"));
        delete sheet;
    }
    {
        // Cleared first, so an empty clipboard after Escape shows that cancelling copies nothing.
        QGuiApplication::clipboard()->clear();
        auto *sheet = new DiagnosticsSheet(*made.context, report, &host);
        sheet->open();
        // Escape rejects; the opened count stays at one, so no mail opens.
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        EXPECT_EQ(system.opened.size(), 1U);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        delete sheet;
    }
    {
        // without a support address the mail still opens, to nobody yet
        const Context bare(nlohmann::json::object());
        auto *sheet = new DiagnosticsSheet(*bare.context, report, &host);
        sheet->open();
        // The mail button stays visible without a support address; the mail then opens with an
        // empty recipient.
        EXPECT_TRUE(sheet->mailButton().isVisible());
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        ASSERT_EQ(system.opened.size(), 2U);
        EXPECT_TRUE(system.opened[1].starts_with("mailto:?subject=Brantle%20report%202.1%20(214)&body="));
        delete sheet;
    }
}

TEST(AboutSettingsTab, SaysVersionAndReleaseDay)
{
    EXPECT_EQ(AboutSettingsTab::versionText("2.1", "214"), QStringLiteral("Version 2.1 (214)"));
    // An empty build still gives empty parentheses.
    EXPECT_EQ(AboutSettingsTab::versionText("2.1", ""), QStringLiteral("Version 2.1 ()"));
    // A fixed locale makes the formatted release day predictable.
    Formatting::setLocale("en_US");
    EXPECT_EQ(AboutSettingsTab::releaseText(ReleaseDay::fromIso("2025-03-14")),
        QStringLiteral("Released March 14, 2025"));
    // With no release day there is no release text at all.
    EXPECT_FALSE(AboutSettingsTab::releaseText(std::nullopt));
}

TEST(AboutSettingsTab, ShowsSupportOnlyWithAnAddressAndMakesTheReportAtTheClick)
{
    SeamTestSupport::ensureApplication();
    for (const bool glass : {true, false}) {
        SCOPED_TRACE(glass);
        {
            const Context bare(nlohmann::json::object());
            FakeSystem system;
            Hosted about(system,
                glass,
                new AboutSettingsTab(*bare.context, QStringLiteral("About it."), std::nullopt, {}, false));
            about.show();
            EXPECT_FALSE(about.tab->showsSupport());
            EXPECT_TRUE(shows(*about.tab, QStringLiteral("Version 2.1 (214)")));
            EXPECT_TRUE(shows(*about.tab, qs(Copy::Settings::privacy(bare.context->product()))));
            // no address to write to: no support card or block at all, and so no way to the report sheet
            EXPECT_FALSE(button(*about.tab, qs(Copy::Diagnostics::button())));
            EXPECT_FALSE(shows(*about.tab, qs(Copy::Diagnostics::title())));
            // no card at all: the identity block is none
            EXPECT_EQ(about.tab->findChildren<SettingsCard *>().size(), 0U);
        }
        // Both a support address and a site address, so the support card and the site link appear.
        const Context made(
            nlohmann::json{{"GXSupportEmail", "help@example.org"}, {"GXSiteURL", "https://example.org/brantle"}});
        FakeSystem system;
        int asked = 0;
        Hosted about(system,
            glass,
            new AboutSettingsTab(
                *made.context,
                QStringLiteral("About it."),
                QStringLiteral("Stays here."),
                [&asked] {
                    // Counts calls of the fields provider; asked stays at zero after showing, so
                    // fields are gathered only when the button is clicked.
                    ++asked;
                    return Diagnostics::Fields{{"Asked", std::to_string(asked)}};
                },
                false));
        about.show();
        // A given third argument replaces the privacy line, which no longer shows.
        EXPECT_TRUE(shows(*about.tab, QStringLiteral("Stays here.")));
        EXPECT_FALSE(shows(*about.tab, qs(Copy::Settings::privacy(made.context->product()))));
        EXPECT_EQ(asked, 0);
        QAbstractButton *send = button(*about.tab, qs(Copy::Diagnostics::button()));
        ASSERT_TRUE(send);
        QTest::mouseClick(send, Qt::LeftButton);
        ASSERT_TRUE(about.tab->report());
        EXPECT_TRUE(about.tab->report()->startsWith(QStringLiteral("Brantle report\nVersion: 2.1 (214)\n")));
        // The host's field lands in the report as its own line, with the count traced to 1 by the
        // single click.
        EXPECT_TRUE(about.tab->report()->contains(QStringLiteral("\nAsked: 1\n")));
        ASSERT_TRUE(about.tab->sheet());
        // The sheet shows exactly the report kept by the tab.
        EXPECT_EQ(about.tab->sheet()->text(), *about.tab->report());
        // Rejecting the sheet clears the tab's stored report.
        about.tab->sheet()->reject();
        EXPECT_FALSE(about.tab->report());

        // the links open through the desktop
        QAbstractButton *site = button(*about.tab, qs(Copy::Settings::siteLink(made.context->product())));
        ASSERT_TRUE(site);
        QTest::mouseClick(site, Qt::LeftButton);
        // The site link opens through the fake calls, and nothing else was opened before it.
        EXPECT_EQ(system.opened, std::vector<std::string>{"https://example.org/brantle"});
    }
}

TEST(AboutSettingsTab, LinksKeepTheArrowAndLookTheSameUnderThePointer)
{
    SeamTestSupport::ensureApplication();
    const Context made(nlohmann::json{{"GXSiteURL", "https://example.org/brantle"}});
    FakeSystem system;
    Hosted about(system,
        true,
        new AboutSettingsTab(*made.context, QStringLiteral("About it."), std::nullopt, {}, false));
    about.show();
    QAbstractButton *site = button(*about.tab, qs(Copy::Settings::siteLink(made.context->product())));
    ASSERT_TRUE(site);
    // No cursor is set on the button, so the platform's default pointer applies.
    EXPECT_FALSE(site->testAttribute(Qt::WA_SetCursor)) << "the desktop's own pointer";
    // Grabbed without hover; the attribute below fakes the pointer being over the button, and the
    // second grab must match pixel for pixel.
    const QImage away = site->grab().toImage();
    site->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(site->grab().toImage(), away) << "no underline under the pointer";
    // Reset so the attribute does not stay on the widget after the comparison.
    site->setAttribute(Qt::WA_UnderMouse, false);
}

TEST(AboutSettingsTab, DrawsTheApplicationIconAlsoWhenItIsSetLater)
{
    SeamTestSupport::ensureApplication();
    QPixmap picture(64, 64);
    picture.fill(QColor(200, 40, 40));
    // The window icon is application wide, so it is restored at the end to keep it from leaking
    // into later tests.
    const QIcon before = QApplication::windowIcon();
    struct Case {
        const char *label;
        bool glass;
        bool setLater; ///< the application sets its icon only after the tab was made
        int size;
    };
    // Glass draws the icon at 88 pixels square, plain at 96.
    const std::vector<Case> cases{
        {"glass", true, false, 88},
        {"plain", false, false, 96},
        {"glass, icon set later", true, true, 88},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A case that sets the icon later starts with an empty icon, so the tab first sees none.
        QApplication::setWindowIcon(c.setLater ? QIcon() : QIcon(picture));
        const Context bare(nlohmann::json::object());
        FakeSystem system;
        Hosted about(system,
            c.glass,
            new AboutSettingsTab(*bare.context, QStringLiteral("About it."), std::nullopt, {}, false));
        about.show();
        if (c.setLater) {
            // Set after the tab is shown, so the tab has to pick up the change to draw the
            // picture.
            QApplication::setWindowIcon(QIcon(picture));
        }
        QWidget *icon = nullptr;
        // Several widgets may carry this object name; the loop keeps the last one visible within
        // the tab.
        for (QWidget *drawn : about.tab->findChildren<QWidget *>(QStringLiteral("app icon"))) {
            icon = drawn->isVisibleTo(about.tab) ? drawn : icon;
        }
        ASSERT_TRUE(icon);
        EXPECT_EQ(about.tab->glass(), c.glass);
        EXPECT_EQ(icon->size(), QSize(c.size, c.size));
        const QImage drawn = icon->grab().toImage();
        // the middle of the icon shows the picture, not the tab behind it
        const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        EXPECT_EQ(middle.rgb(), QColor(200, 40, 40).rgb());
    }
    QApplication::setWindowIcon(before);
}

TEST(AboutSettingsTab, ListsTheOtherAppsOfEachLoadAndOpensOnlyWebAddresses)
{
    SeamTestSupport::ensureApplication();
    {
        // Only the all-apps address, with no catalog address: the loader is never called and the
        // heading never shows.
        const Context made(nlohmann::json{{"GXVaribinURL", "https://example.org/all"}});
        FakeSystem system;
        Hosted about(system,
            true,
            new AboutSettingsTab(*made.context, QStringLiteral("About it."), std::nullopt, {}, false));
        int loads = 0;
        // Replaces the real loader with one that only counts calls.
        about.tab->setCatalogLoader([&loads](auto, auto, auto) {
            ++loads;
        });
        about.show();
        EXPECT_EQ(loads, 0);
        EXPECT_FALSE(shows(*about.tab, SectionLabel::shown(qs(Copy::Settings::otherApps(made.context->product())))));
    }
    const Context made(nlohmann::json{{"GXVaribinURL", "https://example.org/all"},
        {"GXQuibAppsURL", "https://example.org/apps.json"}});
    FakeSystem system;
    Hosted about(system,
        true,
        new AboutSettingsTab(*made.context, QStringLiteral("About it."), std::nullopt, {}, true));
    // The first load answers two apps, the second answers none.
    std::vector<std::vector<QuibCatalog::App>> answers{
        {app("a.one", "Lumen", "https://example.org/lumen"), app("a.two", "Tally", "file:///etc/passwd")},
        {},
    };
    std::vector<std::pair<std::optional<std::string>, std::string>> asked;
    // Records the address and the excluded identifier, then answers at once with the answer
    // matching the load count; at() throws if there are more loads than answers.
    about.tab->setCatalogLoader([&](std::optional<Url> from, std::string excluding, auto done) {
        asked.emplace_back(from ? std::optional(from->absoluteString()) : std::nullopt, excluding);
        done(answers.at(asked.size() - 1));
    });
    const QString heading = SectionLabel::shown(qs(Copy::Settings::otherApps(made.context->product())));
    about.show();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].first, "https://example.org/apps.json");
    // The product's own identifier is excluded from its list of other apps.
    EXPECT_EQ(asked[0].second, "com.gantrix.Brantle");
    // Both apps are kept, the one whose address is a file path included.
    EXPECT_EQ(about.tab->others().size(), 2U);
    EXPECT_TRUE(shows(*about.tab, heading));
    EXPECT_TRUE(shows(*about.tab, qs(Copy::Settings::getAllInQuib(made.context->product()))));
    EXPECT_TRUE(shows(*about.tab, QStringLiteral("Lumen")));

    std::vector<QAbstractButton *> downloads;
    for (QAbstractButton *b : about.tab->findChildren<QAbstractButton *>()) {
        if (b->text() == qs(Copy::Settings::download()) && b->isVisibleTo(about.tab)) {
            downloads.push_back(b);
        }
    }
    // Three download buttons: one for the get-all offer and one for each app.
    ASSERT_EQ(downloads.size(), 3U);
    for (QAbstractButton *b : downloads) {
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // a catalog row that is not a web address opens nothing
    EXPECT_EQ(system.opened, (std::vector<std::string>{"https://example.org/all", "https://example.org/lumen"}));

    // each appearance loads again; an empty answer empties the card, the offer row too
    about.hide();
    // The new appearance triggers a second load, which answers empty.
    about.show();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_TRUE(about.tab->others().empty());
    // Flushes pending deferred deletions, so rows the tab dropped with deleteLater are really gone
    // before the label checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shows(*about.tab, heading));
    EXPECT_FALSE(shows(*about.tab, qs(Copy::Settings::getAllInQuib(made.context->product()))));
}
