// The windows of a real instance under Wayland compositors. Under a tiling one (sway) each floats at its own size,
// where sway would tile any other window across the screen; under GNOME's (mutter), which draws no title bars, the
// windows draw their own, and the compositor's own close (Alt+F4) closes them as the program's would.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "Brantle/tests/wayland/CompositorInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/SessionWindows.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/KWinSession.h"
#include "testsupport/MutterSession.h"
#include "testsupport/RecordingPrograms.h"

using namespace brantle;

namespace
{

class WindowsWayland : public testsupport::WaylandInstanceTest
{
protected:
    /// True once the instance, the process the test signals, shows `window` with the keyboard: Settings at a start
    /// past the first run, or the picker for `link` handed to an instance started as at login. (A start with a link
    /// runs the instance detached from the command that started it, which ends once the link is taken.)
    bool showsWithKeys(const char *window, const std::string &link)
    {
        if (link.empty()) {
            return startInstance(deadline) && waitForFocused(window);
        }
        return startInstance(deadline, {QString::fromStdString(m_program.string()), QStringLiteral("--login")})
            && brantle({QString::fromStdString(link)}).first == 0 && waitForFocused(window);
    }

    /// True once an instance past its first run shows Settings with the keyboard.
    bool settingsFocused()
    {
        BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);
        return startInstance(deadline) && brantle({QStringLiteral("brantle://settings")}).first == 0
            && waitForFocused("Settings");
    }
};

/// An instance under a headless mutter of the suite's own, beside a window of another program whose keyboard focus
/// tells where mutter put the focus.
class WindowsMutter : public testsupport::CompositorInstanceTest<testsupport::MutterSession>
{
protected:
    /// True once the other program's window has said `line` `times` times.
    static bool saidTimes(testsupport::ActivationClient &witness, const std::string &line, std::ptrdiff_t times)
    {
        return testsupport::waitUntil(
            [&] {
                return witness.count(line) >= times;
            },
            deadline);
    }

    /// A start of the instance that opens Settings beside the other program's window; that window once Settings has
    /// taken the keyboard from it, else none. `holdFrames`: the instance hears its frames answered late.
    std::unique_ptr<testsupport::ActivationClient> settingsBesideWitness(bool holdFrames = false)
    {
        BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);
        auto witness = focusedClient(QStringLiteral("Witness"));
        const QProcessEnvironment plain = m_environment;
        if (holdFrames && !testsupport::holdingFrames(m_program, m_environment)) {
            ADD_FAILURE() << "the frame hold is not built";
            return nullptr;
        }
        const bool started = startInstance(deadline);
        m_environment = plain;
        if (!started || !saidTimes(*witness, "focus out", 1)) {
            ADD_FAILURE() << "Settings never took the keyboard";
            return nullptr;
        }
        return witness;
    }
};

/// A headless KWin that closes Settings the moment it maps, as a user's close key would the instant it shows, and
/// logs each Settings window that went.
class KWinClosingSettings final : public testsupport::KWinSession
{
public:
    KWinClosingSettings()
        : KWinSession(R"(
workspace.clientAdded.connect(function (client) {
    if (client.caption === "Settings") {
        client.closeWindow();
    }
});
workspace.clientRemoved.connect(function (client) {
    if (client.caption === "Settings") {
        console.log("gone: Settings");
    }
});
)")
    {
    }
};

class WindowsKWin : public testsupport::CompositorInstanceTest<KWinClosingSettings>
{
protected:
    /// How many Settings windows went since KWin started.
    static std::ptrdiff_t settingsGone()
    {
        const std::string log = s_compositor->logText();
        std::ptrdiff_t count = 0;
        for (std::size_t at = log.find("gone: Settings"); at != std::string::npos;
             at = log.find("gone: Settings", at + 1)) {
            ++count;
        }
        return count;
    }
};

} // namespace

TEST_F(WindowsKWin, SettingsClosedByTheCompositorAsItShowsLeavesTheProgramRunning)
{
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    const std::ptrdiff_t before = settingsGone();
    // the instance hears each frame answered late, so a close as Settings draws meets that answer
    const QProcessEnvironment plain = m_environment;
    ASSERT_TRUE(testsupport::holdingFrames(m_program, m_environment));
    // a start past the first run opens Settings, which KWin closes as it maps
    const bool started = startInstance(deadline);
    m_environment = plain;
    ASSERT_TRUE(started);

    constexpr std::ptrdiff_t rounds = 30;
    for (std::ptrdiff_t round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return settingsGone() - before >= round || m_instance.state() != QProcess::Running;
            },
            deadline))
            << "Settings did not close";
        ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    }
}

TEST_F(WindowsMutter, SettingsClosedByTheCompositorClosesAndTheProgramRuns)
{
    // the instance hears each frame answered late, so a close as Settings draws meets that answer
    const std::unique_ptr<testsupport::ActivationClient> witness = settingsBesideWitness(true);
    ASSERT_NE(witness, nullptr);

    // each close comes the moment Settings has the keys, when it may still be drawing its first frames: a close
    // that came inside such a paint once took the window from under it, and one that met a frame's answer ended
    // the program
    constexpr std::ptrdiff_t rounds = 40;
    for (std::ptrdiff_t round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        // GNOME's close key: mutter asks the focused window to close (xdg_toplevel.close)
        ASSERT_TRUE(s_compositor->keys({{56, 62}}));
        ASSERT_TRUE(saidTimes(*witness, "focus in", round + 1)) << "Settings did not close";
        ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
        // still running, it opens Settings again when asked
        ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
        ASSERT_TRUE(saidTimes(*witness, "focus out", round + 1)) << "Settings did not come back";
    }
}

TEST_F(WindowsMutter, TheFirstRunClosedByTheCompositorEndsItAndTheProgramRuns)
{
    const std::unique_ptr<testsupport::ActivationClient> witness = focusedClient(QStringLiteral("Witness"));
    ASSERT_TRUE(startInstance(deadline));
    ASSERT_TRUE(saidTimes(*witness, "focus out", 1)) << "the first-run window never took the keyboard";

    ASSERT_TRUE(s_compositor->keys({{56, 62}}));
    // closing it ends the first run as its last page would
    EXPECT_TRUE(testsupport::waitUntil(
        [this] {
            const auto text = testsupport::readText(settingsFile());
            return text.find("\"onboarded\":true") != std::string::npos;
        },
        deadline))
        << "the first run was not marked done";
    EXPECT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
}

TEST_F(WindowsMutter, AReturnOrSpaceAsSettingsOpensPressesNoCloseButton)
{
    // mutter draws no title bar, so Settings draws its own close button: the keys start in the content
    const std::unique_ptr<testsupport::ActivationClient> witness = settingsBesideWitness();
    ASSERT_NE(witness, nullptr);

    // Return and Space stay in Settings, so mutter's close key closes it
    ASSERT_TRUE(s_compositor->keys({{28}, {57}, {56, 62}}));
    ASSERT_TRUE(saidTimes(*witness, "focus in", 2)) << "Settings did not close";
    // then Escape reaches the other window
    ASSERT_TRUE(s_compositor->keys({{1}}));
    ASSERT_TRUE(witness->waitFor("key 1", deadline)) << "the other window never got the keys back";
    // keys reach a window in the order they were typed: one Settings did not take would be listed before
    EXPECT_FALSE(witness->said("key 28")) << "Return closed Settings";
    EXPECT_FALSE(witness->said("key 57")) << "Space closed Settings";
    EXPECT_EQ(witness->count("focus out"), 1);
}

TEST_F(WindowsMutter, ThePickerClosedByTheCompositorOpensNothingAndTheFirstRunGoesOn)
{
    // two browsers, so a link without a rule asks; a fresh home, so the first run waits on that picker
    const auto firefox =
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "firefox", "firefox", "Firefox");
    const auto chromium =
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "chromium", "chromium", "Chromium");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    const std::unique_ptr<testsupport::ActivationClient> witness = focusedClient(QStringLiteral("Witness"));
    const std::string dropped = "https://www.example.com/dropped";
    ASSERT_TRUE(startInstance(deadline, {QString::fromStdString(m_program.string()), QString::fromStdString(dropped)}));
    ASSERT_TRUE(saidTimes(*witness, "focus out", 1)) << "the picker never took the keyboard";

    // GNOME's close key on the picker: as Escape, nothing opens and the first-run window comes
    ASSERT_TRUE(s_compositor->keys({{56, 62}}));
    // the first-run window, which waited on the picker's answer, takes the keyboard next
    EXPECT_TRUE(saidTimes(*witness, "focus out", 2)) << "the first-run window never came after the close";

    // started for a link, the program runs on its own
    EXPECT_TRUE(m_bus->owned(m_name)) << "the program ended";
    EXPECT_FALSE(firefox.program.logged(dropped));
    EXPECT_FALSE(chromium.program.logged(dropped));
}

TEST_F(WindowsWayland, SettingsClosedByTheCompositorAsItTakesTheKeysLeavesTheProgramRunning)
{
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    // the instance hears each frame answered late, so a close as Settings draws meets that answer
    const QProcessEnvironment plain = m_environment;
    ASSERT_TRUE(testsupport::holdingFrames(m_program, m_environment));
    const bool started = startInstance(deadline);
    m_environment = plain;
    ASSERT_TRUE(started);

    constexpr int rounds = 30;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
        // Settings draws as it takes the keys: sway's kill asks it to close right then
        ASSERT_TRUE(waitForFocused("Settings")) << "Settings did not take the keys";
        ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("kill")}).first, 0);
        ASSERT_TRUE(waitForGone("Settings")) << "Settings did not close";
        ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
    }
}

TEST_F(WindowsWayland, SettingsFloatsAtTheHeightOfEachPage)
{
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    ASSERT_TRUE(startInstance(deadline));

    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    const std::optional<testsupport::SwayWindow> shown = waitForFocused("Settings");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->floating);
    // General is taller than the output allows: it scrolls inside the limit (the output's 800 less 160, at most 600)
    // under the header, with the margin below
    const int capped = 8 + 30 + 16 + 600 + 18;
    EXPECT_EQ(shown->frame.size(), QSize(760, capped));

    // About is shorter: the window follows it and floats at its new size
    keys({QStringLiteral("ctrl+Prior")}, 150);
    std::optional<testsupport::SwayWindow> about;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            about = swayWindow("Settings");
            return about && about->frame.height() < capped;
        },
        deadline));
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->floating);
    EXPECT_EQ(about->frame.width(), 760);
}

TEST_F(WindowsWayland, TheFirstRunWindowFloatsAtItsSize)
{
    // no settings yet: the first start shows the first-run window, titled with the product's name
    ASSERT_TRUE(startInstance(deadline));
    const std::optional<testsupport::SwayWindow> shown = waitForFocused("Brantle");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->floating);
    EXPECT_EQ(shown->frame.size(), QSize(600, 560));
}

TEST_F(WindowsWayland, TheFirstRunEndedWithoutMakingTheDefaultLeavesSettingsAloneWithTheFocus)
{
    ASSERT_TRUE(startInstance(deadline));
    ASSERT_TRUE(waitForFocused("Brantle"));
    // Next, Later (not the default browser), Next, Done
    keys({QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")}, 250);
    EXPECT_TRUE(waitForFocused("Settings")) << "Settings did not get the focus";
    // the tray's panel bears the product's name, as the first-run window (closed before Settings came) did
    EXPECT_FALSE(swayWindow("Brantle").has_value()) << "the tray's panel came with Settings";
}

TEST_F(WindowsWayland, TheCompositorsWindowListNamesTheApplicationWithAWindow)
{
    ASSERT_TRUE(settingsFocused());
    const std::optional<platform::WindowOwners> shown = platform::SessionWindows::read();
    ASSERT_TRUE(shown) << "the compositor offers no foreign-toplevel list";
    // Wayland names no processes, only the application of each window
    EXPECT_TRUE(shown->pids.empty());
    EXPECT_TRUE(shown->appNames.contains("com.gantrix.brantle"));
}

TEST_F(WindowsWayland, TheKeyThatOpensStopUsingLeavesItsSheetWaiting)
{
    // nothing held: a Stop Using pressed by a stray key would give nothing back and quit at once
    ASSERT_TRUE(settingsFocused());

    // from the tab bar nine Tabs reach "Stop Using…" (Make Default, the fallback, its chip, five switches);
    // closing the sheet hands the keys back to it
    QStringList strokes(9, QStringLiteral("Tab"));
    for (const QString &key : {QStringLiteral("Return"), QStringLiteral("space")}) {
        SCOPED_TRACE(key.toStdString());
        keys(strokes << key);
        strokes.clear();
        ASSERT_TRUE(waitForFocused("Stop Using")) << "the sheet did not open";
        // keys reach the program in order: the sheet was still asking if it is Escape that closes it
        keys({QStringLiteral("Escape")});
        ASSERT_TRUE(waitForGone("Stop Using"));
        ASSERT_TRUE(waitForFocused("Settings"));
        EXPECT_EQ(m_instance.state(), QProcess::Running) << "the program quit";
    }
}

TEST_F(WindowsWayland, TheFolderChooserFloatsOverSettings)
{
    // Chromium's profile list cannot be read: its row offers to choose its folder
    testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "chromium", "chromium", "Chromium");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    testsupport::writeText(m_home->root() / ".config/chromium/Local State", "{{");
    ASSERT_TRUE(settingsFocused());

    // Ctrl+Page Down: Browsers, which reads the list; from the tab row past the row's switch and Find Profiles to
    // Choose the Folder…
    keys({QStringLiteral("ctrl+Next"),
             QStringLiteral("Tab"),
             QStringLiteral("Tab"),
             QStringLiteral("Tab"),
             QStringLiteral("space")},
        250);
    const std::optional<testsupport::SwayWindow> chooser =
        waitForFocused(Words::chooseFolderMessage("Chromium", "Brantle"));
    ASSERT_TRUE(chooser) << "the folder chooser never took the keyboard";
    // a dialog of Settings: sway floats it over Settings instead of tiling it across the output beside it
    EXPECT_TRUE(chooser->floating);
    const std::optional<testsupport::SwayWindow> under = swayWindow("Settings");
    ASSERT_TRUE(under);
    EXPECT_TRUE(under->frame.contains(chooser->frame.center())) << "it is not over Settings";

    keys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitForFocused("Settings")) << "Settings did not get the keys back";
}

// A session that ends sends SIGTERM while Settings or the first-run window is up and clicks keep coming from several
// programs: the instance ends (Qt cancels a quit that a window refuses, and a closed window under Wayland waits for
// its frames before it hides), every link reaches its rule's browser once, and each sender hears its link was taken,
// by this instance or by the next one a sender started. How soon it ends is bench_app_quit's to tell.
TEST_F(WindowsWayland, ASigtermWithAWindowUpAndLinksComingEndsAndOpensEachLinkOnce)
{
    const testsupport::RecordingBrowser firefox =
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "firefox", "firefox", "Firefox");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    struct Case {
        const char *label;
        bool onboarded;
        const char *window;
    };
    const Case cases[] = {
        {"Settings up", true, "Settings"},
        {"the first-run window up", false, "Brantle"},
    };
    constexpr int clients = 3;
    constexpr int starts = 12;
    constexpr std::chrono::milliseconds apart{20};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++round;
        stopInstance();
        Rule rule;
        rule.hosts = {HostPattern("q.example", false)};
        rule.destination = Destination{Destination::Open{Target{"org.mozilla.firefox", std::nullopt, false, false}}};
        BrantleSettings settings;
        settings.rules = {rule};
        settings.onboarded = c.onboarded;
        writeSettings(settings);
        ASSERT_TRUE(startInstance(deadline));
        ASSERT_TRUE(waitForFocused(c.window)) << "the window never took the keys";

        // each client starts the forwarder for its next link every 20 ms, without waiting for the last; the quit
        // comes once a third of them are on their way
        std::vector<std::string> links;
        std::vector<std::unique_ptr<QProcess>> senders;
        bool signalled = false;
        QTimer pace;
        pace.setInterval(apart);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const int start = static_cast<int>(senders.size()) / clients + 1;
            for (int client = 1; client <= clients; ++client) {
                links.push_back("https://q.example/r" + std::to_string(round) + "/c" + std::to_string(client) + "-"
                    + std::to_string(start));
                auto sender = std::make_unique<QProcess>();
                sender->setProcessEnvironment(m_environment);
                sender->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                sender->start(QString::fromStdString(m_program.string()), {QString::fromStdString(links.back())});
                senders.push_back(std::move(sender));
            }
            if (start == starts / 3 && !signalled) {
                signalled = true;
                m_instance.terminate();
            }
            if (start == starts) {
                pace.stop();
            }
        });
        pace.start();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return signalled;
            },
            deadline))
            << "the quit was never sent";
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                return m_instance.state() == QProcess::NotRunning;
            },
            deadline))
            << "the instance told to quit was still there " << deadline.count() << " ms after its signal";
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return senders.size() == static_cast<std::size_t>(clients * starts)
                    && std::all_of(senders.begin(), senders.end(), [](const std::unique_ptr<QProcess> &sender) {
                           return sender->state() == QProcess::NotRunning;
                       });
            },
            deadline))
            << "not every sender had ended";
        for (std::size_t i = 0; i < senders.size(); ++i) {
            EXPECT_TRUE(senders[i]->exitStatus() == QProcess::NormalExit && senders[i]->exitCode() == 0)
                << links[i] << " was said not taken";
        }
        const auto opens = [&firefox](const std::string &link) {
            std::size_t count = 0;
            for (const std::vector<std::string> &start : firefox.program.starts()) {
                count += static_cast<std::size_t>(std::count(start.begin(), start.end(), link));
            }
            return count;
        };
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                return std::all_of(links.begin(), links.end(), [&](const std::string &link) {
                    return opens(link) > 0;
                });
            },
            deadline))
            << "not every link reached its rule's browser";
        for (const std::string &link : links) {
            EXPECT_EQ(opens(link), 1U) << link;
        }
    }
}

namespace
{

/// The windows a session's end may meet drawing: Settings, or the picker asking about a link handed to the instance
/// (two browsers and no rule).
struct DrawingWindow {
    const char *window;
    bool link;
};
const DrawingWindow drawingWindows[] = {{"Settings", false}, {"Brantle Picker", true}};

} // namespace

// A session that ends as a window draws, its frames answered late so the quit meets an answer: the instance ends as
// asked, with no abort, every time.
TEST_F(WindowsWayland, ASigtermAsAWindowDrawsEndsTheProgramCleanly)
{
    testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "firefox", "firefox", "Firefox");
    testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "chromium", "chromium", "Chromium");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    ASSERT_TRUE(testsupport::holdingFrames(m_program, m_environment));
    constexpr int rounds = 6;
    for (const DrawingWindow &c : drawingWindows) {
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(std::string(c.window) + " round " + std::to_string(round));
            const std::string link = c.link ? "https://www.example.com/r" + std::to_string(round) : "";
            ASSERT_TRUE(showsWithKeys(c.window, link)) << "the window never took the keys";
            // a key moves the focus ring, and the window draws as the quit comes
            keys({QStringLiteral("Tab")}, 0);
            ASSERT_TRUE(testsupport::endsCleanlyOnSigterm(m_instance, deadline));
        }
    }
}

// The same with Settings under mutter, where the quit met a frame's answer most times, its frames answered in time
// or later than the quit waits for them. (A picker shown by a later start in the same mutter session never takes the
// keys from the window that tells where they are, so only Settings is seen here.)
TEST_F(WindowsMutter, ASigtermAsSettingsDrawsEndsTheProgramCleanly)
{
    BrantleSettings settings;
    settings.onboarded = true;
    writeSettings(settings);
    ASSERT_TRUE(testsupport::holdingFrames(m_program, m_environment));
    // how long the instance hears nothing of its frames: the hold's own, or longer than the quit waits
    const char *const holds[] = {nullptr, "1500"};
    constexpr int rounds = 6;
    for (const char *hold : holds) {
        if (hold != nullptr) {
            m_environment.insert(QStringLiteral("FRAME_ANSWER_HOLD_MS"), QString::fromLatin1(hold));
        }
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(
                std::string("held ") + (hold != nullptr ? hold : "briefly") + ", round " + std::to_string(round));
            // mutter lets no client read its windows: a window of another program says when the keys went
            const std::unique_ptr<testsupport::ActivationClient> witness = focusedClient(QStringLiteral("Witness"));
            ASSERT_TRUE(startInstance(deadline));
            ASSERT_TRUE(saidTimes(*witness, "focus out", 1)) << "Settings never took the keys";
            // Tab moves the focus ring, and Settings draws as the quit comes
            ASSERT_TRUE(s_compositor->keys({{15}}));
            ASSERT_TRUE(testsupport::endsCleanlyOnSigterm(m_instance, deadline));
        }
    }
}

// A compositor that answers frames later than a quit waits for them: a window still waiting for its frames is never
// destroyed under their answers (which ended the program about one time in four with Settings), the program ends as
// asked, and the link its picker held goes to the fallback once.
TEST_F(WindowsWayland, ASigtermWithFramesAnsweredPastTheQuitsWaitEndsCleanlyAndHandsTheLinkOn)
{
    const auto firefox =
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "firefox", "firefox", "Firefox");
    testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "chromium", "chromium", "Chromium");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    BrantleSettings settings;
    settings.onboarded = true;
    // the picker asks, and a link it holds at a quit goes to Firefox
    settings.fallbacks["web"] = Fallback{true, Target{"org.mozilla.firefox", std::nullopt, false, false}};
    writeSettings(settings);
    ASSERT_TRUE(testsupport::holdingFrames(m_program, m_environment));
    // longer than the quit waits for a window's last frames
    m_environment.insert(QStringLiteral("FRAME_ANSWER_HOLD_MS"), QStringLiteral("1500"));
    // a quit met Settings' held answer about one round in four; each picker round hands a link of its own on
    const std::pair<DrawingWindow, int> cases[] = {{drawingWindows[0], 10}, {drawingWindows[1], 3}};
    std::vector<std::string> links;
    for (const auto &[c, rounds] : cases) {
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(std::string(c.window) + " round " + std::to_string(round));
            const std::string link = c.link ? "https://www.example.com/late" + std::to_string(round) : "";
            ASSERT_TRUE(showsWithKeys(c.window, link)) << "the window never took the keys";
            keys({QStringLiteral("Tab")}, 0);
            ASSERT_TRUE(testsupport::endsCleanlyOnSigterm(m_instance, deadline));
            if (c.link) {
                links.push_back(link);
                EXPECT_TRUE(testsupport::waitUntil(
                    [&] {
                        return firefox.program.logged(link);
                    },
                    deadline))
                    << "the picker's link was lost";
            }
        }
    }
    // counted after the last round: a link handed on twice was started twice before its instance ended
    for (const std::string &link : links) {
        std::size_t opens = 0;
        for (const std::vector<std::string> &start : firefox.program.starts()) {
            opens += static_cast<std::size_t>(std::count(start.begin(), start.end(), link));
        }
        EXPECT_EQ(opens, 1U) << link;
    }
}

TEST_F(WindowsWayland, TheCompositorClosingSettingsUnderItsFolderChooserTakesTheChooserAlong)
{
    // Chromium's profile list cannot be read: its row offers to choose its folder
    testsupport::writeRecordingBrowser(m_home->applications(), m_home->root() / "chromium", "chromium", "Chromium");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    const std::filesystem::path data = m_home->root() / ".config/chromium";
    testsupport::writeText(data / "Local State", "{{");
    ASSERT_TRUE(settingsFocused());
    // Ctrl+Page Down: Browsers; from the tab row past the row's switch and Find Profiles to Choose the Folder…
    keys({QStringLiteral("ctrl+Next"),
             QStringLiteral("Tab"),
             QStringLiteral("Tab"),
             QStringLiteral("Tab"),
             QStringLiteral("space")},
        250);
    const std::string chooser = Words::chooseFolderMessage("Chromium", "Brantle");
    ASSERT_TRUE(waitForFocused(chooser)) << "the folder chooser never took the keyboard";

    // unlike an X11 window manager's, a Wayland compositor's close reaches a window its chooser blocks
    ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Settings$\"]"), QStringLiteral("kill")}).first,
        0);
    ASSERT_TRUE(waitForGone("Settings")) << "Settings stayed";
    // the chooser went with it, unanswered
    EXPECT_TRUE(waitForGone(chooser)) << "the chooser stayed without its window";
    // the one instance runs on and opens Settings again
    ASSERT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    EXPECT_TRUE(waitForFocused("Settings"));
    EXPECT_EQ(m_instance.state(), QProcess::Running) << "the program ended";
}
