// The other links tab on a fake desktop: who opens each kind, taking a kind over and giving it back.
#include "Brantle/settings/OtherLinksTab.h"

#include <gtest/gtest.h>

#include <QLayout>

#include "Brantle/settings/FallbackPicker.h"
#include "Brantle/tests/SettingsTestSupport.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"

using namespace brantle;
using brantle::settingstest::SettingsDesktop;

namespace
{

// Builds OtherLinksTab on a fake SettingsDesktop and checks each link kind's row: who opens the
// kind, the row's button and its accessible name, and whether a fallback picker shows. The
// desktop's handle() sets which app holds which schemes, and the model's previousHandlers keeps
// the app a kind is given back to. Clicking a row's button takes the kind over or gives it back;
// each change is followed by SettingsDesktop::settle() before the check. rowOf finds a row by its
// kind and throws when there is none, so a missing kind fails its test at once.
KindRow &rowOf(const OtherLinksTab &tab, const char *kind)
{
    for (KindRow *row : tab.rows()) {
        if (row->kind() == LinkKind(kind)) {
            return *row;
        }
    }
    throw std::runtime_error(std::string("no row for ") + kind);
}

} // namespace

TEST(OtherLinksTab, ListsEveryKindButWebAndSaysWhoOpensIt)
{
    SettingsDesktop desktop;
    // Brantle holds mailto, the Phone app holds tel, and no app is set up for vnc, which gives the
    // three detail texts checked below.
    desktop.handle(SettingsDesktop::self, {"mailto"});
    desktop.handle("org.example.Phone.desktop", {"tel"});
    BrantleModel &m = desktop.model();
    m.editSettings([](BrantleSettings &settings) {
        // A stored previous handler for mail is what names Post on the give-back button.
        settings.previousHandlers["mail"] = "org.example.Post";
    });
    OtherLinksTab tab(m);
    std::vector<std::string> kinds;
    for (const KindRow *row : tab.rows()) {
        kinds.push_back(row->kind().rawValue);
    }
    // Web is not listed, and the rows keep this fixed order.
    EXPECT_EQ(kinds, (std::vector<std::string>{"mail", "tel", "ssh", "sftp", "ftp", "vnc", "webcal", "magnet"}));

    struct Case {
        const char *kind;
        bool held;
        std::string detail;
        std::string button;
        std::string accessible;
        bool fallback;
    };
    const std::vector<Case> cases{
        {"mail", true, "Opened by Brantle", "Give Back to Post", "Give Email links back to Post", true},
        {"tel", false, "Opened by Phone", "Use Brantle", "Use Brantle for Phone numbers", false},
        {"vnc", false, "Opened by no app", "Use Brantle", "Use Brantle for vnc: links", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const KindRow &row = rowOf(tab, c.kind);
        EXPECT_EQ(row.state().held, c.held);
        EXPECT_EQ(row.row().rowTitle().detail().value_or(QString()).toStdString(), c.detail);
        EXPECT_EQ(row.button().text().toStdString(), c.button);
        EXPECT_EQ(row.button().accessibleName().toStdString(), c.accessible);
        // Only a kind Brantle holds gets a fallback picker, set in by 16 points.
        ASSERT_EQ(row.fallback() != nullptr, c.fallback);
        if (c.fallback) {
            EXPECT_EQ(row.fallback()->kind(), LinkKind(c.kind));
            EXPECT_EQ(row.fallback()->parentWidget()->layout()->contentsMargins().left(), 16);
        }
    }
    // the files row explains and offers nothing
    EXPECT_EQ(tab.filesRow().trailing(), nullptr);
    EXPECT_EQ(tab.filesRow().rowTitle().title().value_or(QString()).toStdString(), "Files");
}

TEST(OtherLinksTab, TakingOverAndGivingBackShowAtOnce)
{
    SettingsDesktop desktop;
    desktop.handle("org.example.Phone.desktop", {"tel"});
    BrantleModel &m = desktop.model();
    OtherLinksTab tab(m);
    KindRow &tel = rowOf(tab, "tel");

    tel.button().click();
    SettingsDesktop::settle();
    // The take-over stores the app that held tel before, under its id without the .desktop suffix,
    // and then asks the desktop to make Brantle the handler.
    EXPECT_EQ(m.settings().previousHandlers.at("tel"), "org.example.Phone");
    EXPECT_EQ(desktop.calls->setHandler.back().second, "tel");
    EXPECT_TRUE(tel.state().held);
    EXPECT_EQ(tel.button().text().toStdString(), "Give Back to Phone");
    ASSERT_NE(tel.fallback(), nullptr);

    // taking a kind already held keeps the stored previous handler
    m.role().takeOver(LinkKind("tel"));
    // Settling after the second take-over lets any change to the stored handler show before it is
    // checked.
    SettingsDesktop::settle();
    EXPECT_EQ(m.settings().previousHandlers.at("tel"), "org.example.Phone");

    tel.button().click();
    SettingsDesktop::settle();
    EXPECT_FALSE(tel.state().held);
    EXPECT_EQ(tel.row().rowTitle().detail().value_or(QString()).toStdString(), "Opened by Phone");
    // Giving back removes the fallback picker along with the hold.
    EXPECT_EQ(tel.fallback(), nullptr);

    // a change made by another program shows with the next change the model announces
    desktop.handle(SettingsDesktop::self, {"ssh"});
    // The desktop changed on its own, outside the tab; the row updates only when the model
    // announces a change.
    m.sendChangeNotice();
    SettingsDesktop::settle();
    EXPECT_TRUE(rowOf(tab, "ssh").state().held);
}

TEST(OtherLinksTab, AGiveBackWithNowhereToGoKeepsTheKind)
{
    SettingsDesktop desktop;
    desktop.handle(SettingsDesktop::self, {"ssh"});
    BrantleModel &m = desktop.model();
    OtherLinksTab tab(m);
    KindRow &ssh = rowOf(tab, "ssh");
    ASSERT_TRUE(ssh.state().held);
    // With no stored previous handler, the button names no app.
    EXPECT_EQ(ssh.button().text().toStdString(), "Give Back to the app it had before");
    ssh.button().click();
    SettingsDesktop::settle();
    EXPECT_TRUE(ssh.state().held);
    EXPECT_EQ(ssh.row().rowTitle().detail().value_or(QString()).toStdString(), "Opened by Brantle");
    // The click makes no handler call on the desktop, so the kind stays with Brantle.
    EXPECT_TRUE(desktop.calls->setHandler.empty());
    // nothing is taken out of the desktop's choices either
    EXPECT_TRUE(desktop.fx.registry.forgetCalls.empty());
}
