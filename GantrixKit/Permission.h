// Privacy permissions, grant watching and memory, grant buttons and the full-disk-access probe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix
{

class UserDefaults;

/// A privacy permission: its identifier and the names the user clicks through in the system settings to switch it
/// on, from the settings program down to the switch list.
struct Permission {
    std::string id;
    std::vector<std::string> pane;

    /// The pane names joined with " > ".
    std::string path() const;

    /// Control of the computer, with the pane of the running system.
    static const Permission &accessibility();
    /// Control of the computer, with the pane of the given major system version (a different last name from 27 on).
    static Permission accessibility(int macOS);
    /// Recording the screen and system audio.
    static const Permission &screenRecording();
    /// Reading every file.
    static const Permission &fullDiskAccess();
    /// The microphone.
    static const Permission &microphone();
    /// The camera.
    static const Permission &camera();
    /// Watching the keyboard.
    static const Permission &inputMonitoring();

    bool operator==(const Permission &) const = default;
};

/// Notices when a permission is granted or lost while the application runs.
struct GrantWatch {
    /// A change of the grant: it became granted (`landed`) or stopped being granted (`lost`).
    enum class Change : std::uint8_t {
        landed,
        lost,
    };

    /// The last grant state seen; absent before the first observation.
    std::optional<bool> granted;

    /// Stores the new state; the change from the previous one, none on the first observation or when unchanged.
    std::optional<Change> observe(bool nowGranted);

    bool operator==(const GrantWatch &) const = default;
};

/// The name of a grant change: "landed" or "lost".
std::string_view toString(GrantWatch::Change change);

/// Remembers in the user defaults which permissions were granted, under "grant.<id>.seen".
namespace GrantMemory
{

/// The user-defaults key of the permission: "grant." + id + ".seen".
std::string key(const Permission &permission);
/// Records a grant; a permission that is not granted leaves the memory as it is.
void seen(const Permission &permission, bool granted, UserDefaults &defaults);
/// True once when a permission granted before is off now (the memory is then cleared); a granted permission is
/// remembered and answers false.
bool lostAtLaunch(const Permission &permission, bool granted, UserDefaults &defaults);

} // namespace GrantMemory

/// One of the buttons a permission step offers.
struct GrantButton {
    /// The cases: open the permission's settings pane, or quit the application and open it again.
    enum Case : std::uint8_t {
        openSettings,
        quitAndReopen,
    };

    Case value = openSettings;

    /// The button of the given case.
    constexpr GrantButton(Case button)
        : value(button)
    {
    }

    /// The buttons in offer order: `quitAndReopen` alone when granted, else `quitAndReopen` then `openSettings`.
    static std::vector<GrantButton> offered(bool granted);
    /// The case name: "openSettings" or "quitAndReopen".
    std::string_view name() const;

    bool operator==(const GrantButton &) const = default;
};

/// The test for the permission to read every file.
namespace FullDiskAccess
{

/// What opening one probe file gave.
enum class Opened : std::uint8_t {
    opened,
    refused,
    missing,
};

/// The files that only a process holding the permission may read. This system has no privacy database that
/// grants it, so the list is empty and nothing is ever claimed as granted.
const std::vector<std::string> &probes();
/// Opens `path` read-only and closes it at once: `opened`, `missing` (ENOENT), or `refused` for any other failure.
Opened open(const std::string &path);
/// Whether the process holds the permission, judged by the first probe of `probes()` that is not missing;
/// false when `scripted` (without probing) or when every probe is missing.
bool granted(const std::function<Opened(const std::string &)> &opening, bool scripted);
/// As above over the given probe files.
bool granted(const std::vector<std::string> &probeFiles,
    const std::function<Opened(const std::string &)> &opening,
    bool scripted);

} // namespace FullDiskAccess

/// The name of a probe result: "opened", "refused" or "missing".
std::string_view toString(FullDiskAccess::Opened opened);

} // namespace gantrix
