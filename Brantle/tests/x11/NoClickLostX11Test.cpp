// No click is lost at the edges of a real instance's life: the same link sent back at once, a click on the picker
// itself, a quit early in a cold start or while links keep coming, and the display going away under an open picker.
// Every link reaches one of the recording browsers exactly once.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include "Brantle/tests/x11/PickerX11.h"
#include "Platform/tests/x11/XvfbSession.h"

using namespace brantle::x11test;

namespace
{

class NoClickLostX11 : public PickerX11
{
protected:
    // The browsers' starts with `link` among their arguments, all browsers together.
    std::size_t opens(const std::string &link) const
    {
        std::size_t count = 0;
        for (const auto &[id, program] : m_browsers) {
            count += startsWith(id, link).size();
        }
        return count;
    }

    // True once every link has reached a browser; then each must have reached one exactly once.
    void expectEachOpenedOnce(const std::vector<std::string> &links) const
    {
        const bool all = waitUntil(
            [&] {
                for (const std::string &link : links) {
                    if (opens(link) == 0) {
                        return false;
                    }
                }
                return true;
            },
            deadline);
        std::size_t opened = 0;
        std::size_t twice = 0;
        for (const std::string &link : links) {
            const std::size_t count = opens(link);
            opened += count > 0 ? 1 : 0;
            twice += count > 1 ? 1 : 0;
            EXPECT_EQ(count, 1U) << link;
        }
        std::cout << "[ links ] sent " << links.size() << ", opened " << opened << ", opened twice " << twice << '\n';
        EXPECT_TRUE(all) << "not every link reached a browser";
    }

    QString application() const { return QString::fromStdString((m_program.parent_path() / "brantle-app").string()); }

    // The instance started again with settings in which every web link goes straight to Brave, with no picker to
    // answer; true once it owns its name.
    bool restartRoutingStraightToBrave() { return restartRouting({}, false); }

    // The instance started again with settings in which the links of `host` go to Firefox by a rule and every other
    // web link asks in the picker (Brave while paused); true once it owns its name.
    bool restartRoutingToFirefoxByRule(const std::string &host)
    {
        brantle::Rule rule;
        rule.hosts = {brantle::HostPattern(host, false)};
        rule.destination = brantle::Destination{
            brantle::Destination::Open{brantle::Target{"org.mozilla.firefox", std::nullopt, false, false}}};
        return restartRouting({rule}, true);
    }

    // The instance started again with `rules`, web links without one going to Brave, or asking in the picker
    // (`picker`); true once it owns its name.
    bool restartRouting(std::vector<brantle::Rule> rules, bool picker)
    {
        stopInstance();
        brantle::BrantleSettings settings;
        settings.rules = std::move(rules);
        settings.onboarded = true;
        settings.fallbacks["web"] =
            brantle::Fallback{picker, brantle::Target{"com.brave.Browser", std::nullopt, false, false}};
        writeSettings(settings);
        return startInstance(deadline);
    }

    // Starts `program` with `link`, as the desktop does for a click, its errors on the test's own.
    std::unique_ptr<QProcess> send(const QString &program, const std::string &link) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, {QString::fromStdString(link)});
        return process;
    }

    // The application's processes running on this test's bus now, as the kernel names them; not the copies an
    // instance forks for a moment to start a browser.
    std::set<pid_t> applications() const
    {
        const std::filesystem::path program = application().toStdString();
        const std::string bus = "DBUS_SESSION_BUS_ADDRESS=" + m_bus->address().toStdString();
        const auto isApplication = [&program](const std::filesystem::path &process) {
            std::error_code gone;
            return std::filesystem::read_symlink(process / "exe", gone) == program;
        };
        std::set<pid_t> found;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos || !isApplication(entry.path())) {
                continue;
            }
            // the parent's ID follows the state, after the name in brackets
            const std::string stat = testsupport::readText(entry.path() / "stat");
            const auto close = stat.rfind(')');
            const std::string parent = close == std::string::npos ? std::string() : stat.substr(close + 4);
            if (isApplication(std::filesystem::path("/proc") / parent.substr(0, parent.find(' ')))) {
                continue;
            }
            const std::string environment = testsupport::readText(entry.path() / "environ");
            std::size_t at = 0;
            for (std::size_t end = 0; at < environment.size(); at = end + 1) {
                end = environment.find('\0', at);
                if (end == std::string::npos) {
                    end = environment.size();
                }
                if (environment.compare(at, end - at, bus) == 0) {
                    found.insert(static_cast<pid_t>(std::stoi(name)));
                    break;
                }
            }
        }
        return found;
    }

    // The process that owns the instance's name now; none when nobody does.
    std::optional<uint> owner() const
    {
        QDBusConnection bus = m_bus->connection();
        const QDBusReply<uint> pid = bus.interface()->servicePid(QString::fromStdString(m_busName));
        return pid.isValid() && pid.value() != 0 ? std::optional(pid.value()) : std::nullopt;
    }

    // A press and, a moment later, the release of the first button at `at` (as a person clicks); with `instant`,
    // the release at once (as a touchpad's tap).
    bool clickAt(QPoint at, bool instant = false) const
    {
        const QStringList move{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
        if (instant) {
            return xdotool(move + QStringList{QStringLiteral("click"), QStringLiteral("1")});
        }
        return xdotool(move + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")})
            && xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
};

// True once the process `pid` holds SIGTERM back or catches it: its own code runs (the loader before it is out of any
// program's reach).
bool holdsQuitSignal(qint64 pid)
{
    const std::string status = testsupport::readText("/proc/" + std::to_string(pid) + "/status");
    for (const char *field : {"SigBlk:", "SigCgt:"}) {
        const std::size_t at = status.find(field);
        if (at != std::string::npos
            && (std::stoull(status.substr(at + std::strlen(field)), nullptr, 16) & (1ULL << (SIGTERM - 1))) != 0) {
            return true;
        }
    }
    return false;
}

// Runs `process` (a cold start for links) to its end and, `after` its own code began to run, quits it as a session
// that ends does: SIGTERM to the process while it waits for the instance it started (which it passes the quit on
// to), else to that instance, which `instance` finds; how the process ended.
struct Ended {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    qint64 signalledAtMs = -1;
    bool toInstance = false;
};
// True while `pid` runs: not yet ended, nor ended and waiting to be reaped.
bool running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

Ended runAndTerminate(QProcess &process,
    std::chrono::milliseconds after,
    std::chrono::milliseconds deadline,
    const std::function<std::optional<uint>()> &instance)
{
    QElapsedTimer clock;
    Ended ended;
    QTimer signal;
    signal.setSingleShot(true);
    qint64 started = 0;
    QObject::connect(&signal, &QTimer::timeout, &process, [&] {
        ended.signalledAtMs = clock.elapsed();
        // the command may have ended before this process heard of it: only a live one is signalled
        if (process.state() != QProcess::NotRunning && running(static_cast<pid_t>(started))) {
            ::kill(static_cast<pid_t>(started), SIGTERM);
        } else if (const auto pid = instance()) {
            ended.toInstance = true;
            ::kill(static_cast<pid_t>(*pid), SIGTERM);
        }
    });
    process.start();
    if (process.waitForStarted(static_cast<int>(deadline.count()))) {
        started = process.processId();
        waitUntil(
            [started] {
                return holdsQuitSignal(started);
            },
            deadline);
        clock.start();
        signal.start(after);
    }
    waitUntil(
        [&] {
            return process.state() == QProcess::NotRunning && ended.signalledAtMs >= 0;
        },
        deadline);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    ended.status = process.exitStatus();
    ended.code = process.exitCode();
    return ended;
}

} // namespace

TEST_F(NoClickLostX11, TheSameLinkAgainAtOnceFromTheCommandLineSkipsTheBrowserItWentTo)
{
    const std::string link = "https://example.org/same";
    // Chrome chosen in the picker; the same command again at once comes from a sender nobody can name, as a
    // sandboxed browser's does, so it counts as sent back: the fallback browser takes it, with no picker to answer
    EXPECT_EQ(brantle({QString::fromStdString(link)}).first, 0);
    ASSERT_TRUE(waitForPicker());
    openWithFirstChoice(link);
    EXPECT_EQ(brantle({QString::fromStdString(link)}).first, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", link);
        },
        deadline))
        << "the same link again never reached Brave";
    EXPECT_EQ(startsWith("google-chrome", link).size(), 1U);
    EXPECT_EQ(opens(link), 2U);
}

TEST_F(NoClickLostX11, AClickOnThePickerItselfKeepsItAskingWithTheKeys)
{
    struct Case {
        const char *name;
        QPoint (*spot)(const QRect &frame);
        bool instant = false;
    };
    const auto header = [](const QRect &frame) {
        return QPoint(frame.center().x(), frame.top() + 28);
    };
    const Case cases[] = {
        {"its header", header},
        {"the blank area beside the tiles",
            [](const QRect &frame) {
                return QPoint(frame.left() + 7, frame.center().y());
            }},
        {"its header, an instant click", header, true},
    };
    int run = 0;
    std::vector<std::string> links;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = "https://www.example.com/clicked" + std::to_string(run++);
        links.push_back(link);
        open({link});
        const std::optional<QRect> frame = waitForPicker();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(clickAt(c.spot(*frame), c.instant));
        // the picker still asks, with the keys: the next key is its
        const std::optional<QRect> after = waitForPicker();
        ASSERT_TRUE(after) << "the click closed the picker or left it without the keys";
        EXPECT_EQ(after->topLeft(), frame->topLeft()) << "a click is no drag: the picker stays where it was";
        openWithFirstChoice(link);
    }
    expectEachOpenedOnce(links);
}

TEST_F(NoClickLostX11, AQuitEarlyInAColdStartSendsEveryLinkOnce)
{
    stopInstance();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !owner();
        },
        deadline))
        << "the stopped instance's name stayed taken";
    // counted from the program's first instruction, to after its first link asks in the picker
    const std::vector<int> moments{0, 10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
    std::vector<std::string> all;
    for (const int ms : moments) {
        SCOPED_TRACE(ms);
        std::vector<std::string> links;
        QStringList arguments;
        for (int i = 1; i <= 3; ++i) {
            links.push_back("https://cold.example/" + std::to_string(ms) + "ms/" + std::to_string(i));
            arguments.append(QString::fromStdString(links.back()));
        }
        // started as the desktop starts it for a click: the forwarder, which starts the application and waits
        // until it took the links
        QProcess start;
        start.setProcessEnvironment(m_environment);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.setProgram(QString::fromStdString(m_program.string()));
        start.setArguments(arguments);
        const Ended ended = runAndTerminate(start, std::chrono::milliseconds(ms), deadline, [this] {
            return owner();
        });
        std::cout << "[ cold start ] SIGTERM at " << ended.signalledAtMs << " ms to the "
                  << (ended.toInstance ? "instance" : "command") << ": command "
                  << (ended.status == QProcess::NormalExit ? "exit " + std::to_string(ended.code) : "killed") << '\n';
        EXPECT_EQ(ended.status, QProcess::NormalExit) << "it ended by the signal, not by its own quit";
        EXPECT_EQ(ended.code, 0);
        expectEachOpenedOnce(links);
        // every one went where routing paused sends it: no picker was left open with one of them
        for (const std::string &link : links) {
            EXPECT_TRUE(opened("brave-browser", link)) << link;
        }
        EXPECT_TRUE(waitUntil(
            [&] {
                return !owner();
            },
            deadline))
            << "the name was not given up";
        all.insert(all.end(), links.begin(), links.end());
    }
    expectEachOpenedOnce(all);
}

TEST_F(NoClickLostX11, LinksSentAcrossAQuitEachReachTheNextInstanceOnce)
{
    ASSERT_TRUE(restartRoutingStraightToBrave());
    constexpr int senders = 4;
    constexpr int rounds = 12;
    constexpr int quitAt = 4;
    std::vector<std::string> links;
    std::vector<std::unique_ptr<QProcess>> running;
    std::optional<uint> next;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (int sender = 0; sender < senders; ++sender) {
            links.push_back("https://loop.example/" + std::to_string(round) + "/" + std::to_string(sender));
            // half through the forwarder, half through the application's own client
            batch.push_back(
                send(sender % 2 == 0 ? QString::fromStdString(m_program.string()) : application(), links.back()));
        }
        if (round == quitAt) {
            // as the session ends it, while the round's links are on their way
            m_instance.terminate();
        }
        for (auto &process : batch) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    // a sender that found no instance became the next one, and keeps running
                    return process->state() == QProcess::NotRunning
                        || (owner() && *owner() == static_cast<uint>(process->processId()));
                },
                deadline))
                << "a sender of round " << round << " neither ended nor became the instance";
            if (process->state() == QProcess::NotRunning) {
                EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(process->exitCode(), 0) << "a sender was told its link was not taken";
            } else {
                next = static_cast<uint>(process->processId());
                running.push_back(std::move(process));
            }
        }
    }
    expectEachOpenedOnce(links);
    // a sender through the forwarder that found no instance started one detached and ended
    if (!next) {
        next = owner();
    }
    EXPECT_TRUE(next) << "no instance came after the one that quit";
    for (auto &process : running) {
        process->terminate();
        process->waitForFinished(static_cast<int>(deadline.count()));
    }
    if (const auto left = owner()) {
        ::kill(static_cast<pid_t>(*left), SIGTERM);
    }
}

// Clicks keep coming from several programs at once while the instance quits: it ends however many wait for it (how
// soon is bench_app_quit's to tell), the links it took go where their rule sends them, and the forwarders that asked
// it as it left hand their links to the next instance, the one application that the forwarders finding none started
// between them.
TEST_F(NoClickLostX11, LinksFromSeveralClientsAcrossAQuitEachReachABrowserOnce)
{
    ASSERT_TRUE(restartRoutingToFirefoxByRule("q.example"));
    const auto leaving = static_cast<pid_t>(m_instance.processId());
    bool signalled = false;
    // the applications that ran on this bus, looked at as the links come, and those there before
    const std::set<pid_t> before = applications();
    std::set<pid_t> ran;
    QTimer census;
    census.setInterval(5);
    QObject::connect(&census, &QTimer::timeout, [&] {
        const std::set<pid_t> now = applications();
        ran.insert(now.begin(), now.end());
    });
    census.start();
    constexpr int clients = 3;
    constexpr int starts = 25;
    constexpr std::chrono::milliseconds apart{20};
    constexpr std::chrono::milliseconds quitAt{250};
    std::vector<std::string> links;
    std::vector<std::unique_ptr<QProcess>> senders;
    // each client starts the forwarder for its next link every 20 ms, without waiting for the last
    QTimer pace;
    pace.setInterval(apart);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const int start = static_cast<int>(senders.size()) / clients + 1;
        for (int client = 1; client <= clients; ++client) {
            links.push_back("https://q.example/c" + std::to_string(client) + "-" + std::to_string(start));
            senders.push_back(send(QString::fromStdString(m_program.string()), links.back()));
        }
        if (start == starts) {
            pace.stop();
        }
    });
    // as the session ends it, while the links keep coming
    QTimer::singleShot(quitAt, &m_instance, [&] {
        signalled = true;
        m_instance.terminate();
    });
    pace.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            return signalled;
        },
        deadline))
        << "the quit was never sent";
    EXPECT_TRUE(waitUntil(
        [&] {
            return !running(leaving);
        },
        deadline))
        << "the instance told to quit was still there " << deadline.count() << " ms after its signal";
    ASSERT_TRUE(waitUntil(
        [&] {
            return senders.size() == static_cast<std::size_t>(clients * starts)
                && std::all_of(senders.begin(), senders.end(), [](const std::unique_ptr<QProcess> &process) {
                       return process->state() == QProcess::NotRunning;
                   });
        },
        deadline))
        << "not every sender had ended";
    int told = 0;
    for (std::size_t i = 0; i < senders.size(); ++i) {
        const bool taken = senders[i]->exitStatus() == QProcess::NormalExit && senders[i]->exitCode() == 0;
        told += taken ? 0 : 1;
        EXPECT_TRUE(taken) << links[i] << " was said not taken";
    }
    std::cout << "[ across a quit ] senders told their link was not taken: " << told << '\n';
    expectEachOpenedOnce(links);
    std::size_t elsewhere = 0;
    for (const std::string &link : links) {
        const bool ruled = opened("firefox", link);
        elsewhere += ruled ? 0 : 1;
        EXPECT_TRUE(ruled) << link << " did not go where its rule sends it";
    }
    std::cout << "[ across a quit ] links that did not go where their rule sends them: " << elsewhere << '\n';
    EXPECT_TRUE(owner()) << "no instance came after the one that quit";
    // one instance runs on, the only application started since the quit
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::set<pid_t> now = applications();
            return now.size() == 1 && owner() && *now.begin() == static_cast<pid_t>(*owner());
        },
        deadline))
        << applications().size() << " applications run";
    census.stop();
    std::erase_if(ran, [&before](pid_t pid) {
        return before.count(pid) > 0;
    });
    std::cout << "[ across a quit ] applications started after the quit: " << ran.size() << '\n';
    EXPECT_EQ(ran.size(), 1U) << "each forwarder that found no instance started one";
}

TEST_F(NoClickLostX11, TheDisplayEndingUnderAnOpenPickerSendsItsLinkOn)
{
    stopInstance();
    auto display = std::make_unique<testsupport::XvfbSession>();
    ASSERT_TRUE(display->running()) << display->failure();
    m_environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display->display()));
    ASSERT_TRUE(startInstance(deadline));
    const std::string link = "https://www.example.com/display-gone";
    open({link});
    ASSERT_TRUE(waitForPicker());
    // the X server ends, as when the session's display goes away
    display.reset();
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_instance.state() == QProcess::NotRunning;
        },
        deadline))
        << "the instance outlived its display";
    EXPECT_EQ(m_instance.exitStatus(), QProcess::NormalExit) << "it aborted on its way out";
    expectEachOpenedOnce({link});
    EXPECT_TRUE(opened("brave-browser", link)) << "where routing paused sends it";
}
