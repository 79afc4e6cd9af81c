// The picker and the tray panel of a real instance closed the moment they take the keys, while they still draw their
// entrance, under sway, mutter and KWin: each gives its window back as it goes, and a window that went while a frame of
// it was answered on the toolkit's frame thread ended the program. The instance hears every frame answered late
// (testsupport/wayland/FrameAnswerHold.cpp), so a close meets such an answer nearly every time.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "Brantle/tests/wayland/CompositorInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "Brantle/tests/x11/TrayWatcher.h"
#include "BrantleCore/BrantleSettings.h"
#include "testsupport/KWinSession.h"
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

/// The keys that close a panel under mutter in `way`, as evdev codes: Alt+F4 (GNOME's close key: mutter asks the
/// focused window to close), Escape, or 1 (the picker's first choice).
std::vector<std::vector<unsigned>> mutterStrokes(Way way)
{
    switch (way) {
    case Way::compositor:
        return {{56, 62}};
    case Way::escape:
        return {{1}};
    case Way::choice:
        break;
    }
    return {{2}};
}

class PickerClosesSway : public testsupport::PickerInstance<testsupport::FramesHeld<testsupport::WaylandInstanceTest>>
{
};

class PickerClosesMutter : public testsupport::PickerInstance<
                               testsupport::FramesHeld<testsupport::CompositorInstanceTest<testsupport::MutterSession>>>
{
};

/// An instance with an icon in the test's tray, under the compositor of `Base` (a live-instance fixture).
template<class Base>
class TrayCloses : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) {
            return;
        }
        QDBusConnection bus = this->m_bus->connection();
        ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        ASSERT_TRUE(m_watcher.serve(bus));
        BrantleSettings settings;
        settings.onboarded = true;
        this->writeSettings(settings);
        this->useTestName(QStringLiteral("org.gantrix.Test.TrayCloses"));
        // started as the session starts it at login: no Settings window comes up
        this->m_environment.insert(QStringLiteral("DESKTOP_AUTOSTART_ID"), QStringLiteral("tray-tests"));
        ASSERT_TRUE(this->startInstance(Base::deadline));
        ASSERT_TRUE(waitUntil(
            [this] {
                return !m_watcher.items.isEmpty();
            },
            Base::deadline))
            << "the instance put no icon into the tray";
    }

    /// Clicks the tray's icon, as the tray sends it.
    bool clickIcon() const { return m_watcher.click(this->m_bus->connection(), QPoint(400, 300)); }

    testsupport::TrayWatcher m_watcher;
};

using TrayClosesSway = TrayCloses<testsupport::FramesHeld<testsupport::WaylandInstanceTest>>;
using TrayClosesMutter =
    TrayCloses<testsupport::FramesHeld<testsupport::CompositorInstanceTest<testsupport::MutterSession>>>;

/// A headless KWin that closes the picker and the tray panel each third time one takes the keys, starting with the
/// first, as a user's close key would (the session's own shortcuts are off), and logs each time one takes the keys
/// and goes.
class KWinClosingPanels final : public testsupport::KWinSession
{
public:
    KWinClosingPanels()
        : KWinSession(R"(
var taken = {};
workspace.clientActivated.connect(function (client) {
    if (!client || (client.caption !== "Brantle Picker" && client.caption !== "Brantle")) {
        return;
    }
    var times = (taken[client.caption] || 0) + 1;
    taken[client.caption] = times;
    console.log("keys: " + client.caption);
    if (times % 3 === 1) {
        client.closeWindow();
    }
});
workspace.clientRemoved.connect(function (client) {
    if (client.caption === "Brantle Picker" || client.caption === "Brantle") {
        console.log("gone: " + client.caption);
    }
});
)")
    {
    }
};

/// How often KWin's log says `line`.
std::ptrdiff_t timesSaid(const testsupport::KWinSession &kwin, const std::string &line)
{
    const std::string log = kwin.logText();
    std::ptrdiff_t count = 0;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++count;
    }
    return count;
}

/// How often the witness said `line` since it started.
std::ptrdiff_t timesSaid(testsupport::ActivationClient &witness, const std::string &line)
{
    return witness.count(line);
}

/// True once `teller` (a witness, or KWin's log) has said `line` `times` times; false at `deadline`.
template<class Teller>
bool saidTimes(Teller &teller,
    const std::string &line,
    std::ptrdiff_t times,
    std::chrono::milliseconds deadline,
    const testsupport::WaitPlace &where = testsupport::WaitPlace::here())
{
    return waitUntil(
        [&] {
            return timesSaid(teller, line) >= times;
        },
        deadline,
        where);
}

class PickerClosesKWin : public testsupport::PickerInstance<
                             testsupport::FramesHeld<testsupport::CompositorInstanceTest<KWinClosingPanels>>>
{
};

using TrayClosesKWin = TrayCloses<testsupport::FramesHeld<testsupport::CompositorInstanceTest<KWinClosingPanels>>>;

/// Types `keys` (`1`, `Escape`) through KWin's fake input into the window that has the keyboard; true when sent.
bool kwinKeys(const std::filesystem::path &program, const QProcessEnvironment &environment, const QStringList &keys)
{
    QProcess typist;
    typist.setProcessEnvironment(environment);
    typist.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    typist.start(
        QString::fromStdString((program.parent_path().parent_path() / "testsupport/virtual-keyboard").string()),
        QStringList{QStringLiteral("--delay"), QStringLiteral("60")} + keys);
    return typist.waitForFinished(60000) && typist.exitStatus() == QProcess::NormalExit && typist.exitCode() == 0;
}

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
    int sent = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            open({"https://www.example.com/closes/" + std::to_string(sent++)});
            ASSERT_TRUE(saidTimes(*witness, "focus out", sent, deadline)) << "the picker did not take the keys";
            ASSERT_TRUE(s_compositor->keys(mutterStrokes(way)));
            ASSERT_TRUE(saidTimes(*witness, "focus in", sent + 1, deadline)) << "the picker did not go";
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
            ASSERT_TRUE(clickIcon());
            ASSERT_TRUE(waitForFocused(trayPanel)) << "the panel did not take the keys";
            if (way == Way::compositor) {
                ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("kill")}).first, 0);
            } else if (way == Way::escape) {
                keys({QStringLiteral("Escape")});
            } else {
                // a second click on the icon closes it, as a tray's toggle
                ASSERT_TRUE(clickIcon());
            }
            ASSERT_TRUE(waitForGone(trayPanel)) << "the panel did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}

TEST_F(TrayClosesMutter, ClosedAsItTakesTheKeysItGoesAndTheProgramRuns)
{
    // mutter lets no client read its windows: a window of another program says where the keys are
    const std::unique_ptr<testsupport::ActivationClient> witness = focusedClient(QStringLiteral("Witness"));
    int shown = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            ASSERT_TRUE(clickIcon());
            ++shown;
            ASSERT_TRUE(saidTimes(*witness, "focus out", shown, deadline)) << "the panel did not take the keys";
            if (way == Way::choice) {
                // a second click on the icon closes it, as a tray's toggle
                ASSERT_TRUE(clickIcon());
            } else {
                ASSERT_TRUE(s_compositor->keys(mutterStrokes(way)));
            }
            ASSERT_TRUE(saidTimes(*witness, "focus in", shown + 1, deadline)) << "the panel did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}

TEST_F(PickerClosesKWin, ClosedAsItTakesTheKeysItGoesAndTheProgramRuns)
{
    const std::ptrdiff_t keysBefore = timesSaid(*s_compositor, "keys: " + picker);
    const std::ptrdiff_t goneBefore = timesSaid(*s_compositor, "gone: " + picker);
    int sent = 0;
    for (int round = 1; round <= rounds; ++round) {
        // KWin's script closes the first of each three as it takes the keys
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            open({"https://www.example.com/closes/" + std::to_string(sent++)});
            ASSERT_TRUE(saidTimes(*s_compositor, "keys: " + picker, keysBefore + sent, deadline))
                << "the picker did not take the keys";
            if (way != Way::compositor) {
                ASSERT_TRUE(kwinKeys(m_program,
                    m_environment,
                    {way == Way::escape ? QStringLiteral("Escape") : QStringLiteral("1")}));
            }
            ASSERT_TRUE(saidTimes(*s_compositor, "gone: " + picker, goneBefore + sent, deadline))
                << "the picker did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}

TEST_F(TrayClosesKWin, ClosedAsItTakesTheKeysItGoesAndTheProgramRuns)
{
    // the log's lines name the panel's title, which other windows' lines hold too: the line ends there
    const std::string keys = "keys: " + trayPanel + "\n";
    const std::string gone = "gone: " + trayPanel + "\n";
    const std::ptrdiff_t keysBefore = timesSaid(*s_compositor, keys);
    const std::ptrdiff_t goneBefore = timesSaid(*s_compositor, gone);
    int shown = 0;
    for (int round = 1; round <= rounds; ++round) {
        // KWin's script closes the first of each three as it takes the keys
        for (const Way way : {Way::compositor, Way::escape, Way::choice}) {
            SCOPED_TRACE(nameOf(way));
            SCOPED_TRACE(round);
            ASSERT_TRUE(clickIcon());
            ++shown;
            ASSERT_TRUE(saidTimes(*s_compositor, keys, keysBefore + shown, deadline))
                << "the panel did not take the keys";
            if (way == Way::escape) {
                ASSERT_TRUE(kwinKeys(m_program, m_environment, {QStringLiteral("Escape")}));
            } else if (way == Way::choice) {
                // a second click on the icon closes it, as a tray's toggle
                ASSERT_TRUE(clickIcon());
            }
            ASSERT_TRUE(saidTimes(*s_compositor, gone, goneBefore + shown, deadline)) << "the panel did not go";
            ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        }
    }
}
