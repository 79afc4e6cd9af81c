// The picker and the tray panel of a real instance closed the moment they take the keys, while they still draw their
// entrance, under sway and mutter: each gives its window back as it goes, and a window that went while a frame of
// it was answered on the toolkit's frame thread ended the program. The instance hears every frame answered late
// (testsupport/wayland/FrameAnswerHold.cpp), so a close meets such an answer nearly every time.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QPoint>
#include <QProcess>

#include "Brantle/tests/wayland/CompositorInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "Brantle/tests/x11/TrayWatcher.h"
#include "BrantleCore/BrantleSettings.h"
#include "testsupport/MutterSession.h"

using namespace brantle;
using testsupport::waitUntil;

namespace
{

const std::string picker = "Brantle Picker";
// the tray panel bears the product's name
const std::string trayPanel = "Brantle";

// rounds of each way a panel goes: with the hold, one that meets a frame's answer does so within a few
constexpr int rounds = 8;

/// How a panel goes once it has the keys.
enum class Way {
    compositor,
    escape,
    choice
};

const char *nameOf(Way way)
{
    switch (way) {
    case Way::compositor:
        return "the compositor's close";
    case Way::escape:
        return "Escape";
    case Way::choice:
        return "a choice";
    }
    return "";
}

class PickerClosesSway : public testsupport::PickerInstance<testsupport::FramesHeld<testsupport::WaylandInstanceTest>>
{
};

class PickerClosesMutter : public testsupport::PickerInstance<
                               testsupport::FramesHeld<testsupport::CompositorInstanceTest<testsupport::MutterSession>>>
{
};

/// An instance with an icon in the test's tray, under the test program's sway.
class TrayClosesSway : public testsupport::FramesHeld<testsupport::WaylandInstanceTest>
{
protected:
    void SetUp() override
    {
        FramesHeld::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QDBusConnection bus = m_bus->connection();
        ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        ASSERT_TRUE(m_watcher.serve(bus));
        BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);
        useTestName(QStringLiteral("org.gantrix.Test.TrayCloses"));
        // started as the session starts it at login: no Settings window comes up
        m_environment.insert(QStringLiteral("DESKTOP_AUTOSTART_ID"), QStringLiteral("tray-tests"));
        ASSERT_TRUE(startInstance(deadline));
        ASSERT_TRUE(waitUntil(
            [this] {
                return !m_watcher.items.isEmpty();
            },
            deadline))
            << "the instance put no icon into the tray";
    }

    testsupport::TrayWatcher m_watcher;
};

} // namespace

TEST_F(PickerClosesSway, ClosedAsItTakesTheKeysItGoesAndTheProgramRuns)
{
    int sent = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            open({"https://www.example.com/closes/" + std::to_string(sent++)});
            ASSERT_TRUE(waitForFocused(picker)) << "the picker did not take the keys";
            if (way == Way::compositor) {
                ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("kill")}).first, 0);
            } else {
                keys({way == Way::escape ? QStringLiteral("Escape") : QStringLiteral("1")});
            }
            ASSERT_TRUE(waitForGone(picker)) << "the picker did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}

TEST_F(PickerClosesMutter, ClosedAsItTakesTheKeysItGoesAndTheProgramRuns)
{
    // mutter lets no client read its windows: a window of another program says where the keys are
    const std::unique_ptr<testsupport::ActivationClient> witness = focusedClient(QStringLiteral("Witness"));
    const auto saidTimes = [&](const std::string &line, std::ptrdiff_t times) {
        return waitUntil(
            [&] {
                return witness->count(line) >= times;
            },
            deadline);
    };
    // evdev codes: Alt+F4 (GNOME's close key), Escape, 1
    const std::function<std::vector<std::vector<unsigned>>(Way)> strokes = [](Way way) {
        switch (way) {
        case Way::compositor:
            return std::vector<std::vector<unsigned>>{{56, 62}};
        case Way::escape:
            return std::vector<std::vector<unsigned>>{{1}};
        case Way::choice:
            break;
        }
        return std::vector<std::vector<unsigned>>{{2}};
    };
    int sent = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            open({"https://www.example.com/closes/" + std::to_string(sent++)});
            ASSERT_TRUE(saidTimes("focus out", sent)) << "the picker did not take the keys";
            ASSERT_TRUE(s_compositor->keys(strokes(way)));
            ASSERT_TRUE(saidTimes("focus in", sent + 1)) << "the picker did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}

TEST_F(TrayClosesSway, ClosedAsItTakesTheKeysItGoesAndTheProgramRuns)
{
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            ASSERT_TRUE(m_watcher.click(m_bus->connection(), QPoint(400, 300)));
            ASSERT_TRUE(waitForFocused(trayPanel)) << "the panel did not take the keys";
            if (way == Way::compositor) {
                ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("kill")}).first, 0);
            } else if (way == Way::escape) {
                keys({QStringLiteral("Escape")});
            } else {
                // a second click on the icon closes it, as a tray's toggle
                ASSERT_TRUE(m_watcher.click(m_bus->connection(), QPoint(400, 300)));
            }
            ASSERT_TRUE(waitForGone(trayPanel)) << "the panel did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}
