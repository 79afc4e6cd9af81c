// Tests of FileIO: atomic and secret writes, links, never-replacing moves, reads and temporaries.
#include "GantrixKit/FileIO.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // Zero-initialised so that a failed lstat, which the EXPECT reports, yields mode 0 rather than
    // leftover stack contents.
    struct stat status {
    };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // so results compare directly with values such as 0600U.
    return status.st_mode & 07777U;
}

/// Sets the process umask for one scope.
class Umask final
{
public:
    // umask returns the previous mask, which is kept for the destructor. The mask is process-wide,
    // so it applies to every file this process creates until the object goes out of scope.
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    // Copying is deleted so that only one object ever restores the saved mask.
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

/// A user id other than ours, for files that belong to someone else (only root can give files away).
constexpr uid_t otherUser = 65534;

} // namespace

// Checks four things: missing parent folders are created; a shorter second write leaves no tail of
// the first; an empty write yields an empty file; and only the target stays in its folder.
TEST_F(FileIO, WriteCreatesFoldersAndReplacesWholeFile)
{
    const fs::path file = root / "a" / "b" / "c.json";
    gantrix::writeFileAtomically(file, "first, longer content");
    EXPECT_EQ(readText(file), "first, longer content");

    gantrix::writeFileAtomically(file, "second");
    EXPECT_EQ(readText(file), "second");
    // Only c.json is left, so no temporary file survives a successful replace.
    EXPECT_EQ(fileNames(file.parent_path()), std::set<std::string>{"c.json"});

    gantrix::writeFileAtomically(file, "");
    EXPECT_EQ(readText(file), "");
}

TEST_F(FileIO, FailedWriteLeavesNoTraces)
{
    // a folder in place of the file: the final rename fails, whoever runs the test
    const fs::path blocked = root / "blocked.json";
    // The subfolder makes the directory non-empty, so a rename onto it fails even for root.
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(gantrix::writeFileAtomically(blocked, "new"), fs::filesystem_error);
    // Both the blocking folder and its content survive, and no temporary is left beside them.
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(fileNames(root), std::set<std::string>{"blocked.json"});

    // a file where a folder of the chain should be
    writeText(root / "plain", "keep");
    // Creating a folder below a regular file fails, and the file itself keeps its content.
    EXPECT_THROW(gantrix::writeFileAtomically(root / "plain" / "x.json", "new"), fs::filesystem_error);
    EXPECT_EQ(readText(root / "plain"), "keep");
}

TEST_F(FileIO, WritePastTheFileSizeLimitFailsWithoutEndingTheProcess)
{
    const fs::path file = root / "settings.json";
    writeText(file, "old");
    struct Case {
        const char *what;
        std::size_t bytes;
        bool written;
    };
    // The child's limit is 8 KiB, so 1024 bytes fit and 64 KiB exceed it.
    const Case cases[] = {
        {"within the limit", 1024, true},
        {"past the limit", 64 * 1024, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // the limit applies to the child alone; by default SIGXFSZ would end it
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Soft and hard limits are both 8 KiB. If setrlimit fails, the exit code becomes 3,
            // which fails the case.
            const rlimit limit{8 * 1024, 8 * 1024};
            int code = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 3;
            try {
                gantrix::writeFileAtomically(file, std::string(c.bytes, 'x'));
            } catch (const fs::filesystem_error &error) {
                // The exit codes are 0 written, 1 refused with file_too_large, 2 any other
                // filesystem error, 3 no limit set, and 4 SIGXFSZ left with a non-default handler.
                code = error.code() == std::errc::file_too_large ? 1 : 2;
            }
            // the write leaves no signal ignored: a program this one starts would inherit it
            struct sigaction action {
            };
            // Passing a null new action only queries the current disposition of SIGXFSZ.
            if (::sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) {
                code = 4;
            }
            ::_exit(code);
        }
        int status = 0;
        // waitpid must return the child's pid; otherwise the ASSERT ends this case.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by SIGXFSZ fails here, and the message names the signal.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
        // A refused write leaves the earlier content in place.
        EXPECT_EQ(readText(file), c.written ? std::string(c.bytes, 'x') : "old");
        // no temporary file stays behind
        EXPECT_EQ(fileNames(root), std::set<std::string>{"settings.json"});
        // Restores the starting content for the next case.
        writeText(file, "old");
    }
}

TEST_F(FileIO, BoundedReadRefusesALargerFileUnread)
{
    writeText(root / "small", "0123456789");
    // far larger than any bound, and sparse: reading it would take seconds and gigabytes
    {
        // Writes one byte; the stream closes at the end of the scope, before the resize.
        std::ofstream(root / "huge").put('x');
    }
    // 4 << 30 bytes, that is 4 GiB, almost all of it a hole. readFile must refuse it by size,
    // without reading.
    fs::resize_file(root / "huge", 4ULL << 30);
    struct Case {
        const char *what;
        fs::path path;
        std::size_t bound;
        std::string content;
        std::error_code error;
    };
    // The bound is inclusive: the 10-byte file reads at bound 10 and fails at 9. Every failure
    // yields empty content.
    const Case cases[] = {
        {"within the bound", root / "small", 11, "0123456789", {}},
        {"exactly the bound", root / "small", 10, "0123456789", {}},
        {"one byte past it", root / "small", 9, "", std::make_error_code(std::errc::file_too_large)},
        {"gigabytes past it", root / "huge", 8 * 1024 * 1024, "", std::make_error_code(std::errc::file_too_large)},
        {"nothing there", root / "absent", 10, "", std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        EXPECT_EQ(gantrix::readFile(c.path, error, c.bound), c.content);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FileIO, MoveNeverReplaces)
{
    writeText(root / "from", "moved");
    // Success converts to true; the file is gone from its old name and present under the new one.
    ASSERT_TRUE(gantrix::moveWithoutReplacing(root / "from", root / "to"));
    EXPECT_FALSE(fs::exists(root / "from"));
    EXPECT_EQ(readText(root / "to"), "moved");

    writeText(root / "other", "other");
    std::error_code error;
    // The error_code overload reports failure through `error` rather than by throwing.
    gantrix::moveWithoutReplacing(root / "other", root / "to", error);
    // An occupied destination gives file_exists, and both files keep their contents.
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(readText(root / "other"), "other");
    EXPECT_EQ(readText(root / "to"), "moved");
    // Without an error_code argument, the failure is carried in the Expected, with ErrorKind::io
    // and the same code.
    const gantrix::Expected<void> occupied = gantrix::moveWithoutReplacing(root / "other", root / "to");
    ASSERT_FALSE(occupied);
    EXPECT_EQ(occupied.error().kind(), gantrix::ErrorKind::io);
    EXPECT_EQ(occupied.error().code(), std::errc::file_exists);

    // A missing source gives no_such_file_or_directory.
    gantrix::moveWithoutReplacing(root / "absent", root / "elsewhere", error);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileIO, ReadTellsMissingFromUnreadable)
{
    writeText(root / "file", "text");
    // 200000 bytes of a repeating alphabet, so each position holds a known letter and a short or
    // shuffled read would not compare equal.
    std::string large(200000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>('a' + i % 26);
    }
    writeText(root / "large", large);
    writeText(root / "empty", "");
    fs::create_directory(root / "folder");
    writeText(root / "locked", "secret");
    // Mode 000 makes the file unreadable for anyone but root.
    fs::permissions(root / "locked", fs::perms::none);
    // Root bypasses permission bits, so under root the locked case expects a successful read.
    const bool permissionsBite = ::geteuid() != 0;

    struct Case {
        fs::path path;
        std::string content;
        bool failed;
        bool missing;
    };
    // `failed` means the error is set, and `missing` means isMissingFileError accepts it. A path
    // below a regular file counts as missing, while a folder fails without being missing.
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
    // The old file is readable by everyone, and the secret write must not carry over 0644.
    fs::permissions(secret, fs::perms(0644));
    // inotify queues an event for each entry created in the watched folder during the write.
    // IN_CLOEXEC keeps the descriptor out of programs started later.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (root / "shared").c_str(), IN_CREATE), 0);

    gantrix::writeFileAtomically(secret, "key", gantrix::secretFileMode);
    EXPECT_EQ(readText(secret), "key");
    EXPECT_EQ(modeOf(secret), 0600U);

    // the one file created on the way is the temporary one, with a name of the writer's own pattern
    alignas(inotify_event) char events[4096];
    // A single read collects the queued events, and only the first event's name is checked.
    const ssize_t size = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(size, 0);
    const auto *event = reinterpret_cast<const inotify_event *>(events);
    // ownTemporaryWriter takes the pid out of the temporary's name, and that pid must be this
    // process.
    EXPECT_EQ(gantrix::ownTemporaryWriter(event->name), ::getpid()) << event->name;

    // Without secretFileMode, a new file gets 0666 under umask 0.
    gantrix::writeFileAtomically(root / "shared" / "plain.json", "{}");
    EXPECT_EQ(modeOf(root / "shared" / "plain.json"), 0666U);
}

TEST_F(FileIO, PrivateFolderIsClosedWhenOursAndReportedWhenNot)
{
    // the privacy a folder was given; none when it could not be made private
    const auto privacy = [](const fs::path &folder) -> std::optional<gantrix::FolderPrivacy> {
        const gantrix::Expected<gantrix::FolderPrivacy> made = gantrix::makePrivateFolder(folder);
        // Turns a failed Expected into nullopt, so each comparison below covers both success and
        // the privacy value.
        return made ? std::optional(*made) : std::nullopt;
    };
    const Umask open(0);
    // Both a and state are created; only the last folder's mode is checked.
    const fs::path created = root / "a" / "state";
    EXPECT_EQ(privacy(created), gantrix::FolderPrivacy::ownerOnly);
    EXPECT_EQ(modeOf(created), 0700U);

    fs::create_directory(root / "open");
    fs::permissions(root / "open", fs::perms(0755));
    // An existing folder of ours with mode 0755 is narrowed to 0700.
    EXPECT_EQ(privacy(root / "open"), gantrix::FolderPrivacy::ownerOnly);
    EXPECT_EQ(modeOf(root / "open"), 0700U);

    writeText(root / "file", "");
    // A regular file at the path fails with not_a_directory.
    const auto onAFile = gantrix::makePrivateFolder(root / "file");
    ASSERT_FALSE(onAFile);
    EXPECT_EQ(onAFile.error().code(), std::errc::not_a_directory);

    if (::geteuid() != 0) {
        // Skipping ends the test here, and the checks above still count.
        GTEST_SKIP() << "a folder of another user needs root to be made";
    }
    fs::create_directory(root / "theirs");
    fs::permissions(root / "theirs", fs::perms(0755));
    // Giving a folder to another user needs root, hence the skip above.
    ASSERT_EQ(::chown((root / "theirs").c_str(), otherUser, otherUser), 0);
    // A folder owned by someone else keeps 0755 and is reported as readableByOthers rather than as
    // an error.
    EXPECT_EQ(privacy(root / "theirs"), gantrix::FolderPrivacy::readableByOthers);
    EXPECT_EQ(modeOf(root / "theirs"), 0755U);
}

TEST_F(FileIO, WriteThroughLinksKeepsThemAndRefusesDanglingOnes)
{
    // a settings file kept in another folder, reached through a chain of two links, one of them relative
    writeText(root / "dotfiles" / "settings.json", "old");
    fs::create_directories(root / "config");
    // The relative target resolves from config, so the link reaches root/dotfiles/settings.json.
    fs::create_symlink("../dotfiles/settings.json", root / "config" / "middle.json");
    // An absolute link to the relative one, which makes a chain of two links.
    fs::create_symlink(root / "config" / "middle.json", root / "config" / "settings.json");

    gantrix::writeFileAtomically(root / "config" / "settings.json", "new");
    // Both links stay links, and the file at the end of the chain holds the new content, with no
    // temporary left in either folder.
    EXPECT_TRUE(fs::is_symlink(root / "config" / "settings.json"));
    EXPECT_TRUE(fs::is_symlink(root / "config" / "middle.json"));
    EXPECT_EQ(readText(root / "dotfiles" / "settings.json"), "new");
    EXPECT_EQ(fileNames(root / "dotfiles"), std::set<std::string>{"settings.json"});
    EXPECT_EQ(fileNames(root / "config"), (std::set<std::string>{"middle.json", "settings.json"}));

    struct Case {
        const char *name;
        fs::path target;
    };
    // In the loop case the link points at itself.
    const Case cases[] = {
        {"dangling", root / "gone" / "settings.json"},
        {"loop", root / "loop.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = root / "loop.json";
        // Clears the link left by the previous case; remove on a missing path is not an error.
        fs::remove(link);
        fs::create_symlink(c.target, link);
        // Neither link resolves to a file, so the write throws and the link keeps its target.
        EXPECT_THROW(gantrix::writeFileAtomically(link, "new"), fs::filesystem_error);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.target);
    }
    // The failed write did not create the dangling link's folder.
    EXPECT_FALSE(fs::exists(root / "gone"));
}

TEST_F(FileIO, StaleTemporariesOfOursGoButNothingElse)
{
    using namespace std::chrono_literals;
    // a process that is gone, for the names of interrupted writes
    const pid_t child = goneProcess();
    ASSERT_GT(child, 0);
    // A name built with pid 0 and an empty tail, minus its last three characters, gives the fixed
    // prefix of the pattern. The last two cases use it to build names that break the pattern right
    // after it.
    const std::string ours = ownTemporaryName(0, "").substr(0, ownTemporaryName(0, "").size() - 3);
    // own(pid, tail) builds a temporary name of the writer's pattern.
    const auto own = ownTemporaryName;
    const fs::path folder = root / "store";
    const fs::path elsewhere = root / "dotfiles";
    // `old` means the entry is back-dated two hours, `removed` means the sweep must delete it, and
    // `in` is the folder it is made in.
    struct Case {
        std::string name;
        bool old;
        bool removed;
        fs::path in;
        // held as a writer holds its file until the rename
        bool locked = false;
    };
    const std::vector<Case> cases = {
        {own(child, "abcd1234.settings.json"), true, true, folder},
        {own(child, "0a1b2c3d.widget.json"), true, true, folder},
        // beside the target of a link in the folder: a save through the link left it there
        {own(child, "abcd1234.settings.json"), true, true, elsewhere},
        // the writer is gone: a save killed a moment ago left it
        {own(child, "fresh123.settings.json"), false, true, folder},
        // a write under way: locked, whatever the pid says, or of a running pid an instant before it locks
        {own(child, "lock1234.settings.json"), true, false, folder, true},
        {own(::getpid(), "abcd1234.settings.json"), false, false, folder},
        // unlocked for long under a running pid: that pid went to another program since
        {own(::getpid(), "old12345.settings.json"), true, true, folder},
        // names that are not ours: another program's, the old pattern, ours cut short or with a bad part
        {".gantrix-temp.com.example.Other." + std::to_string(child) + ".abcd1234.settings.json", true, false, folder},
        {".settings.json.tmp-abcd1234", true, false, folder},
        {"notes.tmp-abcd1234", true, false, folder},
        {own(child, "abcd1234"), true, false, folder},
        {own(child, "ABCD1234.settings.json"), true, false, folder},
        {ours + ".x1.abcd1234.settings.json", true, false, folder},
        {ours + "." + std::to_string(child) + "abcd1234.settings.json", true, false, folder},
    };
    fs::create_directories(folder);
    writeText(elsewhere / "settings.json", "{}");
    // settings.json in the store folder is a relative link into dotfiles, which makes temporaries
    // beside its target part of the sweep.
    fs::create_symlink("../dotfiles/settings.json", folder / "settings.json");
    std::vector<int> locks;
    for (const Case &c : cases) {
        writeText(c.in / c.name, "{}");
        if (c.locked) {
            // The descriptor stays open until after the sweep, so the exclusive flock is held
            // throughout it.
            locks.push_back(::open((c.in / c.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    // a link and a folder with our names are never ours to remove
    fs::create_symlink(elsewhere / "settings.json", folder / own(child, "link1234.x"));
    fs::create_directories(folder / own(child, "fold1234.x"));
    // Only root can give a file another owner, so that entry exists only under root.
    const bool root_ = ::geteuid() == 0;
    if (root_) {
        writeText(folder / own(child, "othr1234.x"), "{}");
        ASSERT_EQ(::lchown((folder / own(child, "othr1234.x")).c_str(), otherUser, otherUser), 0);
    }
    // Sets both the access time and the modification time two hours back.
    const timespec twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    for (const fs::path &each : {folder, elsewhere}) {
        for (const auto &entry : fs::directory_iterator(each)) {
            // Every entry except the cases marked not old is back-dated, including the link, the
            // folder and the settings files.
            const bool fresh = std::any_of(cases.begin(), cases.end(), [&](const Case &c) {
                return !c.old && c.in / c.name == entry.path();
            });
            if (!fresh) {
                // AT_SYMLINK_NOFOLLOW dates each link itself, not its target.
                ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW), 0);
            }
        }
    }

    // The returned paths are sorted and normalised below before they are compared.
    std::vector<fs::path> removed = gantrix::removeStaleTemporaries(folder);
    // The locks are released only once the sweep has finished.
    for (const int lock : locks) {
        ::close(lock);
    }
    std::sort(removed.begin(), removed.end());
    std::vector<fs::path> expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status looks at the entry itself without following a link.
        EXPECT_EQ(fs::exists(fs::symlink_status(c.in / c.name)), !c.removed);
        if (c.removed) {
            expected.push_back(c.in / c.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    for (fs::path &path : removed) {
        // Normalising drops "." and ".." segments, so a path built from the relative link's target
        // compares equal to the expected one.
        path = path.lexically_normal();
    }
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(fs::is_symlink(folder / own(child, "link1234.x")));
    EXPECT_TRUE(fs::is_directory(folder / own(child, "fold1234.x")));
    if (root_) {
        EXPECT_TRUE(fs::exists(folder / own(child, "othr1234.x")));
    }
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(gantrix::removeStaleTemporaries(root / "absent").empty());
}

TEST_F(FileIO, TemporaryNamesAreOursWithTheWritersPid)
{
    EXPECT_EQ(gantrix::ownTemporaryWriter(ownTemporaryName(::getpid(), "abcd1234.settings.json")), ::getpid());
    // A tail of 300 characters still parses to the pid.
    EXPECT_EQ(gantrix::ownTemporaryWriter(ownTemporaryName(::getpid(), "abcd1234." + std::string(300, 'x'))),
        ::getpid());
    // A name outside the pattern gives nullopt.
    EXPECT_EQ(gantrix::ownTemporaryWriter("settings.json"), std::nullopt);

    // the name a long target gets still fits in a file name
    const fs::path file = root / std::string(250, 'n');
    gantrix::writeFileAtomically(file, "long");
    EXPECT_EQ(readText(file), "long");
    // Only the 250-character target remains, so the temporary was made and renamed without failing
    // on its name's length.
    EXPECT_EQ(fileNames(root), std::set<std::string>{file.filename().string()});
}

TEST_F(FileIO, SavesWriteOnlyOverRegularFilesAndKeepLinks)
{
    const fs::path fifo = root / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(root / "folder");
    struct Case {
        const char *name;
        fs::path path;
        fs::path node;
        fs::file_type type;
        std::errc error;
    };
    // `node` is what the path ends at. Pipes and devices give invalid_argument, and a folder gives
    // is_a_directory.
    const Case cases[] = {
        {"a pipe in the file's place", fifo, fifo, fs::file_type::fifo, std::errc::invalid_argument},
        {"a link to a pipe", root / "to-pipe.json", fifo, fs::file_type::fifo, std::errc::invalid_argument},
        {"a link to a device",
            root / "to-null.json",
            "/dev/null",
            fs::file_type::character,
            std::errc::invalid_argument},
        {"a folder", root / "folder", root / "folder", fs::file_type::directory, std::errc::is_a_directory},
    };
    fs::create_symlink(fifo, root / "to-pipe.json");
    fs::create_symlink("/dev/null", root / "to-null.json");
    // A snapshot of the names; every case must leave the listing unchanged.
    const std::set<std::string> before = fileNames(root);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            gantrix::writeFileAtomically(c.path, "new");
            // Reached only if the write did not throw.
            ADD_FAILURE() << "written";
        } catch (const fs::filesystem_error &error) {
            EXPECT_EQ(error.code(), c.error);
        }
        // replaceFileIfUnchanged refuses the same paths with a filesystem error, even with nullopt
        // as the expected content.
        EXPECT_THROW(gantrix::replaceFileIfUnchanged(c.path, std::nullopt, "new"), fs::filesystem_error);
        // The node keeps its type, so the pipe, device or folder was not replaced by a file.
        EXPECT_EQ(fs::symlink_status(c.node).type(), c.type);
        // Paths that are links stay links.
        EXPECT_EQ(fs::is_symlink(c.path), c.path != c.node);
        EXPECT_EQ(fileNames(root), before);
    }
}

TEST_F(FileIO, ReplaceOnlyWhileTheFileHoldsWhatWasRead)
{
    const fs::path file = root / "settings.json";
    struct Case {
        const char *name;
        std::optional<std::string> there;
        std::optional<std::string> expected;
        bool replaced;
    };
    // `expected` is what the caller last read, with nullopt for no file. The file is replaced only
    // while it still matches, including when both are absent.
    const Case cases[] = {
        {"unchanged", "read", "read", true},
        {"changed since", "edited", "read", false},
        {"still missing", std::nullopt, std::nullopt, true},
        {"created since", "created", std::nullopt, false},
        {"removed since", std::nullopt, "read", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.there) {
            writeText(file, *c.there);
        }
        EXPECT_EQ(gantrix::replaceFileIfUnchanged(file, c.expected, "saved"), c.replaced);
        std::error_code error;
        const std::string now = gantrix::readFile(file, error);
        // A read error stands for no file. The file then holds "saved" if it was replaced, or
        // whatever was there before.
        EXPECT_EQ(error ? std::nullopt : std::optional(now),
            c.replaced ? std::optional<std::string>("saved") : c.there);
        // At most the target remains, so no temporary stays behind.
        EXPECT_LE(fileNames(root).size(), 1U);
    }
}

TEST_F(FileIO, MoveReportsTheRenamesOwnReason)
{
    // a folder moved into itself: the rename's EINVAL, not the refusal of a hard link to a folder
    fs::create_directories(root / "folder" / "inner");
    std::error_code error;
    // Moves a folder into its own subfolder.
    gantrix::moveWithoutReplacing(root / "folder", root / "folder" / "inner" / "moved", error);
    EXPECT_EQ(error, std::errc::invalid_argument);
    // The folder stays where it was.
    EXPECT_TRUE(fs::is_directory(root / "folder" / "inner"));
}
