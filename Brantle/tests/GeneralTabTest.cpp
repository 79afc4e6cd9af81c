// The general tab on the real model: its switches, the login item, the stop-using sheet.
#include "Brantle/settings/GeneralTab.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QTest>

#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/settings/StopUsingSheet.h"
#include "Brantle/tests/SettingsTestSupport.h"
#include "BrantleCore/WidgetFile.h"
#include "BrantleCore/WidgetState.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/settings/GeneralSettingsTab.h"
#include "GantrixUI/settings/MenuBarIconCard.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/HeldKeys.h"
#include "testsupport/NativeKeys.h"

using namespace brantle;
using brantle::settingstest::SettingsDesktop;

TEST(GeneralTab, EachSwitchShowsAndWritesOnlyItsOwnField)
{
    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    GeneralTab tab(m, nullptr);
    struct Case {
        const char *label;
        gantrix::SettingsSwitch &toggle;
        bool BrantleSettings::*field;
    };
    const std::vector<Case> cases{
        {"pause", tab.pauseSwitch(), &BrantleSettings::paused},
        {"tracking", tab.cleanSwitch(), &BrantleSettings::cleanTracking},
        {"history", tab.historySwitch(), &BrantleSettings::keepHistory},
        {"lost default", tab.noticeSwitch(), &BrantleSettings::noticeLostDefault},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const BrantleSettings before = m.settings();
        EXPECT_EQ(c.toggle.isOn(), before.*c.field);
        c.toggle.toggle().click();
        BrantleSettings expected = before;
        expected.*c.field = !(before.*c.field);
        EXPECT_EQ(m.settings(), expected);
        EXPECT_EQ(c.toggle.isOn(), expected.*c.field);
        // and a change made elsewhere (the tray panel, the widget) shows at once
        m.editSettings([&c](BrantleSettings &settings) {
            settings.*c.field = !(settings.*c.field);
        });
        EXPECT_EQ(c.toggle.isOn(), before.*c.field);
    }
    // the stored record follows once the save ran
    tab.pauseSwitch().toggle().click();
    m.performPendingSave();
    EXPECT_NE(test::ModelFixture::readFile(desktop.fx.settingsFile()).find("\"paused\":true"), std::string::npos);

    tab.iconCard().toggle()->click();
    EXPECT_FALSE(m.settings().showIcon);
    m.editSettings([](BrantleSettings &settings) {
        settings.showIcon = true;
    });
    EXPECT_TRUE(tab.iconCard().isOn());
}

// Settings opens with every switch drawn at its value in its first frame: none slides on after the window appeared
// (motion running as on a desktop).
TEST(GeneralTab, SwitchesShowTheirValuesInTheFirstFrame)
{
    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    m.editSettings([](BrantleSettings &settings) {
        settings.paused = false;
        settings.cleanTracking = false;
        settings.keepHistory = true;
        settings.noticeLostDefault = true;
    });
    gantrix::Motion::setStillOverride(false);
    GeneralTab tab(m, nullptr);
    tab.resize(tab.sizeHint());
    tab.show();
    const QImage first = tab.grab().toImage();
    for (gantrix::SettingsSwitch *row :
        {&tab.pauseSwitch(), &tab.cleanSwitch(), &tab.historySwitch(), &tab.noticeSwitch()}) {
        gantrix::GlowSwitch &toggle = row->toggle();
        SCOPED_TRACE(toggle.text().toStdString());
        const double at = row->isOn() ? 1 : 0;
        EXPECT_DOUBLE_EQ(toggle.travel(), at);
        const QRectF track = toggle.trackRect();
        const QPoint knob = toggle.mapTo(&tab,
            QPointF(track.left() + gantrix::GlowSwitch::knobX(at) + 8.5, track.center().y()).toPoint());
        EXPECT_EQ(first.pixelColor(knob), QColor(Qt::white)) << "the knob is drawn at its end";
    }
    EXPECT_TRUE(tab.historySwitch().isOn());
    EXPECT_TRUE(tab.noticeSwitch().isOn());
    gantrix::Motion::setStillOverride(std::nullopt);
}

TEST(GeneralTab, ShowingItReadsTheHandlersAndTheLoginItemThroughTheModelsCalls)
{
    SettingsDesktop desktop;
    BrantleModel &m = desktop.model();
    GeneralTab tab(m, nullptr);
    desktop.calls->loginStatus = gantrix::LoginItem::Status::on;
    desktop.handle(SettingsDesktop::self, {"http", "https"});
    // before it is shown the tab has read nothing
    EXPECT_FALSE(tab.kitTab().loginSwitch());
    EXPECT_FALSE(tab.defaultCard().face().isDefault);
    tab.show();
    EXPECT_TRUE(m.status().isBrantle());
    EXPECT_TRUE(tab.defaultCard().face().isDefault);
    EXPECT_TRUE(tab.kitTab().loginSwitch());

    // off removes the entry through the model's calls; the switch shows what the desktop holds afterwards
    desktop.calls->loginStatus = gantrix::LoginItem::Status::off;
    tab.kitTab().setLoginSwitch(false);
    EXPECT_EQ(desktop.calls->setLogin, std::vector<bool>{false});
    EXPECT_FALSE(tab.kitTab().loginSwitch());
    EXPECT_FALSE(tab.kitTab().loginError());
    // without an updater there is nothing to check
    EXPECT_FALSE(tab.kitTab().checkButton()->isEnabled());
}

TEST(GeneralTab, StopUsingListsWhatGoesBackThenGivesItBackAndQuits)
{
    SettingsDesktop desktop;
    desktop.handle(SettingsDesktop::self, {"http", "https", "mailto"});
    BrantleModel &m = desktop.model();
    m.editSettings([](BrantleSettings &settings) {
        settings.previousHandlers["web"] = "org.mozilla.firefox";
        settings.previousHandlers["mail"] = "org.example.Post";
    });
    m.role().refreshDefaultStatus();
    desktop.calls->loginStatus = gantrix::LoginItem::Status::on;
    GeneralTab tab(m, nullptr);
    tab.show();
    ASSERT_TRUE(tab.kitTab().loginSwitch());

    // Escape closes the sheet and gives nothing back
    tab.stopButton().click();
    ASSERT_NE(tab.stopSheet(), nullptr);
    EXPECT_EQ(tab.stopSheet()->heading(), QStringLiteral("Stop using Brantle?"));
    EXPECT_EQ(tab.stopSheet()->lines(),
        (std::vector<std::string>{"Web links go back to Firefox.", "Email links go back to Post."}));
    QTest::keyClick(tab.stopSheet(), Qt::Key_Escape);
    SettingsDesktop::settle();
    EXPECT_EQ(tab.stopSheet(), nullptr);
    EXPECT_TRUE(desktop.calls->setHandler.empty());
    EXPECT_EQ(desktop.calls->quits, 0);

    // Return stops: mail first, web last, then the login item; every kind went back, so the sheet closes and the
    // program quits at once
    tab.stopButton().click();
    ASSERT_NE(tab.stopSheet(), nullptr);
    QTest::keyClick(tab.stopSheet(), Qt::Key_Return);
    SettingsDesktop::settle();
    EXPECT_EQ(tab.stopSheet(), nullptr);
    EXPECT_EQ(desktop.calls->quits, 1);
    // (a part of the desktop file's path, scheme)
    const std::vector<std::pair<std::string, std::string>> expected{{"org.example.Post", "mailto"},
        {"firefox", "http"},
        {"firefox", "https"}};
    ASSERT_EQ(desktop.calls->setHandler.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(desktop.calls->setHandler[i].first.find(expected[i].first), std::string::npos);
        EXPECT_EQ(desktop.calls->setHandler[i].second, expected[i].second);
    }
    EXPECT_EQ(desktop.calls->setLogin, std::vector<bool>{false});
    // the tab shows the login item as it is now, and the widget no longer says "On" (also once the changes of the
    // give-backs have been seen, while the program goes)
    EXPECT_FALSE(tab.kitTab().loginSwitch());
    m.widget().refreshWidget();
    const std::string widget =
        test::ModelFixture::readFile(*m.context().folders().shared / WidgetFile::name(m.scheme()));
    ASSERT_FALSE(widget.empty());
    EXPECT_EQ(WidgetState::fromJson(nlohmann::json::parse(widget)), (WidgetState{true, false, "Firefox", 1, ""}));
    // the rules stay
    EXPECT_EQ(m.settings().rules, BrantleSettings{}.rules);
}

TEST(GeneralTab, AHeldReturnOpensTheStopUsingSheetAndLeavesItAsking)
{
    // the press opens the sheet; the Return, still held, repeats into it (X11 flags a repeat only when its release
    // and press reach one window at once), or was down already when the sheet showed
    enum class Held {
        flagged,
        unflagged,
        beforeTheSheet,
    };
    for (const Held held : {Held::flagged, Held::unflagged, Held::beforeTheSheet}) {
        SCOPED_TRACE(static_cast<int>(held));
        SettingsDesktop desktop;
        desktop.handle(SettingsDesktop::self, {"http", "https"});
        BrantleModel &m = desktop.model();
        m.role().refreshDefaultStatus();
        GeneralTab tab(m, nullptr);
        testsupport::showWithKeys(tab, &tab.stopButton());
        const testsupport::NativeKey returnKey;
        if (held == Held::beforeTheSheet) {
            // it went down in another program, and the server still has it down as the sheet shows
            platform::HeldKeys::overrideKeysDown(std::vector<std::uint32_t>{returnKey.scan});
            tab.stopButton().click();
            platform::HeldKeys::overrideKeysDown(std::nullopt);
            ASSERT_NE(tab.stopSheet(), nullptr);
            for (int i = 0; i < 3; ++i) {
                testsupport::sendNativeKey(returnKey, true);
            }
            testsupport::sendNativeKey(returnKey, false);
        } else {
            testsupport::holdKey(returnKey,
                3,
                held == Held::flagged ? testsupport::Repeats::flagged : testsupport::Repeats::pairs);
        }
        SettingsDesktop::settle();
        ASSERT_NE(tab.stopSheet(), nullptr);
        EXPECT_EQ(tab.stopSheet()->heading(), QStringLiteral("Stop using Brantle?"));
        EXPECT_TRUE(desktop.calls->setHandler.empty());
        EXPECT_EQ(desktop.calls->quits, 0);

        // a Return pressed anew is the answer
        testsupport::tapNativeKey(returnKey);
        SettingsDesktop::settle();
        EXPECT_EQ(desktop.calls->quits, 1);
    }
}

TEST(StopUsingSheet, NamesWhereEachKindGoesBack)
{
    struct Case {
        const char *label;
        std::vector<const char *> held;
        std::optional<std::string> previousWeb;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"nothing held", {}, std::nullopt, {}},
        {"web by either scheme", {"https"}, "org.mozilla.firefox", {"Web links go back to Firefox."}},
        {"a deleted previous browser: the first other browser",
            {"http", "https"},
            "org.example.Gone",
            {"Web links go back to Chromium."}},
        {"a kind no other app opens is left to the system",
            {"mailto", "ssh"},
            std::nullopt,
            {"Email links go back to Mail.", "ssh: links are left to the system's own choice."}},
        {"web, then the others in order",
            {"tel", "http", "mailto"},
            std::nullopt,
            {"Web links go back to Chromium.", "Email links go back to Mail.", "Phone numbers go back to Phone."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SettingsDesktop desktop;
        for (const char *scheme : c.held) {
            desktop.handle(SettingsDesktop::self, {scheme});
        }
        BrantleModel &m = desktop.model();
        if (c.previousWeb) {
            m.editSettings([&c](BrantleSettings &settings) {
                settings.previousHandlers["web"] = *c.previousWeb;
            });
        }
        m.role().refreshDefaultStatus();
        StopUsingSheet sheet(m);
        EXPECT_EQ(sheet.lines(), c.lines);
    }
}

TEST(StopUsingSheet, OnlyAKindThatStayedKeepsTheSheetOpenAndClosingItThenQuits)
{
    enum class Close {
        button,
        escape,
        window
    };
    struct Case {
        const char *label;
        bool refused;
        Close close; ///< how the results are closed, when they show
    };
    const std::vector<Case> cases{
        {"every kind went back: no results, the program goes", false, Close::button},
        {"its button after refused hand-backs", true, Close::button},
        {"Escape after refused hand-backs", true, Close::escape},
        {"the window's close after refused hand-backs", true, Close::window},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SettingsDesktop desktop;
        desktop.handle(SettingsDesktop::self, {"http", "https", "mailto"});
        BrantleModel &m = desktop.model();
        m.role().refreshDefaultStatus();
        if (c.refused) {
            desktop.calls->refuseWith = "{scheme} is pinned";
        }
        GeneralTab tab(m, nullptr);
        tab.show();
        tab.stopButton().click();
        ASSERT_NE(tab.stopSheet(), nullptr);
        QTest::keyClick(tab.stopSheet(), Qt::Key_Return);
        SettingsDesktop::settle();
        if (!c.refused) {
            EXPECT_EQ(tab.stopSheet(), nullptr);
            EXPECT_EQ(desktop.calls->quits, 1);
            continue;
        }
        ASSERT_NE(tab.stopSheet(), nullptr);
        ASSERT_TRUE(tab.stopSheet()->finished());
        // the question is answered: some links stayed and the program runs on; the lines say which, with each
        // scheme's reason
        EXPECT_EQ(tab.stopSheet()->heading(), QStringLiteral("Some links stay with Brantle"));
        EXPECT_EQ(tab.stopSheet()->line(),
            QStringLiteral("Brantle still runs and no longer opens at login. Your rules are kept."));
        ASSERT_EQ(tab.stopSheet()->lines().size(), 2U);
        const std::string web = tab.stopSheet()->lines().back();
        EXPECT_NE(web.find("http is pinned"), std::string::npos) << web;
        EXPECT_NE(web.find("https is pinned"), std::string::npos) << web;
        EXPECT_EQ(desktop.calls->quits, 0);
        switch (c.close) {
        case Close::button:
            QTest::keyClick(tab.stopSheet(), Qt::Key_Return);
            break;
        case Close::escape:
            QTest::keyClick(tab.stopSheet(), Qt::Key_Escape);
            break;
        case Close::window:
            tab.stopSheet()->close();
            break;
        }
        SettingsDesktop::settle();
        EXPECT_EQ(desktop.calls->quits, 1);
    }
}
