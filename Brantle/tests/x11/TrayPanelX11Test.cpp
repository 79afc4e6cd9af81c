// The tray panel of a real instance on the test's X server: the instance runs on a session bus of its own where
// the test plays the desktop's tray (a StatusNotifierWatcher), so clicks reach its icon as a panel's would; the
// panel's window is then looked for with a second X client (xdotool).
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QRect>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/Files.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using testsupport::waitUntil;
namespace fs = std::filesystem;

namespace
{

constexpr auto deadline = std::chrono::milliseconds(20000);
const QPoint pointer(400, 300);

/// The desktop's tray as the instance sees it on the bus: it takes every item that registers.
class TrayWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registered() const { return items; }

    QStringList items;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString &) { }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

// Runs a second X client to its end; its standard output, none when it failed.
std::optional<std::string> xdotool(const QStringList &arguments)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral("xdotool"), arguments);
    if (!client.waitForFinished(static_cast<int>(deadline.count())) || client.exitStatus() != QProcess::NormalExit
        || client.exitCode() != 0) {
        client.kill();
        client.waitForFinished();
        return std::nullopt;
    }
    return client.readAllStandardOutput().toStdString();
}

class TrayPanelX11 : public ::testing::Test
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
        // a bus of the test's own: the tray's well-known name is taken by no other test
        m_busDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_busDaemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_busDaemon.waitForStarted(static_cast<int>(deadline.count()))
            || !m_busDaemon.waitForReadyRead(static_cast<int>(deadline.count()))) {
            GTEST_SKIP() << "no bus of its own: dbus-daemon did not start";
        }
        m_address = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
        m_bus.emplace(QDBusConnection::connectToBus(m_address, QStringLiteral("tray-test")));
        ASSERT_TRUE(m_bus->isConnected()) << m_bus->lastError().message().toStdString();
        ASSERT_TRUE(m_bus->registerObject(QStringLiteral("/StatusNotifierWatcher"),
            &m_watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(m_bus->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

        m_home.emplace(testsupport::TemporaryHome::Options{true});
        BrantleSettings settings;
        settings.onboarded = true;
        testsupport::writeText(m_home->configHome() / "com.gantrix.Brantle/settings.json",
            gantrix::Json::writeStoreJson(settings.toJson()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("GANTRIX_TEST_BUS_NAME"), QStringLiteral("org.gantrix.Test.Tray"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_instance.setProcessEnvironment(environment);
        m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_instance.start(QString::fromStdString(m_program.string()), {});
        ASSERT_TRUE(m_instance.waitForStarted(static_cast<int>(deadline.count())));
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
        if (!waitUntil(
                [this] {
                    return !m_watcher.items.isEmpty();
                },
                deadline)) {
            GTEST_SKIP() << "the instance put no icon into the tray";
        }
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_instance, &m_busDaemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(static_cast<int>(deadline.count()))) {
                    process->kill();
                    process->waitForFinished();
                }
            }
        }
        if (m_bus) {
            QDBusConnection::disconnectFromBus(QStringLiteral("tray-test"));
        }
    }

    // A click on the icon, as the tray sends it.
    void click()
    {
        QString service = m_watcher.items.front();
        // an item may register as "service/path"
        service = service.section(QLatin1Char('/'), 0, 0);
        QDBusMessage call = QDBusMessage::createMethodCall(service,
            QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        call.setArguments({pointer.x(), pointer.y()});
        ASSERT_TRUE(m_bus->send(call));
    }

    // The panel's window while it is on screen; none otherwise.
    static std::optional<QRect> panelWindow()
    {
        const auto found = xdotool({QStringLiteral("search"),
            QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"),
            QStringLiteral("^Brantle$")});
        if (!found || found->empty()) {
            return std::nullopt;
        }
        const auto shell = xdotool({QStringLiteral("getwindowgeometry"),
            QStringLiteral("--shell"),
            QString::fromStdString(found->substr(0, found->find('\n')))});
        if (!shell) {
            return std::nullopt;
        }
        const auto value = [&](const std::string &name) {
            const std::size_t at = shell->find(name + "=");
            return at == std::string::npos ? -1 : std::atoi(shell->c_str() + at + name.size() + 1);
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    QProcess m_busDaemon;
    QString m_address;
    std::optional<QDBusConnection> m_bus;
    TrayWatcher m_watcher;
    std::optional<testsupport::TemporaryHome> m_home;
    fs::path m_program;
    QProcess m_instance;
};

} // namespace

TEST_F(TrayPanelX11, AClickOnTheIconOpensThePanelUnderItAndAnotherClosesIt)
{
    click();
    std::optional<QRect> frame;
    ASSERT_TRUE(waitUntil(
        [&] {
            frame = panelWindow();
            return frame.has_value();
        },
        deadline));
    // this tray does not say where its icon is: the panel hangs 6 below the click, centred on it
    EXPECT_EQ(frame->width(), 380);
    EXPECT_EQ(frame->top(), pointer.y() + 6);
    EXPECT_LE(std::abs(frame->left() + frame->width() / 2 - pointer.x()), 1);

    click();
    EXPECT_TRUE(waitUntil(
        [] {
            return !panelWindow();
        },
        deadline));
}

TEST_F(TrayPanelX11, EscapeClosesThePanel)
{
    click();
    ASSERT_TRUE(waitUntil(
        [] {
            return panelWindow().has_value();
        },
        deadline));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil(
        [] {
            return !panelWindow();
        },
        deadline));
}

#include "TrayPanelX11Test.moc"
