// Tests of PermissionMonitor: polling while missing, reporting turns, rechecks, settings, memory.
#include "GantrixUI/foundation/PermissionMonitor.h"

#include <gtest/gtest.h>

#include "GantrixUI/foundation/MacCalls.h"
#include "Platform/Accessibility.h"
#include "SeamTestSupport.h"
#include "testsupport/FakeAccessibility.h"

using namespace gantrix;

namespace
{

// A grant the test switches, with the changes the monitor reports.
struct Grant {
    // on is what the check reports and checks counts how many times it ran.
    bool on = false;
    int checks = 0;
    std::vector<GrantWatch::Change> changes;

    PermissionMonitor::Check check()
    {
        // The lambda captures this, so the Grant must outlive every monitor that holds its check.
        return [this] {
            ++checks;
            return on;
        };
    }
};

} // namespace

TEST(PermissionMonitor, AGrantedPermissionIsNotPolled)
{
    SeamTestSupport::ensureApplication();
    Grant grant;
    testsupport::FakeAccessibility access;
    grant.on = true;
    // Already granted at construction, so the monitor never polls, and a refresh reports no
    // change.
    PermissionMonitor monitor(Permission::screenRecording(), access, grant.check());
    monitor.onChange = [&](GrantWatch::Change c) {
        grant.changes.push_back(c);
    };
    EXPECT_TRUE(monitor.granted());
    EXPECT_FALSE(monitor.isPolling());
    monitor.refresh();
    EXPECT_TRUE(grant.changes.empty());
    EXPECT_FALSE(monitor.isPolling());
}

TEST(PermissionMonitor, ReportsEachTurnOnceAndPollsOnlyWhileMissing)
{
    SeamTestSupport::ensureApplication();
    Grant grant;
    testsupport::FakeAccessibility access;
    PermissionMonitor monitor(Permission::accessibility(), access, grant.check());
    std::vector<bool> published;
    QObject::connect(&monitor, &PermissionMonitor::grantedChanged, [&](bool g) {
        published.push_back(g);
    });
    monitor.onChange = [&](GrantWatch::Change c) {
        grant.changes.push_back(c);
    };
    EXPECT_FALSE(monitor.granted());
    // Missing at construction, so the monitor polls. Of the refreshes that follow, only the first
    // one after the switch turns on reports landed, once; revoking reports lost and starts polling
    // again.
    EXPECT_TRUE(monitor.isPolling());

    monitor.refresh(); // still missing: nothing told
    grant.on = true;
    monitor.refresh();
    monitor.refresh();
    EXPECT_TRUE(monitor.granted());
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_EQ(grant.changes, (std::vector<GrantWatch::Change>{GrantWatch::Change::landed}));

    grant.on = false; // revoked while the window is open
    monitor.refresh();
    EXPECT_FALSE(monitor.granted());
    EXPECT_TRUE(monitor.isPolling());
    EXPECT_EQ(grant.changes, (std::vector<GrantWatch::Change>{GrantWatch::Change::landed, GrantWatch::Change::lost}));
    // grantedChanged fires once per turn, true then false, and never for refreshes that find the
    // same state.
    EXPECT_EQ(published, (std::vector<bool>{true, false}));
}

TEST(PermissionMonitor, RechecksAfterAnAccessibilityNotice)
{
    SeamTestSupport::ensureApplication();
    Grant grant;
    testsupport::FakeAccessibility access;
    auto monitor = std::make_unique<PermissionMonitor>(Permission::microphone(), access, grant.check());
    // The count is taken after construction, so only checks caused by the notice are compared. The
    // notice does not check at once; waitUntil runs the loop until the delayed recheck grants.
    const int before = grant.checks;
    grant.on = true;
    Q_EMIT platform::accessibilityNotices().changed();
    EXPECT_EQ(grant.checks, before); // the re-check waits a moment
    ASSERT_TRUE(SeamTestSupport::waitUntil([&] {
        return monitor->granted();
    }));
    EXPECT_FALSE(monitor->isPolling());

    // a notice for a monitor that is gone does nothing
    Q_EMIT platform::accessibilityNotices().changed();
    // The notice is emitted and the monitor destroyed before its delayed recheck can run; running
    // the loop afterwards must do nothing with the destroyed monitor.
    monitor.reset();
    EXPECT_TRUE(SeamTestSupport::waitUntil([] {
        return true;
    }));
}

TEST(PermissionMonitor, RequestOpensTheSettingsPageThroughTheCalls)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        Permission permission;
        std::string page;
        bool live = false;
        int prompts = 0;
    };
    // live marks calls that prompt through the fake Accessibility. Accessibility prompts once and
    // full disk access never does. Camera opens the general security page, and a permission built
    // by hand with the accessibility id still gets the accessibility page.
    const Case cases[] = {
        {Permission::accessibility(), "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        // live calls prompt through the monitor's own Accessibility, never another one
        {Permission::accessibility(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
            true,
            1},
        {Permission::screenRecording(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {Permission::fullDiskAccess(), "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
        {Permission::fullDiskAccess(),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles",
            true,
            0},
        {Permission::camera(), "x-apple.systempreferences:com.apple.preference.security"},
        {Permission{"accessibility", {"elsewhere"}},
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.permission.id + (c.live ? " live" : ""));
        std::vector<std::string> opened;
        MacCalls calls;
        calls.isLive = c.live;
        // open records the address instead of opening it. Each request must open exactly one page,
        // the same one permissionSettingsUrl gives.
        calls.open = [&](const Url &url) {
            opened.push_back(url.absoluteString());
        };
        testsupport::FakeAccessibility access;
        // The check always reports missing, so request runs as it would for a permission that is
        // not yet granted.
        PermissionMonitor monitor(c.permission, access, [] {
            return false;
        });
        monitor.request(calls);
        EXPECT_EQ(access.prompts, c.prompts);
        EXPECT_EQ(opened, (std::vector<std::string>{c.page}));
        EXPECT_EQ(permissionSettingsUrl(c.permission).absoluteString(), c.page);
    }
}

TEST(PermissionMonitor, DefaultChecksAskTheGivenAccessibilityAndClaimNoGrantTheyCannotSee)
{
    for (const bool trusted : {false, true}) {
        testsupport::FakeAccessibility access;
        access.trusted = trusted;
        for (const Permission &p : {Permission::accessibility(),
                 Permission::fullDiskAccess(),
                 Permission::microphone(),
                 Permission::camera(),
                 Permission::inputMonitoring()}) {
            SCOPED_TRACE(p.id + (trusted ? " trusted" : ""));
            // Only accessibility can read as granted, and only when the fake Accessibility trusts;
            // every other permission reads false whether or not it is trusted.
            const bool expected = trusted && p == Permission::accessibility();
            EXPECT_EQ(PermissionMonitor::defaultCheck(p, access), expected);
            EXPECT_EQ(PermissionMonitor::isGranted(p, access), expected);
        }
        // a monitor without a check of its own reads the same
        EXPECT_EQ(PermissionMonitor(Permission::accessibility(), access).granted(), trusted);
    }
}

TEST(PermissionMonitor, RemembersGrantsToTellALossAtLaunch)
{
    SeamTestSupport::ensureApplication();
    // The temporary home keeps the defaults file private to this test.
    const SeamTestSupport::TempHome home;
    UserDefaults memory(home.root() / "defaults.json");
    Grant grant;
    testsupport::FakeAccessibility access;

    EXPECT_FALSE(PermissionMonitor(Permission::accessibility(), access, grant.check()).lostAtLaunch());
    grant.on = true;
    // A temporary monitor built while granted stores grant.accessibility.seen as true in memory.
    PermissionMonitor(Permission::accessibility(), access, grant.check(), memory);
    EXPECT_EQ(memory.boolean("grant.accessibility.seen"), true);
    grant.on = false;
    PermissionMonitor later(Permission::accessibility(), access, grant.check(), memory);
    // The next monitor finds the grant gone but remembered, so it reports a loss at launch once;
    // the second call returns false.
    EXPECT_TRUE(later.lostAtLaunch());
    EXPECT_FALSE(later.lostAtLaunch());
}
