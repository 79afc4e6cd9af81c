// The sheets of a real instance's Settings under sway, closed by a key, by the compositor, or with Settings closed
// under them: each goes (with Settings, too), and the program runs on. The instance hears every frame answered late
// (testsupport/wayland/FrameAnswerHold.cpp), so a dialog whose surface goes with a frame still out meets that frame's
// answer nearly every time.
#include <string>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "Brantle/tests/wayland/WaylandInstance.h"
#include "BrantleCore/BrantleSettings.h"

using namespace brantle;

namespace
{

// rounds of each way a dialog goes: with the hold, one that meets a frame's answer does so within a few
constexpr int rounds = 4;

const std::string settingsTitle = "Settings";
const std::string stopUsing = "Stop Using";
// the rule editor bears the tab's header
const std::string ruleEditor = "Rules";

/// How a dialog goes once it has the keys.
enum class Way {
    escape,
    compositor,
    settingsClosed
};

const char *nameOf(Way way)
{
    switch (way) {
    case Way::escape:
        return "Escape";
    case Way::compositor:
        return "the compositor's close";
    case Way::settingsClosed:
        return "Settings closed under it";
    }
    return "";
}

class DialogClosesSway : public testsupport::FramesHeld<testsupport::WaylandInstanceTest>
{
protected:
    void SetUp() override
    {
        FramesHeld::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);
        ASSERT_TRUE(startInstance(deadline));
    }

    /// Opens Settings, on the tab it showed last; true once it has the keys.
    bool settingsFocused()
    {
        return brantle({QStringLiteral("brantle://settings")}).first == 0 && waitForFocused(settingsTitle);
    }

    /// Closes the dialog titled `title` the way `way` says, and checks what is left: true when the program runs on.
    bool close(const std::string &title, Way way)
    {
        switch (way) {
        case Way::escape:
            keys({QStringLiteral("Escape")});
            break;
        case Way::compositor:
            EXPECT_EQ(kill(title), 0);
            break;
        case Way::settingsClosed:
            EXPECT_EQ(kill(settingsTitle), 0);
            EXPECT_TRUE(waitForGone(settingsTitle)) << "Settings stayed";
            break;
        }
        EXPECT_TRUE(waitForGone(title)) << "the dialog stayed";
        if (way != Way::settingsClosed) {
            EXPECT_TRUE(waitForFocused(settingsTitle)) << "Settings did not get the keys back";
        }
        // a round trip through the instance: whatever the close set off has run
        EXPECT_EQ(brantle({QStringLiteral("browsers")}).first, 0);
        return m_instance.state() == QProcess::Running;
    }

    int kill(const std::string &title) const
    {
        return run(QStringLiteral("swaymsg"),
            {QString::fromStdString("[title=\"^" + title + "$\"]"), QStringLiteral("kill")})
            .first;
    }
};

} // namespace

TEST_F(DialogClosesSway, StopUsingGoesEachWayAndTheProgramRuns)
{
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::escape, Way::compositor, Way::settingsClosed}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            ASSERT_TRUE(settingsFocused());
            // from the tab bar nine Tabs reach "Stop Using…"
            keys(QStringList(9, QStringLiteral("Tab")) << QStringLiteral("Return"));
            ASSERT_TRUE(waitForFocused(stopUsing)) << "the sheet did not open";
            ASSERT_TRUE(close(stopUsing, way)) << "the program ended";
            if (way != Way::settingsClosed) {
                ASSERT_EQ(kill(settingsTitle), 0);
                ASSERT_TRUE(waitForGone(settingsTitle));
            }
        }
    }
}

TEST_F(DialogClosesSway, TheRuleEditorGoesEachWayAndTheProgramRuns)
{
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::escape, Way::compositor, Way::settingsClosed}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            ASSERT_TRUE(settingsFocused());
            // Ctrl+Page Down twice: Rules, where Settings opens again after; from its chip to the link tester,
            // then Ctrl+N: a new rule
            if (round == 1 && way == Way::escape) {
                keys({QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+Next")}, 250);
            }
            keys({QStringLiteral("Tab"), QStringLiteral("ctrl+n")}, 250);
            ASSERT_TRUE(waitForFocused(ruleEditor)) << "the editor did not open";
            ASSERT_TRUE(close(ruleEditor, way)) << "the program ended";
            if (way != Way::settingsClosed) {
                ASSERT_EQ(kill(settingsTitle), 0);
                ASSERT_TRUE(waitForGone(settingsTitle));
            }
        }
    }
}
