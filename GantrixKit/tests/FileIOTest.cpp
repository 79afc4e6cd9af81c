#include "GantrixKit/FileIO.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/tests/KitTemporaryHome.h"
#include "GantrixKit/tests/StoreTestFiles.h"

namespace fs = std::filesystem;

using namespace gantrix::testing;
using FileIO = KitTemporaryHome;

namespace
{

/// The permission bits of what is at `path` (the link itself is not followed).
unsigned modeOf(const fs::path &path)
{
    struct stat status {
    };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777U;
}

/// Sets the process umask for one scope.
class Umask final
{
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

/// A user id other than ours, for files that belong to someone else (only root can give files away).
constexpr uid_t otherUser = 65534;

} // namespace

TEST_F(FileIO, WriteCreatesFoldersAndReplacesWholeFile)
{
    const fs::path file = root / "a" / "b" / "c.json";
    gantrix::writeFileAtomically(file, "first, longer content");
    EXPECT_EQ(readText(file), "first, longer content");

    gantrix::writeFileAtomically(file, "second");
    EXPECT_EQ(readText(file), "second");
    EXPECT_EQ(fileNames(file.parent_path()), std::set<std::string>{"c.json"});

    gantrix::writeFileAtomically(file, "");
    EXPECT_EQ(readText(file), "");
}

TEST_F(FileIO, FailedWriteLeavesNoTraces)
{
    // a folder in place of the file: the final rename fails, whoever runs the test
    const fs::path blocked = root / "blocked.json";
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(gantrix::writeFileAtomically(blocked, "new"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(fileNames(root), std::set<std::string>{"blocked.json"});

    // a file where a folder of the chain should be
    writeText(root / "plain", "keep");
    EXPECT_THROW(gantrix::writeFileAtomically(root / "plain" / "x.json", "new"), fs::filesystem_error);
    EXPECT_EQ(readText(root / "plain"), "keep");
}

TEST_F(FileIO, MoveNeverReplaces)
{
    writeText(root / "from", "moved");
    gantrix::moveWithoutReplacing(root / "from", root / "to");
    EXPECT_FALSE(fs::exists(root / "from"));
    EXPECT_EQ(readText(root / "to"), "moved");

    writeText(root / "other", "other");
    std::error_code error;
    gantrix::moveWithoutReplacing(root / "other", root / "to", error);
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(readText(root / "other"), "other");
    EXPECT_EQ(readText(root / "to"), "moved");
    EXPECT_THROW(gantrix::moveWithoutReplacing(root / "other", root / "to"), fs::filesystem_error);

    gantrix::moveWithoutReplacing(root / "absent", root / "elsewhere", error);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileIO, ReadTellsMissingFromUnreadable)
{
    writeText(root / "file", "text");
    std::string large(200000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>('a' + i % 26);
    }
    writeText(root / "large", large);
    writeText(root / "empty", "");
    fs::create_directory(root / "folder");
    writeText(root / "locked", "secret");
    fs::permissions(root / "locked", fs::perms::none);
    const bool permissionsBite = ::geteuid() != 0;

    struct Case {
        fs::path path;
        std::string content;
        bool failed;
        bool missing;
    };
    const Case cases[] = {
        {root / "file", "text", false, false},
        {root / "large", large, false, false},
        {root / "empty", "", false, false},
        {root / "absent", "", true, true},
        {root / "file" / "below", "", true, true},
        {root / "folder", "", true, false},
        {root / "locked", permissionsBite ? "" : "secret", permissionsBite, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.string());
        std::error_code error;
        EXPECT_EQ(gantrix::readFile(c.path, error), c.content);
        EXPECT_EQ(static_cast<bool>(error), c.failed);
        EXPECT_EQ(gantrix::isMissingFileError(error), c.missing);
    }
}

TEST_F(FileIO, SecretFileIsOwnerOnlyFromItsFirstByte)
{
    // the worst case: nothing narrows the mode on the way, and the folder is open to everyone
    const Umask open(0);
    fs::create_directory(root / "shared");
    fs::permissions(root / "shared", fs::perms(0755));

    const fs::path secret = root / "shared" / "widget.json";
    writeText(secret, "old");
    fs::permissions(secret, fs::perms(0644));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (root / "shared").c_str(), IN_CREATE), 0);

    gantrix::writeFileAtomically(secret, "key", gantrix::secretFileMode);
    EXPECT_EQ(readText(secret), "key");
    EXPECT_EQ(modeOf(secret), 0600U);

    // the one file created on the way is the temporary one, with a name of the writer's own pattern
    alignas(inotify_event) char events[4096];
    const ssize_t size = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(size, 0);
    const auto *event = reinterpret_cast<const inotify_event *>(events);
    EXPECT_TRUE(gantrix::isOwnTemporaryName(event->name)) << event->name;

    gantrix::writeFileAtomically(root / "shared" / "plain.json", "{}");
    EXPECT_EQ(modeOf(root / "shared" / "plain.json"), 0666U);
}

TEST_F(FileIO, PrivateFolderIsClosedWhenOursAndReportedWhenNot)
{
    const Umask open(0);
    const fs::path created = root / "a" / "state";
    EXPECT_EQ(gantrix::makePrivateFolder(created), gantrix::FolderPrivacy::ownerOnly);
    EXPECT_EQ(modeOf(created), 0700U);

    fs::create_directory(root / "open");
    fs::permissions(root / "open", fs::perms(0755));
    EXPECT_EQ(gantrix::makePrivateFolder(root / "open"), gantrix::FolderPrivacy::ownerOnly);
    EXPECT_EQ(modeOf(root / "open"), 0700U);

    writeText(root / "file", "");
    EXPECT_THROW(gantrix::makePrivateFolder(root / "file"), fs::filesystem_error);

    if (::geteuid() != 0) {
        GTEST_SKIP() << "a folder of another user needs root to be made";
    }
    fs::create_directory(root / "theirs");
    fs::permissions(root / "theirs", fs::perms(0755));
    ASSERT_EQ(::chown((root / "theirs").c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(gantrix::makePrivateFolder(root / "theirs"), gantrix::FolderPrivacy::readableByOthers);
    EXPECT_EQ(modeOf(root / "theirs"), 0755U);
}

TEST_F(FileIO, WriteThroughLinksKeepsThemAndRefusesDanglingOnes)
{
    // a settings file kept in another folder, reached through a chain of two links, one of them relative
    writeText(root / "dotfiles" / "settings.json", "old");
    fs::create_directories(root / "config");
    fs::create_symlink("../dotfiles/settings.json", root / "config" / "middle.json");
    fs::create_symlink(root / "config" / "middle.json", root / "config" / "settings.json");

    gantrix::writeFileAtomically(root / "config" / "settings.json", "new");
    EXPECT_TRUE(fs::is_symlink(root / "config" / "settings.json"));
    EXPECT_TRUE(fs::is_symlink(root / "config" / "middle.json"));
    EXPECT_EQ(readText(root / "dotfiles" / "settings.json"), "new");
    EXPECT_EQ(fileNames(root / "dotfiles"), std::set<std::string>{"settings.json"});
    EXPECT_EQ(fileNames(root / "config"), (std::set<std::string>{"middle.json", "settings.json"}));

    struct Case {
        const char *name;
        fs::path target;
    };
    const Case cases[] = {
        {"dangling", root / "gone" / "settings.json"},
        {"loop", root / "loop.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = root / "loop.json";
        fs::remove(link);
        fs::create_symlink(c.target, link);
        EXPECT_THROW(gantrix::writeFileAtomically(link, "new"), fs::filesystem_error);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.target);
    }
    EXPECT_FALSE(fs::exists(root / "gone"));
}

TEST_F(FileIO, StaleTemporariesGoButNothingElse)
{
    using namespace std::chrono_literals;
    const fs::path folder = root / "store";
    fs::create_directories(folder / ".x.json.tmp-fold1234");
    const std::vector<std::string> stale = {".settings.json.tmp-abcd1234", ".widget.json.tmp-0a1b2c3d"};
    const std::vector<std::string> kept = {
        "settings.json",
        ".settings.json.tmp-abc",
        ".settings.json.tmp-ABCD1234",
        "notes.tmp-abcd1234",
        ".tmp-abcd1234",
        ".x.json.tmp-link1234",
        ".x.json.tmp-fold1234",
    };
    for (const auto &name : stale) {
        writeText(folder / name, "{}");
    }
    for (const auto &name : kept) {
        if (name == ".x.json.tmp-link1234") {
            fs::create_symlink(folder / "settings.json", folder / name);
        } else if (name != ".x.json.tmp-fold1234") {
            writeText(folder / name, "{}");
        }
    }
    // a save in progress right now keeps its file
    writeText(folder / ".settings.json.tmp-fresh123", "{}");
    const bool root_ = ::geteuid() == 0;
    if (root_) {
        writeText(folder / ".theirs.json.tmp-othr1234", "{}");
        ASSERT_EQ(::lchown((folder / ".theirs.json.tmp-othr1234").c_str(), otherUser, otherUser), 0);
    }
    const auto old = fs::file_time_type::clock::now() - 1h;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != ".settings.json.tmp-fresh123" && !entry.is_symlink()) {
            fs::last_write_time(entry.path(), old);
        }
    }
    // the link itself is old too, so only its being a link keeps it
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / ".x.json.tmp-link1234").c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0);

    std::vector<fs::path> removed = gantrix::removeStaleTemporaries(folder);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed,
        (std::vector<fs::path>{folder / ".settings.json.tmp-abcd1234", folder / ".widget.json.tmp-0a1b2c3d"}));
    std::set<std::string> left(kept.begin(), kept.end());
    left.insert(".settings.json.tmp-fresh123");
    if (root_) {
        left.insert(".theirs.json.tmp-othr1234");
    }
    EXPECT_EQ(fileNames(folder), left);
    EXPECT_TRUE(gantrix::removeStaleTemporaries(root / "absent").empty());
}
