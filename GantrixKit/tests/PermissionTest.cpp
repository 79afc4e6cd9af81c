// Tests of permissions: settings paths, grant watching and memory, grant buttons, file probes.
#include "GantrixKit/Permission.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "GantrixKit/UserDefaults.h"
#include "GantrixKit/tests/KitTemporaryHome.h"

using gantrix::GrantButton;
using gantrix::GrantWatch;
using gantrix::Permission;
using gantrix::UserDefaults;
using gantrix::FullDiskAccess::Opened;
namespace FullDiskAccess = gantrix::FullDiskAccess;
namespace GrantMemory = gantrix::GrantMemory;
namespace fs = std::filesystem;

namespace
{

// Grant memory and probes work on files in a throw-away home.
class PermissionFiles : public gantrix::testing::KitTemporaryHome
{
};

} // namespace

TEST(Permission, PanePathsAndTheAccessibilityPaneBySystemVersion)
{
    struct Case {
        Permission permission;
        const char *id;
        const char *path;
    };
    // The accessibility pane path depends on the system version passed in. Version 27 gives a
    // different pane, while 26, 15 and the default give the Accessibility pane. A permission built
    // with an empty pane list has an empty path.
    const Case cases[] = {
        {Permission::accessibility(27),
            "accessibility",
            "System Settings > Privacy & Security > Device Control and Data Access"},
        {Permission::accessibility(26), "accessibility", "System Settings > Privacy & Security > Accessibility"},
        {Permission::accessibility(15), "accessibility", "System Settings > Privacy & Security > Accessibility"},
        {Permission::accessibility(), "accessibility", "System Settings > Privacy & Security > Accessibility"},
        {Permission::screenRecording(),
            "screenRecording",
            "System Settings > Privacy & Security > Screen & System Audio Recording"},
        {Permission::fullDiskAccess(), "fullDiskAccess", "System Settings > Privacy & Security > Full Disk Access"},
        {Permission::microphone(), "microphone", "System Settings > Privacy & Security > Microphone"},
        {Permission::camera(), "camera", "System Settings > Privacy & Security > Camera"},
        {Permission::inputMonitoring(), "inputMonitoring", "System Settings > Privacy & Security > Input Monitoring"},
        {Permission{"bare", {}}, "bare", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.permission.id, c.id);
        EXPECT_EQ(c.permission.path(), c.path);
    }
    // The two accessibility forms compare unequal, so the version choice takes part in equality.
    EXPECT_NE(Permission::accessibility(27), Permission::accessibility(26));
}

TEST(GrantWatch, ReportsOnlyChangesAfterTheFirstObservation)
{
    GrantWatch watch;
    const std::vector<std::pair<bool, std::optional<GrantWatch::Change>>> steps{
        {false, std::nullopt},
        {false, std::nullopt},
        {true, GrantWatch::Change::landed},
        {true, std::nullopt},
        {false, GrantWatch::Change::lost},
    };
    // The first observation only records state, even when it is false. Afterwards false to true
    // reports landed, true to false reports lost, and an unchanged value reports nothing. granted
    // always mirrors the last observed value.
    for (const auto &[granted, change] : steps) {
        EXPECT_EQ(watch.observe(granted), change);
        EXPECT_EQ(watch.granted, granted);
    }
    EXPECT_EQ(GrantWatch{}, GrantWatch{});
    EXPECT_EQ(toString(GrantWatch::Change::landed), "landed");
}

TEST_F(PermissionFiles, GrantMemoryReportsALossOnce)
{
    // The defaults file lives in the throw-away home, so each test starts with no stored keys.
    UserDefaults defaults(root / "defaults.json");
    const Permission &permission = Permission::accessibility();
    EXPECT_EQ(GrantMemory::key(permission), "grant.accessibility.seen");

    // never granted: nothing to report and nothing written
    EXPECT_FALSE(GrantMemory::lostAtLaunch(permission, false, defaults));
    // Seeing a permission that is not granted, with no earlier memory, writes nothing, so the
    // defaults file is never created.
    GrantMemory::seen(permission, false, defaults);
    EXPECT_FALSE(fs::exists(defaults.file()));

    GrantMemory::seen(permission, true, defaults);
    EXPECT_EQ(defaults.boolean("grant.accessibility.seen"), true);
    // a grant seen but not granted now is reported once, and the memory cleared
    GrantMemory::seen(permission, false, defaults);
    // A remembered grant that is missing at launch is reported once, and the key is removed. The
    // second call therefore reports nothing.
    EXPECT_TRUE(GrantMemory::lostAtLaunch(permission, false, defaults));
    EXPECT_FALSE(defaults.contains("grant.accessibility.seen"));
    EXPECT_FALSE(GrantMemory::lostAtLaunch(permission, false, defaults));

    // granted at launch: remembered, nothing lost; other permissions keep their own keys
    EXPECT_FALSE(GrantMemory::lostAtLaunch(permission, true, defaults));
    EXPECT_EQ(defaults.boolean("grant.accessibility.seen"), true);
    EXPECT_FALSE(GrantMemory::lostAtLaunch(Permission::camera(), false, defaults));
    EXPECT_TRUE(GrantMemory::lostAtLaunch(permission, false, defaults));
}

TEST(GrantButton, OffersQuitAndReopenFirst)
{
    // quitAndReopen always comes first; openSettings is added only when the argument is false.
    EXPECT_EQ(GrantButton::offered(true), std::vector<GrantButton>{GrantButton::quitAndReopen});
    EXPECT_EQ(GrantButton::offered(false),
        (std::vector<GrantButton>{GrantButton::quitAndReopen, GrantButton::openSettings}));
    EXPECT_EQ(GrantButton(GrantButton::openSettings).name(), "openSettings");
}

TEST(FullDiskAccess, FirstProbeThatIsNotMissingDecides)
{
    struct Case {
        const char *name;
        std::map<std::string, Opened> answers;
        bool scripted;
        bool granted;
        std::vector<std::string> asked;
    };
    const std::vector<std::string> probes{"/first", "/second"};
    const Case cases[] = {
        {"missing then opened",
            {{"/first", Opened::missing}, {"/second", Opened::opened}},
            false,
            true,
            {"/first", "/second"}},
        {"refused first stops", {{"/first", Opened::refused}, {"/second", Opened::opened}}, false, false, {"/first"}},
        {"opened first", {{"/first", Opened::opened}, {"/second", Opened::refused}}, false, true, {"/first"}},
        {"all missing",
            {{"/first", Opened::missing}, {"/second", Opened::missing}},
            false,
            false,
            {"/first", "/second"}},
        {"scripted never probes", {{"/first", Opened::opened}}, true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        const auto opening = [&](const std::string &path) {
            asked.push_back(path);
            return c.answers.at(path);
        };
        // granted asks the probes in order. missing moves on to the next, opened answers true, and
        // refused answers false at once. All missing gives false, and scripted gives false without
        // asking at all. asked records the calls, so the early stop is checked too. at() throws
        // for an unlisted path.
        EXPECT_EQ(FullDiskAccess::granted(probes, opening, c.scripted), c.granted);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(FullDiskAccess, NeverClaimsAGrantThisSystemCannotShow)
{
    // This system has no probes, so granted with the default list never calls the opener and
    // always reports false.
    EXPECT_TRUE(FullDiskAccess::probes().empty());
    bool asked = false;
    EXPECT_FALSE(FullDiskAccess::granted(
        [&](const std::string &) {
            asked = true;
            return Opened::opened;
        },
        false));
    EXPECT_FALSE(asked);
}

TEST_F(PermissionFiles, FullDiskAccessOpenTellsMissingFromRefused)
{
    const fs::path readable = root / "readable";
    // The temporary stream writes and closes at the end of the statement, so the file exists
    // before open runs.
    std::ofstream(readable) << "x";
    EXPECT_EQ(FullDiskAccess::open(readable.string()), Opened::opened);
    EXPECT_EQ(FullDiskAccess::open((root / "absent").string()), Opened::missing);
    // a path through a plain file is no "missing" file: only ENOENT counts as missing
    EXPECT_EQ(FullDiskAccess::open((readable / "below").string()), Opened::refused);
    // Root ignores file permission bits, so the locked-file check runs only for other users.
    if (::geteuid() != 0) {
        const fs::path locked = root / "locked";
        std::ofstream(locked) << "x";
        // Removing every permission bit makes opening the file for reading fail with access
        // denied, which open reports as refused.
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(FullDiskAccess::open(locked.string()), Opened::refused);
    }
}
