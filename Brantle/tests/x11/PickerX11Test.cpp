// The picker of a real instance on an X server of its own: the instance runs as a child process in the test's
// session bus with fake browsers that write down what they were given; links reach it over the bus as any
// program hands them, and the keys come from a second X client (xdotool), as from a keyboard.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QWindow>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/InstanceAddress.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using testsupport::readText;
using testsupport::waitUntil;
namespace fs = std::filesystem;

namespace
{

// generous: on a loaded machine the instance can take long to start
constexpr auto deadline = std::chrono::milliseconds(60000);
const QPoint pointer(400, 300);

QStringList qtArguments(const std::vector<std::string> &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments) {
        list.append(QString::fromStdString(argument));
    }
    return list;
}

// Runs a second X client to its end; its standard output, none when it failed.
std::optional<std::string> runClient(const std::vector<std::string> &arguments)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral("xdotool"), qtArguments(arguments));
    if (!client.waitForFinished(static_cast<int>(deadline.count()))) {
        client.kill();
        client.waitForFinished();
        return std::nullopt;
    }
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        return std::nullopt;
    }
    return client.readAllStandardOutput().toStdString();
}

// Chrome, Firefox and Brave are installed, in that order; links with no rule ask, and go to Brave when routing is
// paused.
class PickerX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X11();
        const char *build = std::getenv("BRANTLE_BUILD_DIR");
        m_program = fs::path(build != nullptr ? build : ".") / "Brantle/brantle";
        if (!fs::exists(m_program)) {
            GTEST_SKIP() << "the program is not built at " << m_program;
        }
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
        static int counter = 0;
        m_busName = "org.gantrix.Test.Picker" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
        m_home.emplace(testsupport::TemporaryHome::Options{true});
        fs::create_directories(m_home->applications());
        for (const auto &[id, name] : std::vector<std::pair<std::string, std::string>>{{"google-chrome", "Chrome"},
                 {"firefox", "Firefox"},
                 {"brave-browser", "Brave"}}) {
            m_browsers[id] =
                testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), id, name).program;
        }
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));

        BrantleSettings settings;
        settings.rules.clear();
        settings.onboarded = true;
        settings.browsers.order = {"com.google.Chrome", "org.mozilla.firefox", "com.brave.Browser"};
        settings.fallbacks["web"] = Fallback{true, Target{"com.brave.Browser", std::nullopt, false, false}};
        testsupport::writeText(m_home->configHome() / "com.gantrix.Brantle/settings.json",
            gantrix::Json::writeStoreJson(settings.toJson()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GANTRIX_TEST_BUS_NAME"), QString::fromStdString(m_busName));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_instance.setProcessEnvironment(environment);
        m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_instance.start(QString::fromStdString(m_program.string()), {});
        ASSERT_TRUE(m_instance.waitForStarted(static_cast<int>(deadline.count())));
        ASSERT_TRUE(waitUntil(
            [this] {
                QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
                return bus != nullptr && bus->isServiceRegistered(QString::fromStdString(m_busName)).value();
            },
            deadline));
        ASSERT_TRUE(runClient({"mousemove", std::to_string(pointer.x()), std::to_string(pointer.y())}));
    }

    void TearDown() override
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(static_cast<int>(deadline.count()))) {
                m_instance.kill();
                m_instance.waitForFinished();
            }
        }
    }

    // Hands links to the instance over the bus, as the desktop's opener does.
    void open(const std::vector<std::string> &links)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
            QString::fromStdString(platform::InstanceAddress::pathFor(m_busName)),
            QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Open"));
        call.setArguments({qtArguments(links), QVariantMap()});
        const QDBusMessage answer =
            QDBusConnection::sessionBus().call(call, QDBus::Block, static_cast<int>(deadline.count()));
        ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    }

    // The picker's window while it is on screen, and whether it holds the keyboard; none when it is not shown.
    struct Shown {
        QRect frame;
        bool focused = false;
    };
    static std::optional<Shown> pickerWindow()
    {
        const auto found = runClient({"search", "--onlyvisible", "--name", "^Brantle Picker$"});
        if (!found || found->empty()) {
            return std::nullopt;
        }
        const std::string id = found->substr(0, found->find('\n'));
        const auto shell = runClient({"getwindowgeometry", "--shell", id});
        if (!shell) {
            return std::nullopt;
        }
        const auto value = [&](const std::string &name) {
            const std::size_t at = shell->find(name + "=");
            return at == std::string::npos ? -1 : std::atoi(shell->c_str() + at + name.size() + 1);
        };
        const auto focus = runClient({"getwindowfocus", "-f"});
        return Shown{QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT")),
            focus && focus->substr(0, focus->find('\n')) == id};
    }

    // The picker's frame once it is on screen and has the keyboard: keys typed before that go elsewhere, however
    // soon after the window appears.
    std::optional<QRect> waitForPicker()
    {
        std::optional<QRect> frame;
        waitUntil(
            [&] {
                const std::optional<Shown> shown = pickerWindow();
                if (shown && shown->focused) {
                    frame = shown->frame;
                }
                return frame.has_value();
            },
            deadline);
        return frame;
    }

    void waitForPickerGone()
    {
        EXPECT_TRUE(waitUntil(
            [] {
                return !pickerWindow();
            },
            deadline));
    }

    static void key(const std::string &keys) { ASSERT_TRUE(runClient({"key", keys})) << "xdotool key " << keys; }

    // The arguments of every start of the browser `id` (its desktop ID) that got `link`.
    std::vector<std::vector<std::string>> startsWith(const std::string &id, const std::string &link) const
    {
        std::vector<std::vector<std::string>> found;
        for (const std::vector<std::string> &start : m_browsers.at(id).starts()) {
            if (std::find(start.begin(), start.end(), link) != start.end()) {
                found.push_back(start);
            }
        }
        return found;
    }

    bool opened(const std::string &id, const std::string &link) const { return !startsWith(id, link).empty(); }

    bool openedAnywhere(const std::string &link) const
    {
        for (const auto &[id, program] : m_browsers) {
            if (program.logged(link)) {
                return true;
            }
        }
        return false;
    }

    std::optional<testsupport::TemporaryHome> m_home;
    std::map<std::string, testsupport::RecordingProgram> m_browsers;
    fs::path m_program;
    std::string m_busName;
    QProcess m_instance;
};

} // namespace

TEST_F(PickerX11, APickerAtThePointerAndTwoOpensTheSecondBrowser)
{
    const std::string link = "https://www.example.com/two";
    open({link});
    const std::optional<QRect> frame = waitForPicker();
    ASSERT_TRUE(frame);
    // centred 12 below the pointer
    EXPECT_EQ(frame->top(), pointer.y() + 12);
    EXPECT_LE(std::abs(frame->left() + frame->width() / 2 - pointer.x()), 1);
    EXPECT_GE(frame->width(), 380);

    key("2");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("firefox", link);
        },
        deadline));
    waitForPickerGone();
    EXPECT_FALSE(opened("google-chrome", link));
}

TEST_F(PickerX11, ShiftOneAsksTheFirstBrowserForAPrivateWindow)
{
    const std::string link = "https://www.example.com/private";
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("shift+1");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("google-chrome", link);
        },
        deadline));
    const std::vector<std::string> start = startsWith("google-chrome", link).front();
    EXPECT_NE(std::find(start.begin(), start.end(), "--incognito"), start.end());
}

TEST_F(PickerX11, CtrlCPutsTheLinkOnTheClipboardAndOpensNothing)
{
    const std::string link = "https://www.example.com/copied";
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("ctrl+c");
    EXPECT_TRUE(waitUntil(
        [&] {
            return QGuiApplication::clipboard()->text() == QString::fromStdString(link);
        },
        deadline));
    waitForPickerGone();
    EXPECT_FALSE(openedAnywhere(link));
}

TEST_F(PickerX11, EscapeOpensNothing)
{
    const std::string link = "https://www.example.com/dropped";
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("Escape");
    waitForPickerGone();
    // a link chosen afterwards is opened, the dropped one never was
    const std::string next = "https://www.example.com/next";
    open({next});
    ASSERT_TRUE(waitForPicker());
    key("1");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("google-chrome", next);
        },
        deadline));
    EXPECT_FALSE(openedAnywhere(link));
}

TEST_F(PickerX11, OfTwoQuickLinksTheFirstGoesToItsFallbackAndTheSecondWaits)
{
    const std::string first = "https://first.example/";
    const std::string second = "https://second.example/";
    open({first});
    open({second});
    // the first goes where routing paused sends it
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", first);
        },
        deadline));
    ASSERT_TRUE(waitForPicker());
    EXPECT_FALSE(openedAnywhere(second));
    key("3");
    EXPECT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", second);
        },
        deadline));
}

TEST_F(PickerX11, AnotherWindowTakingTheKeysDropsTheLink)
{
    const std::string link = "https://www.example.com/elsewhere";
    open({link});
    ASSERT_TRUE(waitForPicker());
    // a window of another program is clicked and takes the keyboard
    QWindow other;
    other.setGeometry(20, 20, 120, 80);
    other.show();
    other.requestActivate();
    waitForPickerGone();
    EXPECT_FALSE(openedAnywhere(link));
}
