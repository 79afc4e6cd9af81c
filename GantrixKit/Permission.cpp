// Privacy permissions with their settings paths, grant memory, grant buttons and file-read probes.
#include "GantrixKit/Permission.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "GantrixKit/UserDefaults.h"

namespace gantrix
{
namespace
{

// There is no macOS version to read here; the pane of the versions before 27 is kept.
constexpr int runningSystemVersion = 26;

Permission privacyPermission(std::string id, std::string last)
{
    // The pane always has three names, for example "System Settings", "Privacy & Security",
    // "Camera".
    return {std::move(id), {"System Settings", "Privacy & Security", std::move(last)}};
}

} // namespace

std::string Permission::path() const
{
    std::string joined;
    for (const std::string &name : pane) {
        // The separator goes before every name but the first, so an empty pane gives "" and one
        // name gives that name alone.
        if (!joined.empty()) {
            joined += " > ";
        }
        joined += name;
    }
    return joined;
}

const Permission &Permission::accessibility()
{
    // Built once with the fixed version 26, so the last pane name is always "Accessibility".
    static const Permission permission = accessibility(runningSystemVersion);
    return permission;
}

Permission Permission::accessibility(int macOS)
{
    // For example, 26 gives "Accessibility", while 27 and later give the other name.
    return privacyPermission("accessibility", macOS >= 27 ? "Device Control and Data Access" : "Accessibility");
}

const Permission &Permission::screenRecording()
{
    static const Permission permission = privacyPermission("screenRecording", "Screen & System Audio Recording");
    return permission;
}

const Permission &Permission::fullDiskAccess()
{
    static const Permission permission = privacyPermission("fullDiskAccess", "Full Disk Access");
    return permission;
}

const Permission &Permission::microphone()
{
    static const Permission permission = privacyPermission("microphone", "Microphone");
    return permission;
}

const Permission &Permission::camera()
{
    static const Permission permission = privacyPermission("camera", "Camera");
    return permission;
}

const Permission &Permission::inputMonitoring()
{
    static const Permission permission = privacyPermission("inputMonitoring", "Input Monitoring");
    return permission;
}

std::optional<GrantWatch::Change> GrantWatch::observe(bool nowGranted)
{
    // The old state is kept before it is overwritten, so the change can be computed after storing.
    const std::optional<bool> previous = granted;
    granted = nowGranted;
    // For example, the sequence false, true gives landed; true, true gives none; true, false gives
    // lost; the very first call always gives none.
    if (!previous || *previous == nowGranted) {
        return std::nullopt;
    }
    return nowGranted ? Change::landed : Change::lost;
}

std::string_view toString(GrantWatch::Change change)
{
    // Any value other than landed is named "lost".
    return change == GrantWatch::Change::landed ? "landed" : "lost";
}

std::string GrantMemory::key(const Permission &permission)
{
    return "grant." + permission.id + ".seen";
}

void GrantMemory::seen(const Permission &permission, bool granted, UserDefaults &defaults)
{
    // Only ever writes true; a later loss does not clear the key here, which leaves that to
    // lostAtLaunch.
    if (granted) {
        defaults.setBool(key(permission), true);
    }
}

bool GrantMemory::lostAtLaunch(const Permission &permission, bool granted, UserDefaults &defaults)
{
    const std::string name = key(permission);
    if (granted) {
        // A current grant re-arms the memory, so a later loss can be reported.
        defaults.setBool(name, true);
        return false;
    }
    // A missing key or a stored false both mean it was never seen granted.
    if (!defaults.boolean(name).value_or(false)) {
        return false;
    }
    // Removing the key makes a second launch without the grant answer false, so the loss is
    // reported once.
    defaults.remove(name);
    return true;
}

std::vector<GrantButton> GrantButton::offered(bool granted)
{
    if (granted) {
        return {quitAndReopen};
    }
    return {quitAndReopen, openSettings};
}

std::string_view GrantButton::name() const
{
    // Any value other than openSettings is named "quitAndReopen".
    return value == openSettings ? "openSettings" : "quitAndReopen";
}

const std::vector<std::string> &FullDiskAccess::probes()
{
    // no file here proves the permission: any file this process can read, it reads by plain file rights
    static const std::vector<std::string> files;
    // With this list empty, the one-argument granted() always answers false.
    return files;
}

FullDiskAccess::Opened FullDiskAccess::open(const std::string &path)
{
    // O_CLOEXEC keeps the short-lived descriptor from leaking into a program exec'd meanwhile.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return Opened::opened;
    }
    // errno is read right after the failed open, with no call in between; EACCES, EPERM and every
    // other error count as refused.
    return errno == ENOENT ? Opened::missing : Opened::refused;
}

bool FullDiskAccess::granted(const std::function<Opened(const std::string &)> &opening, bool scripted)
{
    return granted(probes(), opening, scripted);
}

bool FullDiskAccess::granted(const std::vector<std::string> &probeFiles,
    const std::function<Opened(const std::string &)> &opening,
    bool scripted)
{
    if (scripted) {
        // Returns before opening is ever called, so nothing is touched on disk.
        return false;
    }
    for (const std::string &file : probeFiles) {
        const Opened answer = opening(file);
        // The first probe that is not missing decides; for example missing, refused, opened gives
        // false, because refused comes first.
        if (answer != Opened::missing) {
            return answer == Opened::opened;
        }
    }
    // An empty list or a list of only missing files gives false.
    return false;
}

std::string_view toString(FullDiskAccess::Opened opened)
{
    switch (opened) {
    case FullDiskAccess::Opened::opened:
        return "opened";
    case FullDiskAccess::Opened::refused:
        return "refused";
    case FullDiskAccess::Opened::missing:
        return "missing";
    }
    // Reached only for a value outside the three enumerators.
    return "missing";
}

} // namespace gantrix
