// Tests of InstanceAddress: bus name checks, the path from the name, test names in test runs only, and which
// session bus socket counts as this user's own.
#include "Platform/InstanceAddress.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "testsupport/ForeignListener.h"

using platform::InstanceAddress;

TEST(InstanceAddress, ValidatesBusNames)
{
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases{
        {"com.gantrix.Brantle", true},
        {"org.example.test-run_2", true},
        {"a.b", true},
        {"Brantle", false},
        {"", false},
        {"com..Brantle", false},
        {".com.Brantle", false},
        {"com.Brantle.", false},
        {"com.2fast.Brantle", false},
        {"com.gantrix.Bränt", false},
        {"com.gantrix/Brantle", false},
        {":1.42", false},
        {"a." + std::string(254, 'b'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstanceAddress::isValidBusName(c.name), c.valid);
    }
}

TEST(InstanceAddress, PathFollowsTheName)
{
    EXPECT_EQ(InstanceAddress::pathFor("com.gantrix.Brantle"), "/com/gantrix/Brantle");
    EXPECT_EQ(InstanceAddress::pathFor("org.example.test-run"), "/org/example/test_run");
}

TEST(InstanceAddress, TestNameOnlyInADesktopTestRun)
{
    struct Case {
        const char *label;
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"normal start", {}, "com.gantrix.Brantle"},
        {"test name without a test run", {{"GANTRIX_TEST_BUS_NAME", "org.example.T1"}}, "com.gantrix.Brantle"},
        {"test name in a test run",
            {{"GANTRIX_TEST_BUS_NAME", "org.example.T1"}, {"GANTRIX_TEST_DESKTOP", "1"}},
            "org.example.T1"},
        {"other value of the test switch",
            {{"GANTRIX_TEST_BUS_NAME", "org.example.T1"}, {"GANTRIX_TEST_DESKTOP", "true"}},
            "com.gantrix.Brantle"},
        {"empty test name", {{"GANTRIX_TEST_BUS_NAME", ""}, {"GANTRIX_TEST_DESKTOP", "1"}}, "com.gantrix.Brantle"},
        {"invalid test name", {{"GANTRIX_TEST_BUS_NAME", "nodots"}, {"GANTRIX_TEST_DESKTOP", "1"}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto address = InstanceAddress::forApp("com.gantrix.Brantle", c.environment);
        ASSERT_EQ(address.has_value(), c.expected.has_value());
        if (address) {
            EXPECT_EQ(address->busName, *c.expected);
            EXPECT_EQ(address->objectPath, InstanceAddress::pathFor(*c.expected));
        }
    }
}

namespace
{

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it.
struct Scratch {
    fs::path path;

    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "runtime-bus-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A socket of this process listening at `path` (without waiting on accept); -1 when it cannot.
int listenAt(const fs::path &path)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof where.sun_path) {
        return -1;
    }
    std::memcpy(where.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0
        && (::bind(fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0 || ::listen(fd, 8) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when a connection waits on the listening socket `fd` (taken and closed).
bool accepted(int fd)
{
    const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer >= 0) {
        ::close(peer);
    }
    return peer >= 0;
}

std::map<std::string, std::string> runtimeIn(const fs::path &folder)
{
    return {{"XDG_RUNTIME_DIR", folder.string()}};
}

} // namespace

// Only a runtime folder no one else may write names in, or in any folder above it, with this user's socket and
// daemon, gives the session bus: anything else may be swapped by another user between a look and a connection.
TEST(RuntimeBus, TakenOnlyInAPrivateFolderFromThisUsersDaemon)
{
    const Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const bool root = ::geteuid() == 0;
    const passwd *nobody = ::getpwnam("nobody");
    std::vector<int> listening;
    const auto folder = [&](const fs::path &name, fs::perms mode, bool listens) {
        const fs::path path = scratch.path / name;
        fs::create_directory(path);
        if (listens) {
            listening.push_back(listenAt(path / "bus"));
        }
        fs::permissions(path, mode);
        return path;
    };
    const fs::path own = folder("own", fs::perms::owner_all, true);
    const fs::path spaced = folder("with space", fs::perms::owner_all, true);
    const fs::path open = folder("open", fs::perms::all, true);
    const fs::path group = folder("group", fs::perms::owner_all | fs::perms::group_exec, true);
    const fs::path link = folder("link", fs::perms::owner_all, false);
    fs::create_symlink(own / "bus", link / "bus");
    const fs::path none = folder("none", fs::perms::owner_all, false);
    // a private folder inside one that others may write in (they could put another in its place) and inside a
    // sticky one (they cannot)
    folder("shared", fs::perms::all, false);
    const fs::path underShared = folder("shared/own", fs::perms::owner_all, true);
    folder("sticky", fs::perms::all | fs::perms::sticky_bit, false);
    const fs::path underSticky = folder("sticky/own", fs::perms::owner_all, true);
    // another user's private folder holding this user's socket, and this user's folder holding another user's
    const fs::path foreign = folder("foreign", fs::perms::owner_all, true);
    const fs::path stranger = folder("stranger", fs::perms::all, false);
    std::optional<testsupport::ForeignListener> strangers;
    if (root && nobody != nullptr) {
        ASSERT_EQ(::chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        strangers.emplace((stranger / "bus").string());
        ASSERT_TRUE(strangers->started());
    }
    fs::permissions(stranger, fs::perms::owner_all);
    const std::string base = "unix:path=" + scratch.path.string();

    struct Case {
        const char *name;
        fs::path folder;
        std::string address; ///< for this process's bus libraries; "disabled:" when the folder is refused
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"this user's own", own, base + "/own/bus"},
        {"a name to escape", spaced, base + "/with%20space/bus"},
        {"below a sticky folder", underSticky, base + "/sticky/own/bus"},
        {"open to everyone", open, "disabled:"},
        {"open to the group", group, "disabled:"},
        {"below a folder others may write in", underShared, "disabled:"},
        {"a link to the socket", link, "disabled:"},
        {"no socket", none, "disabled:"},
        {"another user's folder", foreign, "disabled:", true},
        {"another user's socket", stranger, "disabled:", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !strangers) {
            continue;
        }
        const auto environment = runtimeIn(c.folder);
        const bool taken = c.address != "disabled:";
        EXPECT_EQ(platform::ownRuntimeBus(environment),
            taken ? std::optional((c.folder / "bus").string()) : std::nullopt);
        EXPECT_EQ(platform::runtimeBusForThisProcess(environment), c.address);
    }
    EXPECT_EQ(platform::runtimeBusForThisProcess({}), "disabled:");
    for (const int fd : listening) {
        EXPECT_GE(fd, 0);
        ::close(fd);
    }
}

// A connection is kept only when the daemon behind it runs as this user.
TEST(RuntimeBus, ConnectsOnlyToThisUsersDaemon)
{
    const Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const int own = listenAt(scratch.path / "bus");
    ASSERT_GE(own, 0);
    const int connection = platform::connectOwnBus((scratch.path / "bus").string());
    EXPECT_GE(connection, 0) << std::strerror(errno);
    EXPECT_TRUE(accepted(own));
    EXPECT_TRUE(platform::peerIsThisUser(connection));
    ::close(connection);
    ::close(own);

    EXPECT_EQ(platform::connectOwnBus((scratch.path / "gone").string()), -1);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can listen as another user";
    }
    const std::string abstract = std::string(1, '\0') + "runtime-bus-test-" + std::to_string(::getpid());
    const testsupport::ForeignListener stranger(abstract);
    ASSERT_TRUE(stranger.started());
    errno = 0;
    EXPECT_EQ(platform::connectOwnBus(abstract), -1);
    EXPECT_EQ(errno, EACCES);
}
