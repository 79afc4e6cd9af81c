// The widget program on a real X server: it asks to stay below other windows and has no frame.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "BrantleWidget/tests/WidgetTestSupport.h"
#include "Platform/tests/x11/XvfbSession.h"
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
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xdotool.isEmpty() || xprop.isEmpty()) {
        FAIL() << "xdotool or xprop is not installed";
    }
    // a server that picks a free display itself and says so once it takes clients
    testsupport::XvfbSession server;
    ASSERT_TRUE(server.running()) << server.failure();
    const QString name = QString::fromStdString(server.display());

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
    const bool exited = widget.state() == QProcess::NotRunning;
    widget.kill();
    widget.waitForFinished(deadlineMs);

    ASSERT_FALSE(window.isEmpty()) << "the widget's window never appeared"
                                   << (exited ? "; the widget ended with " + std::to_string(widget.exitCode()) : "")
                                   << "; it wrote: " << widget.readAllStandardError().toStdString();
    EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_STATE_BELOW"))) << properties.toStdString();
    // no decorations: the Motif hints name the decorations field (flag 0x2) and it is 0
    const QString motif = properties.section(QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = "), 1).trimmed();
    const QStringList fields = motif.split(QStringLiteral(", "));
    ASSERT_GE(fields.size(), 3) << properties.toStdString();
    EXPECT_EQ(fields.at(0), QStringLiteral("0x2"));
    EXPECT_EQ(fields.at(2), QStringLiteral("0x0"));
}
