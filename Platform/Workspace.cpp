// Opening links and settings pages the way the desktop does, and showing files in the file manager.
#include "Platform/Workspace.h"

#include <filesystem>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>

#include "Platform/GioLaunch.h"
#include "Platform/SettingsPages.h"

namespace platform::Workspace
{

namespace
{

constexpr const char *fileManager = "org.freedesktop.FileManager1";

// True when the file manager service runs now or the session bus can start it on demand; false
// when the bus gives no interface.
bool fileManagerPresent(const QDBusConnection &bus)
{
    const QDBusConnectionInterface *iface = bus.interface();
    if (!iface) {
        return false;
    }
    // The list of startable names is asked of the bus with a blocking call, and only when no
    // running owner was found.
    return iface->isServiceRegistered(QString::fromLatin1(fileManager))
        || iface->activatableServiceNames().value().contains(QString::fromLatin1(fileManager));
}

} // namespace

void open(const std::string &url)
{
    if (SettingsPages::fromAddress(url)) {
        SettingsPages::openAddress(url);
        return;
    }
    // the desktop's own launch, so the program it starts has the signals of a fresh session
    GioLaunch::launchDefaultFor(url.c_str(), nullptr);
}

void reveal(const std::vector<std::string> &paths)
{
    if (paths.empty()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && fileManagerPresent(bus)) {
        QStringList uris;
        for (const std::string &path : paths) {
            uris << QUrl::fromLocalFile(QString::fromStdString(path)).toString();
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(fileManager),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QString::fromLatin1(fileManager),
            QStringLiteral("ShowItems"));
        // The empty second argument is ShowItems' startup id, left unset.
        call << uris << QString();
        // No reply is awaited, so a call the file manager rejects does not lead to the folder
        // fallback.
        bus.asyncCall(call);
        return;
    }
    // Only the first path's parent folder is opened, e.g. /tmp/a/b.txt opens /tmp/a; the other
    // paths are dropped.
    const auto folder = std::filesystem::path(paths.front()).parent_path();
    GioLaunch::launchDefaultFor(
        QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toUtf8().constData(),
        nullptr);
}

} // namespace platform::Workspace
