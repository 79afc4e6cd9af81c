// PermissionMonitor: checking and polling one permission, and its settings page.
#include "GantrixUI/foundation/PermissionMonitor.h"

#include <exception>

#include <QTimer>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/TestHost.h"
#include "GantrixUI/foundation/LoginItems.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "Platform/Accessibility.h"
#include "Platform/ScreenCapture.h"

namespace gantrix
{

namespace
{

constexpr int pollMs = 1000;
constexpr int noticeDelayMs = 400;

bool sameId(const Permission &a, const Permission &b)
{
    return a.id == b.id;
}

} // namespace

Url permissionSettingsUrl(const Permission &permission)
{
    if (sameId(permission, Permission::accessibility())) {
        return Links::accessibilityPane();
    }
    if (sameId(permission, Permission::screenRecording())) {
        return Links::screenCapturePane();
    }
    if (sameId(permission, Permission::fullDiskAccess())) {
        return Links::fullDiskAccessPane();
    }
    static const Url general = *Url::parse("x-apple.systempreferences:com.apple.preference.security");
    return general;
}

// The default check captures a copy of m_permission, which works because m_permission is declared,
// and so initialised, before m_check; reordering those members would copy an empty permission.
PermissionMonitor::PermissionMonitor(Permission permission,
    platform::Accessibility &accessibility,
    Check check,
    std::optional<UserDefaults> memory,
    QObject *parent)
    : QObject(parent)
    , m_permission(std::move(permission))
    , m_accessibility(accessibility)
    , m_check(check ? std::move(check) : Check([p = m_permission, &accessibility] {
        return defaultCheck(p, accessibility);
    }))
    , m_memory(std::move(memory))
{
    // The first reading is stored and fed to the watch without calling onChange, so only later
    // turns are reported.
    m_granted = m_check();
    if (m_memory) {
        GrantMemory::seen(m_permission, m_granted, *m_memory);
    }
    m_watch.observe(m_granted);
    m_timer = new QTimer(this);
    m_timer->setInterval(pollMs);
    connect(m_timer, &QTimer::timeout, this, &PermissionMonitor::refresh);
    // every monitor listens, whatever it watches; the context object drops the delayed re-check with the monitor
    connect(&platform::accessibilityNotices(), &platform::AccessibilityNotices::changed, this, [this] {
        QTimer::singleShot(noticeDelayMs, this, [this] {
            refresh();
        });
    });
    // Starts the one-second poll only when the first check found the permission missing.
    poll();
}

PermissionMonitor::~PermissionMonitor() = default;

// Permissions are matched by id alone, so any permission whose id is none of the three reads as
// not granted.
bool PermissionMonitor::defaultCheck(const Permission &permission, platform::Accessibility &accessibility)
{
    if (sameId(permission, Permission::accessibility())) {
        return accessibility.isTrusted();
    }
    if (sameId(permission, Permission::screenRecording())) {
        return platform::ScreenCapture::preflight();
    }
    if (sameId(permission, Permission::fullDiskAccess())) {
        return FullDiskAccess::granted(FullDiskAccess::open, ScriptedRun::active);
    }
    return false;
}

bool PermissionMonitor::isGranted(const Permission &permission, platform::Accessibility &accessibility)
{
    return defaultCheck(permission, accessibility);
}

bool PermissionMonitor::isPolling() const
{
    return m_timer->isActive();
}

// grantedChanged fires only on a real change, while the memory is updated on every refresh,
// granted or not.
void PermissionMonitor::refresh()
{
    try {
        const bool now = m_check();
        if (now != m_granted) {
            m_granted = now;
            Q_EMIT grantedChanged(now);
        }
        if (m_memory) {
            GrantMemory::seen(m_permission, now, *m_memory);
        }
        // onChange runs only when the watch reports a turn and a handler is set.
        if (const auto change = m_watch.observe(now); change && onChange) {
            onChange(*change);
        }
        // Runs last so the poll follows the state just read: a grant stops it, a loss restarts it.
        poll();
    } catch (const std::exception &e) {
        // called from timers: nothing may escape
        Log(Bundle::mainIdentifier().value_or("gantrix"), "permissions")
            .error("refresh of {} failed: {}", m_permission.id, e.what());
    }
}

// An active timer is left alone because starting it again would restart its interval and push the
// next tick back a full second.
void PermissionMonitor::poll()
{
    // a stopped timer is the dropped one; stopping never deletes it under a running tick
    if (m_granted) {
        m_timer->stop();
    } else if (!m_timer->isActive()) {
        m_timer->start();
    }
}

bool PermissionMonitor::lostAtLaunch()
{
    // Short-circuits: without memory the check is not even run.
    return m_memory && GrantMemory::lostAtLaunch(m_permission, m_check(), *m_memory);
}

void PermissionMonitor::request(const MacCalls &calls)
{
    // Test call sets skip the system prompts but still reach open when it is set.
    if (calls.isLive) {
        // These branches compare with operator==, while the settings page is chosen by id alone.
        if (m_permission == Permission::accessibility()) {
            m_accessibility.promptForTrust();
        }
        if (m_permission == Permission::screenRecording()) {
            platform::ScreenCapture::request();
        }
    }
    if (calls.open) {
        calls.open(permissionSettingsUrl(m_permission));
    }
}

} // namespace gantrix
