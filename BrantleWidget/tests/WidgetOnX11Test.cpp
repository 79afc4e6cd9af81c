// The widget program on a real X server: it asks to stay below other windows and has no frame.
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>

#include "BrantleWidget/tests/WidgetTestSupport.h"
#include "WidgetProgram.h"
#include "testsupport/WaitUntil.h"

namespace fs = std::filesystem;

namespace
{

constexpr int deadlineMs = 20000;

// Runs a short X client to its end; its output, or nothing when it failed.
std::optional<QString>
runClient(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
    if (!client.waitForFinished(deadlineMs) || client.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(client.readAllStandardOutput());
}

} // namespace

TEST(WidgetOnX11, SitsBelowOtherWindowsWithoutAFrame)
{
    brantle::test::ensureApplication();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || xprop.isEmpty()) {
        FAIL() << "Xvfb, xdotool or xprop is not installed";
    }
    // a display number of this process's own, so tests running side by side do not meet
    const int display = 200 + ::getpid() % 700;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess server;
    server.start(xvfb,
        {name,
            QStringLiteral("-nolisten"),
            QStringLiteral("tcp"),
            QStringLiteral("-screen"),
            QStringLiteral("0"),
            QStringLiteral("800x600x24")});
    ASSERT_TRUE(server.waitForStarted(deadlineMs));
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
    if (!testsupport::waitUntil(
            [&] {
                return fs::exists(socket) || server.state() == QProcess::NotRunning;
            },
            std::chrono::milliseconds(deadlineMs))
        || server.state() == QProcess::NotRunning) {
        FAIL() << "the X server did not start on " << name.toStdString();
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const fs::path data = brantle::test::freshFolder("x11");
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    QProcess widget;
    widget.setProcessEnvironment(environment);
    widget.start(QStringLiteral(BRANTLE_WIDGET_PROGRAM), {QStringLiteral("--family"), QStringLiteral("medium")});
    ASSERT_TRUE(widget.waitForStarted(deadlineMs));

    // the window is made, named, then given its state just before it is shown
    QString window;
    QString properties;
    testsupport::waitUntil(
        [&] {
            if (window.isEmpty()) {
                window = runClient(xdotool,
                    {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Brantle$")},
                    environment)
                             .value_or(QString())
                             .section(QLatin1Char('\n'), 0, 0)
                             .trimmed();
            }
            if (!window.isEmpty()) {
                properties = runClient(xprop,
                    {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE"), QStringLiteral("_MOTIF_WM_HINTS")},
                    environment)
                                 .value_or(QString());
            }
            return properties.contains(QStringLiteral("_NET_WM_STATE(ATOM)"));
        },
        std::chrono::milliseconds(deadlineMs));
    widget.kill();
    widget.waitForFinished(deadlineMs);
    server.terminate();
    server.waitForFinished(deadlineMs);

    ASSERT_FALSE(window.isEmpty()) << "the widget's window never appeared";
    EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_STATE_BELOW"))) << properties.toStdString();
    // no decorations: the Motif hints name the decorations field (flag 0x2) and it is 0
    const QString motif = properties.section(QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = "), 1).trimmed();
    const QStringList fields = motif.split(QStringLiteral(", "));
    ASSERT_GE(fields.size(), 3) << properties.toStdString();
    EXPECT_EQ(fields.at(0), QStringLiteral("0x2"));
    EXPECT_EQ(fields.at(2), QStringLiteral("0x0"));
}
