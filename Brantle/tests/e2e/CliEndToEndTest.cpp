// The real programs on a throw-away desktop, started as the desktop starts them: through the forwarder `brantle`,
// which becomes the application when none runs and hands links over when one does. An instance started as a child
// process, second processes that hand it links or ask it actions over the session bus, and fake browsers that
// write down what they were given.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>

#include "Brantle/model/BrantleIntentError.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Decision.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsActions.h"
#include "BrantleCore/WordsCommands.h"
#include "BrantleCore/WordsSentences.h"
#include "BuildPaths.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Url.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"
#include "Platform/UserDesktopEntry.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/EndsWithProgram.h"
#include "testsupport/Files.h"
#include "testsupport/QtApplication.h"
#include "testsupport/RecordingPrograms.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using testsupport::readText;
using testsupport::waitUntil;
using testsupport::writeText;
namespace fs = std::filesystem;

namespace
{

constexpr int clientDeadlineMs = 20000;

// One desktop and one instance of the program for one test; the instance ends with the test.
class CliEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::ensureApplication();
        // the forwarder, as the desktop entry names it, is built beside this test program
        const char *build = std::getenv("BRANTLE_BUILD_DIR");
        m_program = build != nullptr ? fs::path(build) / "Brantle/brantle"
                                     : fs::path(QCoreApplication::applicationDirPath().toStdString()) / "brantle";
        if (!fs::exists(m_program)) {
            FAIL() << "the program is not built at " << m_program;
        }
        if (!QDBusConnection::sessionBus().isConnected()) {
            FAIL() << "no session bus";
        }
        static int counter = 0;
        m_busName = "org.gantrix.Test.Cli" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
        // the program sees this temporary home (the environment now holds it) and only the browsers added here
        m_home.emplace(testsupport::TemporaryHome::Options{true});
        m_root = m_home->root();
        fs::create_directories(m_home->applications());
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("GANTRIX_TEST_DESKTOP"), QStringLiteral("1"));
        m_environment.insert(QStringLiteral("GANTRIX_TEST_BUS_NAME"), QString::fromStdString(m_busName));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        // the clipboard the instance reads is the offscreen one, never the desktop's the tests run on
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

        addBrowser("org.example.Alpha", "Alpha Browser");
        addBrowser("org.example.Beta", "Beta Browser");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));

        // alpha.example and links the share extension sends go to Alpha; everything else to Beta
        m_settings.rules.clear();
        Rule site;
        site.hosts = {HostPattern("alpha.example", true)};
        site.destination.value = Destination::Open{Target{"org.example.Alpha", std::nullopt, false, false}};
        Rule shared;
        shared.sources = {Source{Source::Share{}}};
        shared.destination.value = Destination::Open{Target{"org.example.Alpha", std::nullopt, false, false}};
        m_settings.rules = {site, shared};
        Fallback web;
        web.showPicker = false;
        web.app = Target{"org.example.Beta", std::nullopt, false, false};
        m_settings.fallbacks["web"] = web;
        m_settings.onboarded = true;
        writeSettings();
    }

    void TearDown() override
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(clientDeadlineMs)) {
                m_instance.kill();
                m_instance.waitForFinished(clientDeadlineMs);
            }
        }
        // an instance a cold start left running on its own, gone before its home is
        if (const auto pid = instancePid()) {
            ::kill(*pid, SIGTERM);
            waitGone({*pid});
        }
    }

    // The live processes started with `argument` among their arguments.
    static std::vector<pid_t> processesWith(const std::string &argument)
    {
        std::vector<pid_t> found;
        for (const auto &entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::string stat = readText(entry.path() / "stat");
            const std::size_t state = stat.rfind(") ");
            const std::string arguments = readText(entry.path() / "cmdline");
            if (state != std::string::npos && stat[state + 2] != 'Z'
                && ('\0' + arguments).find('\0' + argument + '\0') != std::string::npos) {
                found.push_back(static_cast<pid_t>(std::stoi(name)));
            }
        }
        return found;
    }

    // Waits until the processes have ended (a zombie has); true when they did in time.
    static bool waitGone(const std::vector<pid_t> &pids)
    {
        return waitUntil(
            [&] {
                return std::all_of(pids.begin(), pids.end(), [](pid_t pid) {
                    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
                    const std::size_t state = stat.rfind(") ");
                    return state == std::string::npos || stat[state + 2] == 'Z';
                });
            },
            std::chrono::milliseconds(clientDeadlineMs));
    }

    // The process that owns the instance's name; none while nobody does.
    std::optional<pid_t> instancePid() const
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const QDBusReply<uint> pid =
            bus != nullptr ? bus->servicePid(QString::fromStdString(m_busName)) : QDBusReply<uint>();
        return pid.isValid() && pid.value() > 0 ? std::optional(static_cast<pid_t>(pid.value())) : std::nullopt;
    }

    // How many times the browser `id` was given `link`.
    std::size_t timesLogged(const std::string &id, const std::string &link) const
    {
        const std::string text = readText(logOf(id));
        std::size_t count = 0;
        for (std::size_t at = text.find(link + "\n"); at != std::string::npos; at = text.find(link + "\n", at + 1)) {
            count += at == 0 || text[at - 1] == '\n' ? 1 : 0;
        }
        return count;
    }

    // A desktop entry whose program writes each link it is given as one line of its log.
    void addBrowser(const std::string &id, const std::string &name)
    {
        testsupport::writeRecordingBrowser(m_home->applications(), m_root, id, name);
    }

    // Mail links open the entry `id` without asking.
    void mailGoesTo(const std::string &id)
    {
        Fallback mail;
        mail.showPicker = false;
        mail.app = Target{id, std::nullopt, false, false};
        m_settings.fallbacks["mail"] = mail;
        writeSettings();
    }

    void writeSettings() { writeText(settingsFile(), gantrix::Json::writeStoreJson(m_settings.toJson())); }
    fs::path logOf(const std::string &id) const { return m_root / "out" / (id + ".log"); }
    fs::path settingsFile() const { return m_home->configHome() / "com.gantrix.Brantle/settings.json"; }
    fs::path widgetFile() const { return m_home->dataHome() / "GNTX.com.gantrix.quib/brantle-widget.json"; }

    bool instanceAnswers() const
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return bus != nullptr && bus->isServiceRegistered(QString::fromStdString(m_busName)).value();
    }

    void startInstance(const std::vector<std::string> &links = {})
    {
        m_instance.setProcessEnvironment(m_environment);
        if (m_instanceErrors.empty()) {
            m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        } else {
            m_instance.setStandardErrorFile(QString::fromStdString(m_instanceErrors.string()));
        }
        testsupport::endWithTestProgram(m_instance);
        m_instance.start(QString::fromStdString(m_program.string()), qtArguments(links));
        ASSERT_TRUE(m_instance.waitForStarted(clientDeadlineMs));
        ASSERT_TRUE(waitUntil(
            [this] {
                return instanceAnswers();
            },
            std::chrono::milliseconds(clientDeadlineMs)));
    }

    static QStringList qtArguments(const std::vector<std::string> &arguments)
    {
        QStringList list;
        for (const std::string &argument : arguments) {
            list.append(QString::fromStdString(argument));
        }
        return list;
    }

    struct Run {
        int status = -1;
        std::string out;
        std::string err;
        // false when it still ran at the deadline
        bool ended = false;
    };

    // Runs the program as a second process and waits for it to end.
    Run run(const std::vector<std::string> &arguments) { return run(m_program, arguments); }

    Run run(const fs::path &program, const std::vector<std::string> &arguments, int deadlineMs = clientDeadlineMs)
    {
        QProcess client;
        client.setProcessEnvironment(m_environment);
        client.start(QString::fromStdString(program.string()), qtArguments(arguments));
        client.waitForFinished(deadlineMs);
        Run result;
        result.ended = client.state() == QProcess::NotRunning;
        result.status = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        result.out = client.readAllStandardOutput().toStdString();
        result.err = client.readAllStandardError().toStdString();
        return result;
    }

    // How many links the browser `id` was given in all.
    std::size_t timesLoggedIn(const std::string &id) const
    {
        const std::string text = readText(logOf(id));
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    bool logged(const std::string &id, const std::string &link) const
    {
        const std::string text = readText(logOf(id));
        return text.find(link + "\n") != std::string::npos;
    }

    // Hands texts to the instance over the bus, as any program may.
    QDBusMessage openCall(const std::vector<std::string> &texts) const
    {
        return busCall("org.freedesktop.Application", "Open", {qtArguments(texts), QVariantMap()});
    }

    QDBusMessage busCall(const char *interface, const char *method, const QList<QVariant> &arguments) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
            QString::fromStdString(platform::InstanceAddress::pathFor(m_busName)),
            QString::fromLatin1(interface),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, clientDeadlineMs);
    }

    std::string where(const std::string &link)
    {
        const Run answer = run({"where", link});
        EXPECT_EQ(answer.status, 0) << answer.err;
        return answer.out;
    }

    // Runs a program (not the forwarder) to its end; its exit status.
    int runTool(const std::string &tool, const std::vector<std::string> &arguments, const QProcessEnvironment &env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QString::fromStdString(tool), qtArguments(arguments));
        if (!process.waitForFinished(clientDeadlineMs * 3)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The desktop's generic opener (as a session without a desktop of its own has it) routes `link` through the
    // entry `com.gantrix.Brantle.desktop` it finds as the https handler, whose forwarder hands it to the instance.
    void xdgOpenReachesTheBrowser(const std::string &link)
    {
        writeText(m_home->configHome() / "mimeapps.list",
            "[Default Applications]\nx-scheme-handler/https=com.gantrix.Brantle.desktop\n");
        startInstance();
        QProcessEnvironment env = m_environment;
        // xdg-open hands links to scheme handlers only in a graphical session; the instance draws offscreen
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":98"));
        for (const char *name : {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "BROWSER"}) {
            env.remove(QString::fromLatin1(name));
        }
        EXPECT_EQ(runTool("xdg-open", {link}, env), 0);
        EXPECT_TRUE(waitUntil(
            [&] {
                return logged("org.example.Beta", link);
            },
            std::chrono::milliseconds(clientDeadlineMs)));
    }

    std::optional<testsupport::TemporaryHome> m_home;
    fs::path m_program;
    fs::path m_root;
    std::string m_busName;
    QProcessEnvironment m_environment;
    QProcess m_instance;
    // where the instance's errors go; empty: this test's own
    fs::path m_instanceErrors;
    BrantleSettings m_settings;
};

Words::Names browserNames()
{
    Words::Names names;
    names.app = [](const std::string &id) {
        return id == "org.example.Alpha" ? std::string("Alpha Browser") : std::string("Beta Browser");
    };
    return names;
}

} // namespace

TEST_F(CliEndToEnd, SecondProcessHandsLinksToTheInstance)
{
    startInstance();
    const Run handed = run({"https://alpha.example/a", "https://other.example/b"});
    EXPECT_EQ(handed.status, 0) << handed.err;
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Alpha", "https://alpha.example/a")
                && logged("org.example.Beta", "https://other.example/b");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_FALSE(logged("org.example.Beta", "https://alpha.example/a"));
}

TEST_F(CliEndToEnd, LinksHandedByManyProcessesAtOnceEachStartTheBrowserOnce)
{
    // web links start the entry's program directly; mail links go through the desktop's own launch
    testsupport::writeRecordingBrowser(m_home->applications(),
        m_root,
        "org.example.Mail",
        "Mail",
        "x-scheme-handler/mailto;");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    mailGoesTo("org.example.Mail");
    startInstance();
    struct Case {
        std::string id;
        std::string link;
    };
    const std::vector<Case> cases{
        {"org.example.Beta", "https://other.example/at-once/"},
        {"org.example.Mail", "mailto:at-once@example.org?subject="},
    };
    constexpr int count = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<std::unique_ptr<QProcess>> clients;
        std::vector<std::string> links;
        for (int i = 0; i < count; ++i) {
            links.push_back(c.link + std::to_string(i));
            auto &client = clients.emplace_back(std::make_unique<QProcess>());
            client->setProcessEnvironment(m_environment);
            client->start(QString::fromStdString(m_program.string()), qtArguments({links.back()}));
        }
        for (std::size_t i = 0; i < clients.size(); ++i) {
            SCOPED_TRACE(links[i]);
            EXPECT_TRUE(clients[i]->waitForFinished(clientDeadlineMs));
            EXPECT_EQ(clients[i]->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(clients[i]->exitCode(), 0) << clients[i]->readAllStandardError().toStdString();
        }
        const testsupport::RecordingProgram browser{m_root / "bin" / (c.id + ".sh"), m_root / "out", c.id};
        const auto started = [&] {
            std::vector<std::string> found;
            for (const std::vector<std::string> &args : browser.starts()) {
                found.insert(found.end(), args.begin(), args.end());
            }
            std::sort(found.begin(), found.end());
            return found;
        };
        const auto logLines = [&] {
            std::vector<std::string> found;
            std::istringstream in(readText(browser.logFile()));
            for (std::string line; std::getline(in, line);) {
                found.push_back(line);
            }
            std::sort(found.begin(), found.end());
            return found;
        };
        // each link once, in a start of its own and in the log; none lost, none started twice
        std::sort(links.begin(), links.end());
        EXPECT_TRUE(waitUntil(
            [&] {
                return started().size() >= links.size() && logLines().size() >= links.size();
            },
            std::chrono::milliseconds(clientDeadlineMs * 3)));
        EXPECT_EQ(started(), links);
        EXPECT_EQ(logLines(), links);
        EXPECT_EQ(browser.starts().size(), links.size());
    }
}

TEST_F(CliEndToEnd, AStandInBrowserRecordsEveryStartWhenProcessNumbersComeBack)
{
    // subshells share their shell's process number, as two starts do once the numbers wrap around
    const testsupport::RecordingProgram browser = testsupport::writeRecorder(m_root / "again", "again");
    const std::vector<std::string> links{"https://one.example/", "https://two.example/", "https://three.example/"};
    std::string shell;
    for (const std::string &link : links) {
        shell += "(set -- '" + link + "'; . '" + browser.script.string() + "'); ";
    }
    ASSERT_EQ(run("/bin/sh", {"-c", shell}).status, 0);
    std::vector<std::string> recorded;
    for (const std::vector<std::string> &args : browser.starts()) {
        recorded.insert(recorded.end(), args.begin(), args.end());
    }
    std::sort(recorded.begin(), recorded.end());
    std::vector<std::string> expected = links;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recorded, expected);
}

TEST_F(CliEndToEnd, FirstProcessRoutesItsOwnLinks)
{
    startInstance({"https://alpha.example/first"});
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Alpha", "https://alpha.example/first");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

TEST_F(CliEndToEnd, AColdLinkGivesThePromptBackAndLeavesTheInstanceRunning)
{
    ASSERT_FALSE(instanceAnswers());
    const std::string link = "https://alpha.example/cold";
    const Run click = run({link});
    EXPECT_TRUE(click.ended) << "the command never returned";
    EXPECT_EQ(click.status, 0) << click.err;
    // the command says nothing; what the instance says goes to its background log
    EXPECT_EQ(click.out, "");
    EXPECT_EQ(click.err, "");
    EXPECT_TRUE(waitUntil(
        [&] {
            return logged("org.example.Alpha", link);
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    // the instance it started runs on, in a session of its own, and opened the link once
    const auto pid = instancePid();
    ASSERT_TRUE(pid);
    EXPECT_EQ(::getsid(*pid), *pid);
    const Run again = run({"https://alpha.example/warm"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(waitUntil(
        [&] {
            return logged("org.example.Alpha", "https://alpha.example/warm");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_EQ(timesLogged("org.example.Alpha", link), 1U);
    EXPECT_EQ(instancePid(), pid);
}

// A quit sent to the command while the instance it started takes the links is passed on: the instance takes them,
// hands them on as it does when it quits, and gives up the name.
TEST_F(CliEndToEnd, AQuitToAColdLinkIsPassedOnAndTheLinkStillGoes)
{
    ASSERT_FALSE(instanceAnswers());
    const std::string link = "https://alpha.example/quit";
    QProcess click;
    click.setProcessEnvironment(m_environment);
    click.start(QString::fromStdString(m_program.string()), {QString::fromStdString(link)});
    ASSERT_TRUE(click.waitForStarted(clientDeadlineMs));
    // as soon as it holds the quit signals (its first instruction), as early as a quit can be anything but fatal
    const std::string status = "/proc/" + std::to_string(click.processId()) + "/status";
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string text = readText(status);
            const std::size_t at = text.find("SigBlk:\t");
            return at != std::string::npos
                && (std::stoull(text.substr(at + 8, 16), nullptr, 16) & (1U << (SIGTERM - 1))) != 0;
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    ::kill(static_cast<pid_t>(click.processId()), SIGTERM);
    ASSERT_TRUE(click.waitForFinished(clientDeadlineMs));
    EXPECT_EQ(click.exitStatus(), QProcess::NormalExit) << "the signal ended it before the links were taken";
    EXPECT_EQ(click.exitCode(), 0) << click.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return !instanceAnswers() && (logged("org.example.Alpha", link) || logged("org.example.Beta", link));
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_TRUE(waitGone(processesWith(link))) << "the instance did not quit";
    EXPECT_EQ(timesLogged("org.example.Alpha", link) + timesLogged("org.example.Beta", link), 1U);
}

// A frozen instance (stopped) is said to be one, in this program's words, not the bus library's.
TEST_F(CliEndToEnd, AnActionToAFrozenInstanceSaysItDidNotAnswer)
{
    startInstance();
    const auto pid = instancePid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
    // the action waits as long as any call to the instance does, then says so
    const Run answer = run(m_program, {"where", "https://alpha.example/"}, 3 * clientDeadlineMs);
    ::kill(*pid, SIGCONT);
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.err, "brantle: the running Brantle did not answer in time\n");
}

TEST_F(CliEndToEnd, AnActionStartsTheApplicationWhenNoneRuns)
{
    ASSERT_FALSE(instanceAnswers());
    const Run answer = run({"where", "https://alpha.example/"});
    EXPECT_EQ(answer.status, 0) << answer.err;
    EXPECT_FALSE(answer.out.empty());
    // the application it started runs on; it ends here
    ASSERT_TRUE(instanceAnswers());
    const QDBusReply<uint> pid =
        QDBusConnection::sessionBus().interface()->servicePid(QString::fromStdString(m_busName));
    ASSERT_TRUE(pid.isValid());
    ASSERT_EQ(::kill(static_cast<pid_t>(pid.value()), SIGTERM), 0);
    EXPECT_TRUE(waitUntil(
        [this] {
            return !instanceAnswers();
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

// The command that starts the application is carried out once it can be: the picker asked for shows once the start
// has ended, and the command says so. Its link then waits for a choice (the rules are not asked), and a quit sends
// it where routing paused sends links, once.
TEST_F(CliEndToEnd, AColdOpenWithThePickerShowsThePicker)
{
    ASSERT_FALSE(instanceAnswers());
    const std::string link = "https://alpha.example/cold-picker";
    const Run asked = run({"open", link, "--picker"});
    EXPECT_TRUE(asked.ended) << "the command never returned";
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.err, "");
    const auto pid = instancePid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    EXPECT_TRUE(waitGone({*pid})) << "the instance did not quit";
    EXPECT_TRUE(waitUntil(
        [&] {
            return logged("org.example.Alpha", link) || logged("org.example.Beta", link);
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_EQ(timesLogged("org.example.Beta", link), 1U);
    EXPECT_EQ(timesLogged("org.example.Alpha", link), 0U) << "the rules were asked: no picker showed";
}

TEST_F(CliEndToEnd, WithoutASessionBusEachClickRoutesItsLinkAndLeaves)
{
    // no bus named, and a runtime folder without one: no later click could reach an instance
    const fs::path runtime = m_root / "runtime-without-bus";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    for (const char *link : {"https://alpha.example/one", "https://alpha.example/two"}) {
        SCOPED_TRACE(link);
        const Run click = run({link});
        EXPECT_TRUE(click.ended) << "the process stayed";
        EXPECT_EQ(click.status, 0) << click.err;
        EXPECT_TRUE(waitUntil(
            [&] {
                return logged("org.example.Alpha", link);
            },
            std::chrono::milliseconds(clientDeadlineMs)));
        // the instance the click started leaves once nothing waits
        EXPECT_TRUE(waitGone(processesWith(link))) << "the instance stayed";
    }
    EXPECT_FALSE(instanceAnswers());
}

TEST_F(CliEndToEnd, AnInstanceThatCannotStartSaysWhyAtOnce)
{
    const fs::path state = m_root / "state";
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(state.string()));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.remove(QStringLiteral("DISPLAY"));
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const Run answer = run({"where", "https://alpha.example/"});
    EXPECT_EQ(answer.status, 1);
    EXPECT_NE(answer.err.find("could not connect to display"), std::string::npos) << answer.err;
    const fs::path log = state / "com.gantrix.Brantle/brantle.log";
    EXPECT_NE(answer.err.find(log.string()), std::string::npos) << answer.err;
    EXPECT_NE(readText(log).find("could not connect to display"), std::string::npos);
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(instanceAnswers());
}

// Only a regular file is the background log: a pipe put in its place (which nobody reads) holds neither a start for
// an action nor one for a link, and the start goes on without a log.
TEST_F(CliEndToEnd, APipeInThePlaceOfTheLogNeverHoldsAStart)
{
    const fs::path state = m_root / "state";
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(state.string()));
    const fs::path log = state / "com.gantrix.Brantle/brantle.log";
    fs::create_directories(log.parent_path());
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    const std::string link = "https://alpha.example/piped";
    const std::vector<std::vector<std::string>> commands{{"pause"}, {link}};
    for (const auto &command : commands) {
        SCOPED_TRACE(command.front());
        ASSERT_FALSE(instanceAnswers());
        const Run ran = run(command);
        EXPECT_TRUE(ran.ended) << "the start waited for the pipe";
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_TRUE(instanceAnswers());
        EXPECT_EQ(fs::symlink_status(log).type(), fs::file_type::fifo);
        if (const auto pid = instancePid()) {
            ::kill(*pid, SIGTERM);
            waitGone({*pid});
        }
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            return logged("org.example.Alpha", link) || logged("org.example.Beta", link);
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

TEST_F(CliEndToEnd, WhereTellsTheRuleThatDecides)
{
    startInstance();
    const Destination alpha = m_settings.rules[0].destination;
    const std::string byRule =
        Words::why(Why{Why::Rule{m_settings.rules[0].id}}, alpha, m_settings.rules, browserNames()) + "\n";
    const Destination beta{Destination::Open{Target{"org.example.Beta", std::nullopt, false, false}}};
    const std::string byFallback = Words::why(Why{Why::Fallback{}}, beta, m_settings.rules, browserNames()) + "\n";
    EXPECT_EQ(where("https://www.alpha.example/page"), byRule);
    EXPECT_EQ(where("https://other.example/"), byFallback);
    // nothing was opened
    EXPECT_FALSE(fs::exists(logOf("org.example.Alpha")));
    EXPECT_FALSE(fs::exists(logOf("org.example.Beta")));

    const Run refused = run({"open", "tel:123"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "That isn't a web or email link.\n");
}

TEST_F(CliEndToEnd, PauseLinksNeedTheKeyOfThisLaunch)
{
    startInstance();
    ASSERT_TRUE(waitUntil(
        [this] {
            return !readText(widgetFile()).empty();
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    const std::string key = nlohmann::json::parse(readText(widgetFile())).at("key");
    const std::string unpaused = where("https://other.example/");
    const std::string before = readText(settingsFile());

    // commands that mean nothing here are refused with the reason, to the caller and in the log
    struct Case {
        std::string link;
        std::string said;
    };
    const Case cases[] = {
        {"brantle://pause", Words::commandNeedsKey("\u201Cbrantle://pause\u201D")},
        {"brantle://pause?key=6F1D1A6E-0000-4000-8000-000000000001",
            Words::commandNeedsKey("\u201Cbrantle://pause?key=6F1D1A6E-0000-4000-8000-000000000001\u201D")},
        {"brantle:open?url=https%3A%2F%2Falpha.example%2F",
            Words::notACommand("\u201Cbrantle:open?url=https%3A%2F%2Falpha.example%2F\u201D", "Brantle")},
        {"brantle://nothing", Words::notACommand("\u201Cbrantle://nothing\u201D", "Brantle")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const QDBusMessage reply = openCall({c.link});
        EXPECT_EQ(reply.errorName().toStdString(), "com.gantrix.Brantle.Error.NotACommand");
        EXPECT_EQ(reply.errorMessage().toStdString(), c.said);
        const Run refused = run({c.link});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("Error."), std::string::npos) << "the bus's name for the error: " << refused.err;
        EXPECT_EQ(where("https://other.example/"), unpaused);
    }
    // beside a link they are dropped and the link is routed: the call did not fail
    const Run mixed = run({"brantle://pause", "https://mixed.example/", "brantle://nothing"});
    EXPECT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Beta", "https://mixed.example/");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_EQ(where("https://other.example/"), unpaused);
    EXPECT_EQ(readText(settingsFile()), before);
    EXPECT_FALSE(fs::exists(logOf("org.example.Alpha")));

    EXPECT_EQ(run({"brantle://pause?key=" + key}).status, 0);
    EXPECT_NE(where("https://other.example/"), unpaused);
    EXPECT_TRUE(waitUntil(
        [this] {
            const std::string text = readText(settingsFile());
            return !text.empty() && nlohmann::json::parse(text).at("paused") == true;
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

TEST_F(CliEndToEnd, AClaimedSourceIsBelievedOnlyFromTheExtensions)
{
    startInstance();
    // this test is no extension: its claim to be the share extension is not believed
    EXPECT_EQ(run({"brantle://open?url=https%3A%2F%2Fshared.example%2F&from=share"}).status, 0);
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Beta", "https://shared.example/");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_FALSE(logged("org.example.Alpha", "https://shared.example/"));
}

TEST_F(CliEndToEnd, BadInputLeavesTheInstanceAnswering)
{
    startInstance();
    const std::string unpaused = where("https://other.example/");
    // own commands that mean nothing are refused, a link is routed
    const std::vector<std::pair<std::string, int>> bad{{"brantle://open?url=%ZZ&from=share", 1},
        {"brantle://", 1},
        {"brantle://pause?key=", 1},
        {"brantle-beta://open?url=https%3A%2F%2Fa.example", 1},
        // the kernel takes arguments of up to 128 KiB each
        {"https://other.example/" + std::string(120 * 1024, 'x'), 0}};
    for (const auto &[argument, status] : bad) {
        SCOPED_TRACE(argument.substr(0, 60));
        EXPECT_EQ(run({argument}).status, status);
    }
    EXPECT_EQ(where("https://other.example/"), unpaused);
    EXPECT_FALSE(logged("org.example.Alpha", "https://a.example"));
}

TEST_F(CliEndToEnd, OneOversizedCallLeavesTheInstanceAnswering)
{
    startInstance();
    const std::string unpaused = where("https://other.example/");
    // more than libdbus keeps unread on a connection by default
    const QString big(64 * 1024 * 1024, QLatin1Char('a'));
    struct Case {
        const char *name;
        const char *interface;
        const char *method;
        QList<QVariant> arguments;
    };
    const Case cases[] = {
        {"a link to open", "com.gantrix.Brantle.Actions", "OpenLink", {big, false}},
        {"a link to look up", "com.gantrix.Brantle.Actions", "WhereWillItOpen", {big}},
        {"an unknown method", "com.gantrix.Brantle.Actions", "NoSuchAction", {big}},
        {"a wrong signature", "org.freedesktop.Application", "Open", {big}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // refused, or on a busy machine not answered in the caller's time
        EXPECT_EQ(busCall(c.interface, c.method, c.arguments).type(), QDBusMessage::ErrorMessage);
        // and every call after it is answered
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(where("https://other.example/"), unpaused);
        }
    }
}

TEST_F(CliEndToEnd, TerminationWritesTheWaitingSave)
{
    startInstance();
    EXPECT_EQ(run({"pause"}).status, 0);
    // at once, well within the save's quiet time
    ASSERT_EQ(::kill(static_cast<pid_t>(m_instance.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_instance.waitForFinished(clientDeadlineMs));
    EXPECT_EQ(m_instance.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_instance.exitCode(), 0);
    const std::string text = readText(settingsFile());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(nlohmann::json::parse(text).at("paused"), true);
}

TEST_F(CliEndToEnd, ListsTheBrowsersAndAddsRules)
{
    startInstance();
    const Run browsers = run({"browsers"});
    EXPECT_EQ(browsers.status, 0) << browsers.err;
    EXPECT_EQ(browsers.out, "org.example.Alpha\tAlpha Browser\norg.example.Beta\tBeta Browser\n");

    const Run missing = run({"new-rule", "--site", "x.example", "--browser", "org.example.Nope"});
    EXPECT_EQ(missing.status, 1);
    // the action's own answer, and nothing after it
    EXPECT_EQ(missing.err, "That browser isn't on this computer.\n");
    const Run added = run({"new-rule", "--site", "beta.example", "--browser", "org.example.Beta"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_FALSE(added.out.empty());
    EXPECT_EQ(run({"resume"}).status, 0);
    // the command a desktop binds to keys where no global shortcut can be had: an empty clipboard opens nothing,
    // and the command says so
    const Run clipboard = run({"open-clipboard"});
    EXPECT_EQ(clipboard.status, 1);
    EXPECT_EQ(clipboard.err, "Not opened: the clipboard is empty\n");
    const Run usage = run({"new-rule", "--site", "beta.example"});
    EXPECT_EQ(usage.status, 2);
    // a browser's name or desktop-file ID stands for its identifier
    for (const std::string typed : {"beta browser", "org.example.Beta.desktop"}) {
        SCOPED_TRACE(typed);
        const Run named = run({"new-rule", "--site", "named.example", "--browser", typed});
        EXPECT_EQ(named.status, 0) << named.err;
    }
}

TEST_F(CliEndToEnd, MistypedCommandsAreUsageErrorsThatStartNothing)
{
    const fs::path application = m_program.parent_path() / "brantle-app";
    // a word that is no command is no link either, nor is an empty text: with nothing left to route the call fails,
    // naming it (a control character written as the other messages write it)
    const struct {
        std::string word;
        std::string named;
    } words[] = {
        {"pasue", "pasue"},
        {"stop", "stop"},
        {"", ""},
        {"a\nb/c", "a\\x0ab/c"},
    };
    for (const auto &w : words) {
        SCOPED_TRACE(w.named);
        for (const fs::path &program : {m_program, application}) {
            const Run refused = run(program, {w.word});
            EXPECT_EQ(refused.status, 1);
            EXPECT_NE(refused.err.find(Words::notALinkOrFile("\u201C" + w.named + "\u201D")), std::string::npos)
                << refused.err;
            EXPECT_TRUE(refused.out.empty());
        }
    }
    // nothing after "--" is an option: such a text is no link either
    const Run afterEnd = run(application, {"--", "--renderer-cmd-prefix=/tmp/x"});
    EXPECT_EQ(afterEnd.status, 1);
    EXPECT_NE(afterEnd.err.find(Words::notALinkOrFile("\u201C--renderer-cmd-prefix=/tmp/x\u201D")), std::string::npos)
        << afterEnd.err;
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{{"-v"},
             {"--renderer-cmd-prefix=/tmp/x"},
             {"where", "--", "-P"},
             {"where", "not a link"},
             {"open", "relative/path"}}) {
        SCOPED_TRACE(arguments.back());
        const Run refused = run(application, arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("Try `brantle --help`."), std::string::npos) << refused.err;
        EXPECT_TRUE(refused.out.empty());
    }
    const Run version = run(application, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out,
        "Brantle "
            + nlohmann::json::parse(readText(fs::path(BRANTLE_BUILD_DIR) / "Brantle/main/Info.json"))
                  .at("CFBundleShortVersionString")
                  .get<std::string>()
            + "\n");
    EXPECT_FALSE(instanceAnswers());
}

TEST_F(CliEndToEnd, EachTextOfTheCommandLineStandsAlone)
{
    const auto texts = [](const std::string &tag) {
        return std::vector<std::string>{"https://other.example/" + tag + "/a",
            "notalink",
            "brantle://bogus",
            "/no/such/file-" + tag,
            "https://other.example/" + tag + "/b"};
    };
    const auto routed = [this](const std::vector<std::string> &given) {
        return waitUntil(
            [&] {
                return logged("org.example.Beta", given.front()) && logged("org.example.Beta", given.back());
            },
            std::chrono::milliseconds(clientDeadlineMs));
    };
    const std::string notALink = Words::notALinkOrFile("\u201Cnotalink\u201D");
    const std::string notACommand = Words::notACommand("\u201Cbrantle://bogus\u201D", "Brantle");
    const auto noFile = [](const std::string &tag) {
        return Words::cliNoSuchFile("/no/such/file-" + tag);
    };

    // the first process routes the links it was started with and names what it dropped
    m_instanceErrors = m_root / "instance-errors.txt";
    startInstance(texts("cold"));
    EXPECT_TRUE(routed(texts("cold")));
    const std::string said = readText(m_instanceErrors);
    EXPECT_NE(said.find(notALink), std::string::npos) << said;
    EXPECT_NE(said.find(notACommand), std::string::npos) << said;
    EXPECT_NE(said.find(noFile("cold")), std::string::npos) << said;

    // a second process hands the links over, through the forwarder and through the application's own client
    const fs::path application = m_program.parent_path() / "brantle-app";
    for (const fs::path &program : {m_program, application}) {
        const std::vector<std::string> given = texts(program.filename().string());
        SCOPED_TRACE(program.filename().string());
        const Run handed = run(program, given);
        EXPECT_EQ(handed.status, 0) << handed.err;
        EXPECT_NE(handed.err.find(notALink), std::string::npos) << handed.err;
        EXPECT_NE(handed.err.find(notACommand), std::string::npos) << handed.err;
        EXPECT_NE(handed.err.find(noFile(program.filename().string())), std::string::npos) << handed.err;
        EXPECT_EQ(handed.err.find("Error."), std::string::npos) << handed.err;
        EXPECT_TRUE(routed(given));
    }
    // nothing left to route: the call fails and says why
    const Run nothing = run({"notalink", "brantle://bogus", "/no/such/file-nothing"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find(notALink), std::string::npos) << nothing.err;
    EXPECT_NE(nothing.err.find(notACommand), std::string::npos) << nothing.err;
    EXPECT_NE(nothing.err.find(noFile("nothing")), std::string::npos) << nothing.err;
    // a file that is not there, alone, through the forwarder and through the application's own client
    for (const fs::path &program : {m_program, application}) {
        SCOPED_TRACE(program.filename().string() + " alone");
        const std::string missing = "/no/such/file-" + program.filename().string() + "-alone";
        const Run alone = run(program, {missing});
        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(alone.err, "brantle: " + Words::cliNoSuchFile(missing) + "\n");
    }
    EXPECT_TRUE(instanceAnswers());
    // no file that is not there reached a browser
    for (const char *browser : {"org.example.Alpha", "org.example.Beta"}) {
        EXPECT_EQ(readText(logOf(browser)).find("/no/such/file"), std::string::npos) << browser;
    }
}

TEST_F(CliEndToEnd, TheSenderIsTheAppThatRanTheForwarder)
{
    // a real program file of a desktop app that runs the forwarder as its child, as a mail program does for a link
    const fs::path runner = "/usr/bin/timeout";
    if (!fs::exists(runner)) {
        FAIL() << "no " << runner;
    }
    const fs::path sender = m_root / "bin" / "sender";
    fs::copy_file(runner, sender);
    testsupport::writeDesktopEntry(m_root / "data/applications", "org.example.Sender", "Sender", sender, "%U", "");
    Rule fromSender;
    fromSender.sources = {Source{Source::App{"org.example.Sender"}}};
    fromSender.destination.value = Destination::Open{Target{"org.example.Alpha", std::nullopt, false, false}};
    m_settings.rules.push_back(fromSender);
    writeSettings();

    // the first click starts the instance, the second finds it
    for (const std::string link : {"https://sent.example/cold", "https://sent.example/warm"}) {
        SCOPED_TRACE(link);
        QProcess click;
        click.setProcessEnvironment(m_environment);
        click.start(QString::fromStdString(sender.string()),
            {QStringLiteral("20"), QString::fromStdString(m_program.string()), QString::fromStdString(link)});
        ASSERT_TRUE(click.waitForFinished(clientDeadlineMs));
        EXPECT_EQ(click.exitCode(), 0) << click.readAllStandardError().toStdString();
        EXPECT_TRUE(waitUntil(
            [&] {
                return logged("org.example.Alpha", link);
            },
            std::chrono::milliseconds(clientDeadlineMs)));
        EXPECT_FALSE(logged("org.example.Beta", link));
    }
}

TEST_F(CliEndToEnd, OptionsAndOtherNonLinksNeverReachABrowser)
{
    startInstance();
    // over the bus, as any program may call: such a text is dropped and the link beside it routed; alone, it is
    // refused
    const std::vector<std::string> texts{"--renderer-cmd-prefix=/tmp/x", "-P evil", "plain words", "relative/path"};
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        // a link of its own each time: the same link again from an unnamed caller would be a bounce
        const std::string first = "https://other.example/first-" + std::to_string(&text - texts.data());
        EXPECT_EQ(openCall({first, text}).type(), QDBusMessage::ReplyMessage);
        const QDBusMessage reply = openCall({text});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName().toStdString(), "com.gantrix.Brantle.Error.NotALinkOrFile");
        EXPECT_NE(reply.errorMessage().toStdString().find(text), std::string::npos) << "the error names the text";
    }
    // on the command line, through the forwarder and through the application's own client
    const fs::path application = m_program.parent_path() / "brantle-app";
    for (const fs::path &program : {m_program, application}) {
        for (const std::vector<std::string> &arguments :
            std::vector<std::vector<std::string>>{{"--", "-P evil"}, {"-P"}}) {
            SCOPED_TRACE(program.filename().string() + " " + arguments.back());
            const Run refused = run(program, arguments);
            EXPECT_NE(refused.status, 0);
            EXPECT_FALSE(refused.err.empty());
        }
        // switches are never links: at most the application is shown
        run(program, {"--", "--renderer-cmd-prefix=/tmp/x"});
    }
    EXPECT_EQ(run({"https://other.example/after"}).status, 0);
    const std::size_t links = texts.size() + 1;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string text = readText(logOf("org.example.Beta"));
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == links;
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    // nothing else reached any browser: the browsers write their arguments in an order of their own
    std::istringstream lines(readText(logOf("org.example.Beta")));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("https://other.example/first-") || line == "https://other.example/after") << line;
    }
    EXPECT_TRUE(logged("org.example.Beta", "https://other.example/after"));
    EXPECT_FALSE(fs::exists(logOf("org.example.Alpha")));
}

TEST_F(CliEndToEnd, LinksUpToWhatAProgramCanTakeAndAHundredAtOnce)
{
    startInstance();
    const std::string base = "https://other.example/";
    const std::string longest = base + std::string(BrantleIntentError::maxLinkBytes - base.size(), 'x');
    const Run handed = run({longest});
    EXPECT_EQ(handed.status, 0) << handed.err;
    ASSERT_TRUE(waitUntil(
        [&] {
            return logged("org.example.Beta", longest);
        },
        std::chrono::milliseconds(clientDeadlineMs)));

    // one byte more is refused before it is parsed, over the bus, as the own scheme's open and as an action
    const QDBusMessage tooLong = openCall({longest + "x"});
    EXPECT_EQ(tooLong.errorName().toStdString(), "com.gantrix.Brantle.Error.LinkTooLong");
    // the own scheme's open is measured by the link it carries, however much escaping made it longer
    const std::string own =
        "brantle://open?url=" + gantrix::percentEncode(longest + "x", gantrix::CharacterSet::unreserved());
    EXPECT_EQ(openCall({own}).errorName().toStdString(), "com.gantrix.Brantle.Error.LinkTooLong");
    // (the command line cannot even carry it: the kernel refuses to start a program with it)
    const QDBusMessage whereTooLong =
        busCall("com.gantrix.Brantle.Actions", "WhereWillItOpen", {QString::fromStdString(longest + "x")});
    EXPECT_EQ(whereTooLong.errorName().toStdString(), "com.gantrix.Brantle.Error.LinkTooLong");
    EXPECT_EQ(whereTooLong.errorMessage().toStdString(), BrantleIntentError::linkTooLong().what());

    std::vector<std::string> many;
    for (std::size_t i = 0; i <= BrantleIntentError::maxLinksAtOnce; ++i) {
        many.push_back(base + "many/" + std::to_string(i));
    }
    const Run tooMany = run(many);
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_NE(tooMany.err.find(BrantleIntentError::tooManyLinks().what()), std::string::npos) << tooMany.err;
    many.pop_back();
    // a hundred are taken at once and then handed off in order
    const Run hundred = run(many);
    EXPECT_EQ(hundred.status, 0) << hundred.err;
    const auto lines = [this] {
        std::vector<std::string> found;
        std::istringstream in(readText(logOf("org.example.Beta")));
        for (std::string line; std::getline(in, line);) {
            found.push_back(line);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    std::vector<std::string> expected = many;
    expected.push_back(longest);
    std::sort(expected.begin(), expected.end());
    // a hundred browser starts take a while on a busy machine
    EXPECT_TRUE(waitUntil(
        [&] {
            return lines().size() >= expected.size();
        },
        std::chrono::milliseconds(clientDeadlineMs * 6)));
    EXPECT_EQ(lines(), expected);
}

// A call of more links than one call takes is told so at once, whatever its size and however many of its caller's
// links wait: never to try again, which would never help.
TEST_F(CliEndToEnd, ACallOfTooManyLinksIsToldSoAtOnceWhateverItsSize)
{
    startInstance();
    const std::string tooMany = "com.gantrix.Brantle.Error.TooManyLinks";
    struct Case {
        std::size_t links;
        std::string error;
    };
    // the hundred taken first still wait for their turn when the others come
    const Case cases[] = {{100, ""}, {101, tooMany}, {150, tooMany}, {201, tooMany}, {1000, tooMany}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.links);
        std::vector<std::string> links;
        for (std::size_t i = 0; i < c.links; ++i) {
            links.push_back("https://many.example/" + std::to_string(c.links) + "/" + std::to_string(i));
        }
        const QDBusMessage answer = openCall(links);
        EXPECT_EQ(answer.errorName().toStdString(), c.error) << answer.errorMessage().toStdString();
        if (c.error.empty()) {
            continue;
        }
        EXPECT_EQ(answer.errorMessage().toStdString(), BrantleIntentError::tooManyLinks().what());
        // the command line hands them over as they are, and says the same
        const Run handed = run(links);
        EXPECT_EQ(handed.status, 1);
        EXPECT_NE(handed.err.find(BrantleIntentError::tooManyLinks().what()), std::string::npos) << handed.err;
    }
    // the hundred taken have all opened, and nothing else, before the test's folder goes: a busy machine starts the
    // browsers slowly, so the wait lasts while they keep coming
    for (std::size_t opened = timesLoggedIn("org.example.Beta"); opened < 100;) {
        const std::size_t before = opened;
        waitUntil(
            [&] {
                opened = timesLoggedIn("org.example.Beta");
                return opened >= 100 || opened > before;
            },
            std::chrono::milliseconds(clientDeadlineMs));
        if (opened == before) {
            ADD_FAILURE() << "no browser start for a while after " << opened;
            break;
        }
    }
    EXPECT_EQ(timesLoggedIn("org.example.Beta"), 100U);
}

TEST_F(CliEndToEnd, BusActionsRefuseWhatOpeningRefusesAndWhatIsTooLarge)
{
    startInstance();
    const QString link = QStringLiteral("https://alpha.example/");
    const QString huge(2 * 1024 * 1024, QLatin1Char('a'));
    struct Case {
        const char *name;
        const char *method;
        QList<QVariant> arguments;
        std::string error;
    };
    const std::vector<Case> cases{
        {"opening an option", "OpenLink", {QStringLiteral("-P evil"), false}, "com.gantrix.Brantle.Error.NotALink"},
        {"asking where an option opens",
            "WhereWillItOpen",
            {QStringLiteral("-P evil")},
            "com.gantrix.Brantle.Error.NotALink"},
        {"asking where a huge text opens", "WhereWillItOpen", {huge}, "com.gantrix.Brantle.Error.LinkTooLong"},
        {"opening a huge text", "OpenLink", {huge, false}, "com.gantrix.Brantle.Error.LinkTooLong"},
        {"a rule for a huge site",
            "NewRule",
            {huge, QString(), QStringLiteral("org.example.Beta"), QString()},
            "org.freedesktop.DBus.Error.LimitsExceeded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage answer = busCall("com.gantrix.Brantle.Actions", c.method, c.arguments);
        EXPECT_EQ(answer.errorName().toStdString(), c.error) << answer.errorMessage().toStdString();
    }
    // the command line's door says the same before it asks
    const Run where = run({"where", "-P evil"});
    EXPECT_NE(where.status, 0);
    EXPECT_EQ(run({"where", link.toStdString()}).status, 0);
}

TEST_F(CliEndToEnd, AnInstallIntoAnyPrefixRoutesLinksOpenedByTheDesktop)
{
    // the build tree this test program belongs to, installed as a user would with --prefix, and staged with DESTDIR
    const fs::path build = m_program.parent_path().parent_path();
    const fs::path prefix = m_root / "prefix";
    QProcessEnvironment env = m_environment;
    env.remove(QStringLiteral("DESTDIR"));
    // a browser of the installing user: its manifests are written when Brantle starts for that user, not by an install
    const fs::path browser = m_home->configHome() / "chromium";
    fs::create_directories(browser);
    const fs::file_time_type before = fs::file_time_type::clock::now();
    ASSERT_EQ(runTool("cmake", {"--install", build.string(), "--prefix", prefix.string()}, env), 0);
    env.insert(QStringLiteral("DESTDIR"), QString::fromStdString((m_root / "stage").string()));
    ASSERT_EQ(runTool("cmake", {"--install", build.string(), "--prefix", "/opt/brantle"}, env), 0);
    // the build folder may be one the installing user cannot write: installing writes nothing there but the list
    // of installed files cmake itself keeps
    std::vector<std::string> written;
    for (auto at = fs::recursive_directory_iterator(build); at != fs::recursive_directory_iterator(); ++at) {
        const std::string name = at->path().filename().string();
        if (at->is_directory() && (name == "Testing" || name == "gallery")) {
            at.disable_recursion_pending();
        } else if (at->is_regular_file() && !name.starts_with("install_manifest") && at->last_write_time() >= before) {
            written.push_back(at->path().string());
        }
    }
    EXPECT_EQ(written, std::vector<std::string>{});
    EXPECT_EQ(fs::directory_iterator(browser), fs::directory_iterator()) << "the install wrote into the home folder";

    struct Case {
        fs::path applications; ///< where the entry lies
        std::string program; ///< what it names
        bool database; ///< the folder's database refreshed; a staged one is left to the package's trigger
    };
    for (const Case &c : {Case{prefix / "share/applications", (prefix / "bin/brantle").string(), true},
             Case{m_root / "stage/opt/brantle/share/applications", "/opt/brantle/bin/brantle", false}}) {
        SCOPED_TRACE(c.applications);
        const fs::path entry = c.applications / "com.gantrix.Brantle.desktop";
        const std::string text = readText(entry);
        EXPECT_NE(text.find("\nExec=" + c.program + " %U\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nTryExec=" + c.program + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nExec=" + c.program + " pause\n"), std::string::npos) << text;
        EXPECT_EQ(runTool("desktop-file-validate", {entry.string()}, env), 0);
        // the folder's database, through which the desktop sees the link kinds, is the installed one
        if (!c.database) {
            EXPECT_FALSE(fs::exists(c.applications / "mimeinfo.cache"));
            continue;
        }
        EXPECT_NE(
            readText(c.applications / "mimeinfo.cache").find("x-scheme-handler/brantle=com.gantrix.Brantle.desktop"),
            std::string::npos);
    }

    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"),
        QString::fromStdString((prefix / "share").string()) + QStringLiteral(":/usr/share"));
    xdgOpenReachesTheBrowser("https://other.example/installed");
}

TEST_F(CliEndToEnd, AnInstallClaimsNoKindOfLinkUntilTheUserAsks)
{
    // other apps that open web links, mail and more sit in the system's folder; the install goes to the user's own,
    // which the desktop reads first
    const fs::path system = m_root / "system-data/applications";
    fs::create_directories(system);
    testsupport::writeRecordingBrowser(system,
        m_root,
        "org.example.Gamma",
        "Gamma Browser",
        "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/ssh;");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(system));
    fs::remove_all(m_home->applications());
    QProcessEnvironment env = m_environment;
    env.remove(QStringLiteral("DESTDIR"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QString::fromStdString((m_root / "system-data").string()));
    // a session without a desktop of its own, where the generic tools read the folders' databases
    for (const char *name : {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "BROWSER"}) {
        env.remove(QString::fromLatin1(name));
    }
    const auto answer = [&env](const QString &tool, const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(tool, arguments);
        if (!process.waitForFinished(clientDeadlineMs)) {
            ADD_FAILURE() << tool.toStdString() << " did not answer";
            return std::string();
        }
        const std::string out = process.readAllStandardOutput().toStdString();
        return out.substr(0, out.find('\n'));
    };
    const std::vector<std::string> schemes{"http", "https", "mailto", "tel", "ssh", "sftp", "ftp", "webcal", "magnet"};
    const auto handlers = [&] {
        std::map<std::string, std::string> found;
        for (const std::string &scheme : schemes) {
            found[scheme] = answer(QStringLiteral("gio"),
                {QStringLiteral("mime"), QString::fromStdString("x-scheme-handler/" + scheme)});
        }
        found["default-web-browser"] =
            answer(QStringLiteral("xdg-settings"), {QStringLiteral("get"), QStringLiteral("default-web-browser")});
        return found;
    };
    const std::map<std::string, std::string> before = handlers();
    ASSERT_NE(before.at("default-web-browser"), "") << "xdg-settings is missing";
    ASSERT_NE(before.at("https").find("org.example.Gamma.desktop"), std::string::npos) << before.at("https");

    const fs::path data = m_root / "user-prefix";
    ASSERT_EQ(
        runTool("cmake", {"--install", m_program.parent_path().parent_path().string(), "--prefix", data.string()}, env),
        0);
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((data / "share").string()));
    const std::map<std::string, std::string> after = handlers();
    for (const auto &[kind, handler] : before) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(after.at(kind), handler);
    }
    // its own scheme is the one kind it claims; the desktop's browser lists still find it
    EXPECT_NE(answer(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("x-scheme-handler/brantle")})
                  .find("com.gantrix.Brantle.desktop"),
        std::string::npos);
    const std::string entry = readText(data / "share/applications/com.gantrix.Brantle.desktop");
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/brantle;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nX-KDE-Protocols=http;https;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nCategories=Network;WebBrowser;\n"), std::string::npos) << entry;
    for (const std::string size : {"scalable/apps/com.gantrix.Brantle.svg"}) {
        EXPECT_TRUE(fs::exists(data / "share/icons/hicolor" / size)) << size;
    }
}

TEST_F(CliEndToEnd, TheUsersOwnEntryOfABuildThatWasNeverInstalledRoutesLinksOpenedByTheDesktop)
{
    // what Make Default writes when run from the build tree
    const std::string entry = platform::UserDesktopEntry::pointedAt(
        readText(fs::path(BRANTLE_SOURCE_DIR) / "Brantle/Resources/com.gantrix.Brantle.desktop"),
        "brantle",
        m_program.string());
    // written here, not through the desktop layer of this process, which keeps the data folder it saw first
    const std::string path = (m_home->applications() / "com.gantrix.Brantle.desktop").string();
    writeText(path, entry);
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    EXPECT_EQ(runTool("desktop-file-validate", {path}, m_environment), 0);
    xdgOpenReachesTheBrowser("https://other.example/from-the-build-tree");
}

TEST_F(CliEndToEnd, AHandEditOfTheSettingsFileIsReadAndABrokenOneIsNeverSavedOver)
{
    startInstance();
    const std::string link = "https://beta.example/page";
    const Destination beta{Destination::Open{Target{"org.example.Beta", std::nullopt, false, false}}};
    EXPECT_EQ(where(link), Words::why(Why{Why::Fallback{}}, beta, m_settings.rules, browserNames()) + "\n");

    // an editor saves by writing a new file and renaming it over the old one
    const auto replace = [this](const std::string &text) {
        const fs::path edited = settingsFile().parent_path() / "settings.json.new";
        writeText(edited, text);
        fs::rename(edited, settingsFile());
    };
    Rule toAlpha;
    toAlpha.hosts = {HostPattern("beta.example", false)};
    toAlpha.destination = m_settings.rules[0].destination;
    m_settings.rules.insert(m_settings.rules.begin(), toAlpha);
    replace(gantrix::Json::writeStoreJson(m_settings.toJson()));
    const std::string byRule =
        Words::why(Why{Why::Rule{toAlpha.id}}, toAlpha.destination, m_settings.rules, browserNames()) + "\n";
    EXPECT_TRUE(waitUntil(
        [&] {
            return where(link) == byRule;
        },
        std::chrono::milliseconds(clientDeadlineMs)));

    // a slip keeps the rules, and the file is left for the user to mend, even when the instance ends
    replace("{\n  \"rules\": [\n");
    EXPECT_EQ(where(link), byRule);
    ASSERT_EQ(::kill(static_cast<pid_t>(m_instance.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_instance.waitForFinished(clientDeadlineMs));
    EXPECT_EQ(readText(settingsFile()), "{\n  \"rules\": [\n");
}

TEST_F(CliEndToEnd, ASettingsFileTooLargeToReadIsNeverSavedOver)
{
    startInstance();
    // the user's own settings padded past the limit, and gigabytes of nothing: never read, so never saved over,
    // whatever is asked while they are in place
    std::string padded = gantrix::Json::writeStoreJson(m_settings.toJson());
    padded.insert(1, 9 * 1024 * 1024, ' ');
    const std::vector<std::function<void(const fs::path &)>> swaps{
        [&](const fs::path &file) {
            writeText(file, padded);
        },
        [](const fs::path &file) {
            {
                std::ofstream(file).put('{');
            }
            fs::resize_file(file, 2ULL << 30);
        },
    };
    // the file's identity: the same inode and size while it was never replaced nor written to
    const auto identity = [](const fs::path &file) {
        struct stat status {
        };
        ::stat(file.c_str(), &status);
        return std::pair{status.st_ino, status.st_size};
    };
    for (std::size_t round = 0; round < swaps.size(); ++round) {
        SCOPED_TRACE(round);
        const fs::path swapped = settingsFile().parent_path() / "settings.json.new";
        swaps[round](swapped);
        const auto placed = identity(swapped);
        fs::rename(swapped, settingsFile());
        const std::string site = "big" + std::to_string(round) + ".example";
        const Run added = run({"new-rule", "--site", site, "--browser", "org.example.Alpha"});
        EXPECT_NE(added.status, 0);
        EXPECT_NE(added.err.find("File too large"), std::string::npos) << added.err;
        EXPECT_EQ(identity(settingsFile()), placed);
        EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), fs::directory_iterator()), 1)
            << "a copy or a temporary file beside it";
    }
}

TEST_F(CliEndToEnd, ANameThatHoldsTerminalCommandsIsPrintedEscaped)
{
    // a title change, a colour, a C1 control, a line of its own ("\n" in the entry is a line break to GKeyFile) and
    // a right-to-left override, as an entry anyone can install may name itself
    addBrowser("org.example.Gamma", "Ga\x1b]0;owned\x07mma \x1b[31mred\xc2\x9b\\nFAKE line\xe2\x80\xae");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    m_settings.fallbacks["web"].app = Target{"org.example.Gamma", std::nullopt, false, false};
    writeSettings();
    startInstance();
    const std::string shown = "Ga\\x1b]0;owned\\x07mma \\x1b[31mred\\x9b\\x0aFAKE line\\u202e";
    // a name in a list, in an answer of Brantle's own sentences, and in an error
    const std::vector<std::vector<std::string>> commands{
        {"browsers"},
        {"where", "https://gamma.example/"},
        {"new-rule", "--site", "gamma.example", "--browser", "org.example.Gamma"},
        {"new-rule", "--site", "gamma.example", "--browser", "org.example.Gamma", "--profile", "None\xe2\x80\xae"},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.back());
        const Run ran = run(command);
        const std::string printed = ran.out + ran.err;
        EXPECT_NE(printed.find(shown), std::string::npos) << printed;
        for (const std::string_view raw : {"\x1b", "\nFAKE", "\xe2\x80\xae", "\xc2\x9b"}) {
            EXPECT_EQ(printed.find(raw), std::string::npos) << printed;
        }
    }
}

TEST_F(CliEndToEnd, AProgramStartedThroughTheDesktopsLaunchHasDefaultSignals)
{
    // a mail program started through the desktop's own launch writes down the signals and the output it was given
    const fs::path script = m_root / "bin/mail.sh";
    const fs::path status = m_root / "out/mail.status";
    fs::create_directories(status.parent_path());
    const fs::path output = m_root / "out/mail.output";
    writeText(script,
        // read with the shell's own means before it starts anything: around a start of its own (vfork) the shell blocks
        // every signal for a moment, which a program reading its status then would see
        "#!/bin/sh\nwhile read -r line; do case $line in SigBlk:*|SigIgn:*) echo \"$line\";; esac; done "
        "</proc/$$/status > '"
            + status.string() + ".tmp' && mv '" + status.string() + ".tmp' '" + status.string() + "'\n"
            + "out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)\n"
            + "printf '%s\\n%s\\n' \"$out\" \"$err\" > '" + output.string() + ".tmp' && mv '" + output.string()
            + ".tmp' '" + output.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    testsupport::writeDesktopEntry(m_home->applications(),
        "org.example.Mail",
        "Mail",
        script,
        "%U",
        "x-scheme-handler/mailto;");
    ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
    mailGoesTo("org.example.Mail");

    // started from a shell that ignores quit and blocks a signal, and after a save of its own
    m_instance.setChildProcessModifier([] {
        std::signal(SIGQUIT, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    });
    startInstance();
    const Run added = run({"new-rule", "--site", "mail.example", "--browser", "org.example.Alpha"});
    ASSERT_EQ(added.status, 0) << added.err;
    const Run mailed = run({"mailto:someone@example.org"});
    EXPECT_EQ(mailed.status, 0) << mailed.err;
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(status) && fs::exists(output);
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_EQ(readText(status), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    // and writes where the desktop sends a launched program's output (the journal, else nowhere), not into Brantle's
    std::istringstream streams(readText(output));
    int count = 0;
    for (std::string target; std::getline(streams, target); ++count) {
        EXPECT_TRUE(target == "/dev/null" || target.starts_with("socket:")) << target;
    }
    EXPECT_EQ(count, 2);
}

// Callers that gave up while the instance was stopped were told their links were not taken: once it runs again
// nothing of theirs is carried out, and a user who tries again gets each link once.
TEST_F(CliEndToEnd, ACallWhoseCallerGaveUpOnAStoppedInstanceIsNeverCarriedOut)
{
    startInstance();
    const auto pid = instancePid();
    ASSERT_TRUE(pid);
    const platform::InstanceAddress address{m_busName, platform::InstanceAddress::pathFor(m_busName)};
    ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
    struct Case {
        const char *interface;
        const char *method;
        std::string link;
    };
    // each sent on a connection of its own, which closes once the call has reached the bus: the caller gave up
    const Case cases[] = {
        {"org.freedesktop.Application", "Open", "https://alpha.example/open"},
        {"com.gantrix.Brantle.Actions", "OpenLink", "https://alpha.example/action"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const QString name = QStringLiteral("gave-up-%1").arg(QString::fromLatin1(c.method));
        {
            QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            ASSERT_TRUE(caller.isConnected());
            QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
                QString::fromStdString(address.objectPath),
                QString::fromLatin1(c.interface),
                QString::fromLatin1(c.method));
            const QString link = QString::fromStdString(c.link);
            call.setArguments(std::string_view(c.method) == "Open" ? QList<QVariant>{QStringList{link}, QVariantMap()}
                                                                   : QList<QVariant>{link, false});
            ASSERT_TRUE(caller.send(call));
            // the bus answers in order: once it answered this, it has the call above
            ASSERT_TRUE(caller.interface()->isServiceRegistered(QString::fromStdString(m_busName)).value());
        }
        QDBusConnection::disconnectFromBus(name);
    }
    // the application's own client, as the extensions use it, is told the instance did not take the link
    const std::string told = "https://alpha.example/told";
    const auto outcome = platform::InstanceClient::forward(address, {told}, std::chrono::milliseconds(300));
    EXPECT_EQ(outcome.result, platform::InstanceClient::Outcome::Result::failed);
    ASSERT_EQ(::kill(*pid, SIGCONT), 0);

    // the user tries again; a link sent after it opens once the instance has answered the calls before it
    const Run again = run({told});
    EXPECT_EQ(again.status, 0) << again.err;
    where("https://alpha.example/");
    const std::string later = "https://alpha.example/later";
    ASSERT_EQ(run({later}).status, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return logged("org.example.Alpha", later) && logged("org.example.Alpha", told);
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_EQ(timesLogged("org.example.Alpha", told), 1U);
    for (const Case &c : cases) {
        EXPECT_FALSE(logged("org.example.Alpha", c.link)) << c.method;
    }
    EXPECT_FALSE(fs::exists(logOf("org.example.Beta")));
}

// Two callers that send a hundred links a call as fast as they are answered, and a third that clicks one link: the
// flooders are told to try again once their room is full, and the click is opened long before the links that were
// waiting ahead of it. None of the links taken is lost.
TEST_F(CliEndToEnd, TwoFloodingCallersGetBusyAndNeverHoldUpAnothersClick)
{
    startInstance();
    const platform::InstanceAddress address{m_busName, platform::InstanceAddress::pathFor(m_busName)};
    const auto openOn = [&](QDBusConnection bus, const std::vector<std::string> &links) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
            QString::fromStdString(address.objectPath),
            QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Open"));
        call.setArguments({qtArguments(links), QVariantMap()});
        return bus.call(call, QDBus::Block, clientDeadlineMs);
    };
    struct Flooder {
        QString name;
        std::size_t taken = 0;
        bool busy = false;
    };
    std::vector<Flooder> flooders{{QStringLiteral("flood-one")}, {QStringLiteral("flood-two")}};
    std::vector<std::string> accepted;
    // each sends its next call once the last was answered, as a client does, until it is told it is busy
    for (int round = 0; round < 8; ++round) {
        for (Flooder &flooder : flooders) {
            if (flooder.busy) {
                continue;
            }
            std::vector<std::string> links;
            for (int i = 0; i < 100; ++i) {
                links.push_back("https://other.example/" + flooder.name.toStdString() + "/" + std::to_string(round)
                    + "/" + std::to_string(i));
            }
            const QDBusMessage reply =
                openOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, flooder.name), links);
            if (reply.type() == QDBusMessage::ErrorMessage) {
                EXPECT_EQ(reply.errorName().toStdString(), "com.gantrix.Brantle.Error.Busy");
                EXPECT_EQ(reply.errorMessage().toStdString(), Words::busBusy());
                flooder.busy = true;
                continue;
            }
            accepted.insert(accepted.end(), links.begin(), links.end());
        }
    }
    for (const Flooder &flooder : flooders) {
        EXPECT_TRUE(flooder.busy) << flooder.name.toStdString() << " was never told to try again";
    }
    // the click comes from a process of its own, as a click does: the flooders' connections are one caller, this
    // test's process
    const std::string click = "https://alpha.example/click";
    const Run clicked = run({click});
    EXPECT_EQ(clicked.status, 0) << clicked.err;
    std::size_t floodBefore = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            floodBefore = timesLoggedIn("org.example.Beta");
            return logged("org.example.Alpha", click);
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    // a flood that went first would all be opened before it
    EXPECT_LT(floodBefore + 100, accepted.size()) << "the click waited behind the flood";
    ASSERT_TRUE(waitUntil(
        [&] {
            return timesLoggedIn("org.example.Beta") >= accepted.size();
        },
        std::chrono::milliseconds(clientDeadlineMs * 6)));
    for (const std::string &link : accepted) {
        EXPECT_EQ(timesLogged("org.example.Beta", link), 1U) << link;
    }
    for (const Flooder &flooder : flooders) {
        QDBusConnection::disconnectFromBus(flooder.name);
    }
}
