// End to end: real programs call an instance on the session bus, and the sender is named from the caller's PID.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "Platform/ProcessIdentity.h"
#include "Platform/SingleInstance.h"
#include "TempDesktop.h"
#include "testsupport/FakeAppRegistry.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(TrustedSender, IsTheExtensionItselfStartedAsItself)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        FAIL() << "no session bus";
    }
    // this application's files as an installation lays them out; real programs stand in for them: gdbus calls the
    // instance as the share program and as the forwarder, a shell is the native host
    const fs::path dir = TempDesktop::folderForThisTest();
    const fs::path app = dir / "brantle-app";
    const fs::path forwarder = dir / "brantle";
    const fs::path share = dir / "brantle-share";
    const fs::path host = dir / "brantle-native-host";
    fs::copy_file("/usr/bin/gdbus", app);
    fs::copy_file("/usr/bin/gdbus", forwarder);
    fs::copy_file("/usr/bin/gdbus", share);
    fs::copy_file(fs::canonical("/bin/sh"), host);
    // a library folder of a user's (of another one when the test runs as root, who owns every folder it makes)
    fs::create_directories(dir / "lib");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "lib").c_str(), 65534, 65534), 0);
    }

    const std::string name = "org.gantrix.Test.Sender.P" + std::to_string(::getpid());
    SingleInstance instance(InstanceAddress{name, InstanceAddress::pathFor(name)});
    testsupport::FakeAppRegistry none;
    const ProcessIdentity identity(none, "com.gantrix.Brantle", "/proc", {app.string(), forwarder.string()});
    std::vector<std::optional<std::string>> senders;
    // looked at while the caller waits for the answer, as the application does
    QObject::connect(&instance, &SingleInstance::opened, [&](const InstanceCall &call) {
        senders.push_back(call.senderPid ? identity.senderApp(*call.senderPid) : std::nullopt);
    });
    ASSERT_TRUE(instance.claim());

    const QStringList open{QStringLiteral("call"),
        QStringLiteral("--session"),
        QStringLiteral("--dest"),
        QString::fromStdString(name),
        QStringLiteral("--object-path"),
        QString::fromStdString(InstanceAddress::pathFor(name)),
        QStringLiteral("--method"),
        QStringLiteral("org.freedesktop.Application.Open"),
        QStringLiteral("['https://a.example/?from=extension']"),
        QStringLiteral("{}")};
    // the shell runs the forwarder as its child (not in its place) and ends with its status
    const QStringList hostStartsForwarder = QStringList{QStringLiteral("-c"),
                                                QStringLiteral("\"$0\" \"$@\"; exit $?"),
                                                QString::fromStdString(forwarder.string())}
        + open;
    struct Case {
        const char *why;
        fs::path program;
        QStringList arguments;
        QString variable; ///< NAME=value added to the caller's environment
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the share program calling as itself", share, open, {}, "com.gantrix.Brantle.share"},
        {"the share program loading from a library search path of the caller's",
            share,
            open,
            QStringLiteral("LD_LIBRARY_PATH=") + QString::fromStdString((dir / "lib").string()),
            std::nullopt},
        {"this program started by the native host", host, hostStartsForwarder, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        senders.clear();
        QProcess caller;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!c.variable.isEmpty()) {
            environment.insert(c.variable.section(QLatin1Char('='), 0, 0), c.variable.section(QLatin1Char('='), 1));
        }
        caller.setProcessEnvironment(environment);
        caller.start(QString::fromStdString(c.program.string()), c.arguments);
        ASSERT_TRUE(caller.waitForStarted());
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            return caller.state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();
        ASSERT_EQ(senders.size(), 1U);
        EXPECT_EQ(senders.front(), c.expected);
    }
}
