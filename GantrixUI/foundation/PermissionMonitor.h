#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "GantrixKit/Permission.h"
#include "GantrixKit/Url.h"
#include "GantrixKit/UserDefaults.h"

class QTimer;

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

    /// Watches `permission`; without `check` the live check is used; with `memory` past grants are remembered.
    explicit PermissionMonitor(Permission permission,
        Check check = {},
        std::optional<UserDefaults> memory = std::nullopt,
        QObject *parent = nullptr);
    ~PermissionMonitor() override;
    Q_DISABLE_COPY_MOVE(PermissionMonitor)

    /// The live check by id: accessibility trust, screen capture, full disk access; any other permission is false.
    /// Never prompts.
    static bool defaultCheck(const Permission &permission);
    /// The same as `defaultCheck`, for code without a monitor.
    static bool isGranted(const Permission &permission);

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
    /// `request(MacCalls::live())`.
    void request();
    /// With live calls, asks the system to prompt for accessibility or screen capture; in every case opens the
    /// permission's settings page through the calls' `open`.
    void request(const MacCalls &calls);

Q_SIGNALS:
    /// The granted state changed to `granted`.
    void grantedChanged(bool granted);

private:
    void poll();

    Permission m_permission;
    bool m_granted = false;
    GrantWatch m_watch;
    QTimer *m_timer = nullptr;
    Check m_check;
    std::optional<UserDefaults> m_memory;
};

} // namespace gantrix
