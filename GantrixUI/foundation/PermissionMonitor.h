// PermissionMonitor: watches one permission while a window asks for it and tells when it turns.
#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "GantrixKit/Permission.h"
#include "GantrixKit/Url.h"
#include "GantrixKit/UserDefaults.h"

class QTimer;

namespace platform
{
class Accessibility;
}

namespace gantrix
{

struct MacCalls;

/// The settings page where a permission is switched on (by its id): the accessibility, screen-capture or
/// full-disk-access page, else the general privacy page.
Url permissionSettingsUrl(const Permission &permission);

/// Watches one permission while a window asks for it: checks it at once, polls it every second while it is
/// missing, re-checks 0.4 s after each accessibility notice, and tells when it turns.
class PermissionMonitor final : public QObject
{
    Q_OBJECT
public:
    /// How the grant is read.
    using Check = std::function<bool()>;

    /// Watches `permission`; without `check` the check is `defaultCheck` on `accessibility`, which must outlive
    /// the monitor and also prompts for the grant; with `memory` past grants are remembered.
    PermissionMonitor(Permission permission,
        platform::Accessibility &accessibility,
        Check check = {},
        std::optional<UserDefaults> memory = std::nullopt,
        QObject *parent = nullptr);
    ~PermissionMonitor() override;
    Q_DISABLE_COPY_MOVE(PermissionMonitor)

    /// The check by id: accessibility trust as `accessibility` tells it, screen capture, full disk access; any
    /// other permission is false. Never prompts.
    static bool defaultCheck(const Permission &permission, platform::Accessibility &accessibility);
    /// The same as `defaultCheck`, for code without a monitor.
    static bool isGranted(const Permission &permission, platform::Accessibility &accessibility);

    /// What is watched.
    const Permission &permission() const { return m_permission; }
    /// The state found by the last check.
    bool granted() const { return m_granted; }
    /// True while the one-second poll runs (only while the permission is missing).
    bool isPolling() const;

    /// Told when the state turns (landed or lost).
    std::function<void(GrantWatch::Change)> onChange;

    /// Re-reads the state: publishes a changed value, remembers a grant, reports a turn, starts or stops the poll.
    void refresh();
    /// True only when the permission is missing now and was remembered as granted before (the memory is then
    /// cleared); false without memory.
    bool lostAtLaunch();
    /// With live calls, asks the system to prompt for accessibility (through the monitor's Accessibility) or screen
    /// capture; in every case opens the permission's settings page through the calls' `open`.
    void request(const MacCalls &calls);

Q_SIGNALS:
    /// The granted state changed to `granted`.
    void grantedChanged(bool granted);

private:
    void poll();

    Permission m_permission;
    platform::Accessibility &m_accessibility;
    bool m_granted = false;
    GrantWatch m_watch;
    QTimer *m_timer = nullptr;
    Check m_check;
    std::optional<UserDefaults> m_memory;
};

} // namespace gantrix
