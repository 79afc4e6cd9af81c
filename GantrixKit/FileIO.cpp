// Atomic writes, never-replacing moves, strict reads, private folders and stale temporary cleanup.
#include "GantrixKit/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/Bundle.h"

namespace gantrix
{
namespace
{

namespace fs = std::filesystem;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

/// Closes a descriptor when it goes out of scope.
class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

    /// Closes now; a failed close of a written file is a failed write.
    std::error_code reset()
    {
        std::error_code error;
        if (m_fd >= 0 && ::close(m_fd) != 0 && errno != EINTR) {
            error = lastError();
        }
        m_fd = -1;
        return error;
    }

private:
    int m_fd = -1;
};

std::error_code writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

// ".gantrix-temp.<bundle id>.<pid>.<random>.<name>": no other program's files carry it. The writer holds its file
// locked from creation to rename, which tells the clean-up a write under way; the pid tells it the moment before
constexpr std::string_view temporaryPrefix = ".gantrix-temp.";
constexpr std::string_view suffixAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 8;

std::string ownIdentifier()
{
    return Bundle::mainIdentifier().value_or(std::string(Bundle::fallbackIdentifier));
}

std::string randomSuffix()
{
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    std::minstd_rand generator(device() ^ counter.fetch_add(1));
    std::string suffix;
    for (std::size_t i = 0; i < suffixLength; ++i) {
        suffix += suffixAlphabet[generator() % suffixAlphabet.size()];
    }
    return suffix;
}

std::string temporaryName(const fs::path &path)
{
    std::string name = std::string(temporaryPrefix) + ownIdentifier() + "." + std::to_string(::getpid()) + "."
        + randomSuffix() + "." + path.filename().string();
    // the target's name is there for people only: it is cut so that a long one still leaves a valid name
    name.resize(std::min<std::size_t>(name.size(), NAME_MAX));
    return name;
}

/// Creates a new, empty temporary file beside `path` with `mode` (less the umask) from the start, so that no one
/// can open it in between, and locks it for as long as its description stays open.
std::pair<fs::path, int> createTemporaryBeside(const fs::path &path, fs::perms mode)
{
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const auto bits = static_cast<mode_t>(mode & fs::perms::mask);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / temporaryName(path);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bits);
        if (fd >= 0) {
            // a file system without locks still writes: the clean-up then goes by the writer's pid and the age
            ::flock(fd, LOCK_EX | LOCK_NB);
            return {std::move(candidate), fd};
        }
        if (errno != EEXIST) {
            throw fs::filesystem_error("cannot create temporary file", candidate, lastError());
        }
    }
    throw fs::filesystem_error("cannot create temporary file", path, std::make_error_code(std::errc::file_exists));
}

/// Why what is at `path` must not be replaced by a file: nothing for a regular file or nothing at all.
std::error_code notReplaceable(const fs::path &path)
{
    struct stat status {
    };
    if (::lstat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? std::error_code() : lastError();
    }
    if (S_ISREG(status.st_mode)) {
        return {};
    }
    // a pipe or a device in the file's place is someone's plumbing, never ours to replace
    return std::make_error_code(S_ISDIR(status.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
}

/// Makes a finished rename durable; a folder that cannot be flushed does not undo the write.
void flushFolder(const fs::path &path)
{
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

} // namespace

fs::path resolveWriteTarget(const fs::path &path)
{
    fs::path target = path;
    // as many links as the kernel follows before it gives up
    for (int hops = 0; hops <= 40; ++hops) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (status.type() != fs::file_type::symlink) {
            if (hops > 0 && status.type() == fs::file_type::not_found) {
                throw fs::filesystem_error("the link leads to nothing",
                    path,
                    target,
                    std::make_error_code(std::errc::no_such_file_or_directory));
            }
            return target;
        }
        const fs::path next = fs::read_symlink(target);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    throw fs::filesystem_error("too many links", path, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

namespace
{

/// The write both public forms share; with `expected`, the rename happens only while the file holds it.
bool writeThrough(const fs::path &link,
    std::string_view bytes,
    fs::perms mode,
    const std::optional<std::string> *expected)
{
    if (!link.parent_path().empty()) {
        fs::create_directories(link.parent_path());
    }
    // a settings file kept elsewhere through a link is replaced where it is, so the link keeps working
    const fs::path path = resolveWriteTarget(link);
    if (const std::error_code refused = notReplaceable(path)) {
        throw fs::filesystem_error("cannot write file", path, refused);
    }
    // refused before the write: past the limit the system ends the process, and ignoring that signal here would
    // pass to every program this process starts
    if (const std::error_code tooLarge = fileSizeLimitError(bytes.size())) {
        throw fs::filesystem_error("cannot write file", path, tooLarge);
    }
    auto [temporary, rawFd] = createTemporaryBeside(path, mode);
    FileDescriptor fd(rawFd);
    // a second descriptor keeps the lock past the close, until the file is renamed or removed
    const FileDescriptor locked(::dup(rawFd));
    std::error_code error = writeAll(fd.get(), bytes);
    if (!error && ::fsync(fd.get()) != 0) {
        error = lastError();
    }
    if (const std::error_code closeError = fd.reset(); !error) {
        error = closeError;
    }
    bool unchanged = true;
    if (!error && expected != nullptr) {
        // checked as late as it can be: whatever lands after this read and before the rename is not seen
        std::error_code readError;
        // one byte more than expected is enough to tell: a file swapped for a huge one costs no more
        std::string now = readFile(path, readError, expected->has_value() ? (*expected)->size() : 0);
        if (readError == std::errc::file_too_large) {
            unchanged = false;
        } else if (readError && !isMissingFileError(readError)) {
            error = readError;
        } else {
            unchanged = (readError ? std::nullopt : std::optional<std::string>(std::move(now))) == *expected;
        }
    }
    // what was checked before the write may have been swapped for a pipe or a device since
    if (!error && unchanged) {
        error = notReplaceable(path);
    }
    if (!error && unchanged && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = lastError();
    }
    if (error || !unchanged) {
        ::unlink(temporary.c_str());
    }
    if (error) {
        throw fs::filesystem_error("cannot write file", path, error);
    }
    if (unchanged) {
        flushFolder(path);
    }
    return unchanged;
}

} // namespace

void writeFileAtomically(const fs::path &link, std::string_view bytes, fs::perms mode)
{
    writeThrough(link, bytes, mode, nullptr);
}

bool replaceFileIfUnchanged(const fs::path &link,
    const std::optional<std::string> &expected,
    std::string_view bytes,
    fs::perms mode)
{
    return writeThrough(link, bytes, mode, &expected);
}

void moveWithoutReplacing(const fs::path &from, const fs::path &to, std::error_code &error) noexcept
{
    error.clear();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    error = lastError();
    if (error.value() != EINVAL && error.value() != ENOSYS) {
        return;
    }
    // a file system without the no-replace flag: a hard link also refuses an existing name
    if (::link(from.c_str(), to.c_str()) != 0) {
        // a folder (or a file system without hard links) cannot take that road: the rename's own reason stands
        if (errno != EPERM) {
            error = lastError();
        }
        return;
    }
    if (::unlink(from.c_str()) != 0) {
        error = lastError();
        ::unlink(to.c_str());
        return;
    }
    error.clear();
}

Expected<void> moveWithoutReplacing(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    moveWithoutReplacing(from, to, error);
    if (error) {
        return Error{ErrorKind::io,
            fs::filesystem_error("cannot move file", from, to, error).what(),
            from.string(),
            error};
    }
    return {};
}

namespace
{

constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max() - 1;

} // namespace

std::string readFile(const fs::path &path, std::error_code &error)
{
    return readFile(path, error, unbounded);
}

std::string readFile(const fs::path &path, std::error_code &error, std::size_t maxBytes)
{
    error.clear();
    // non-blocking, so that a pipe in place of the file cannot hang the open
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        error = lastError();
        return {};
    }
    struct stat status {
    };
    if (::fstat(fd.get(), &status) != 0) {
        error = lastError();
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        error = std::make_error_code(S_ISDIR(status.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
        return {};
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return {};
    }
    // read straight into the text, one byte past the size on record so that the end is seen at once
    std::string content;
    const std::size_t chunk = std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 4096);
    while (true) {
        const std::size_t used = content.size();
        // never more than one byte past the bound: that byte tells a file that grew while it was read
        const std::size_t room = std::min(chunk, maxBytes + 1 - used);
        content.resize(used + room);
        const ssize_t count = ::read(fd.get(), content.data() + used, room);
        if (count < 0) {
            content.resize(used);
            if (errno == EINTR) {
                continue;
            }
            error = lastError();
            return {};
        }
        content.resize(used + static_cast<std::size_t>(count));
        if (content.size() > maxBytes) {
            error = std::make_error_code(std::errc::file_too_large);
            return {};
        }
        if (count == 0) {
            return content;
        }
    }
}

std::error_code fileSizeLimitError(std::uintmax_t size)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        return std::make_error_code(std::errc::file_too_large);
    }
    return {};
}

bool isMissingFileError(const std::error_code &error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

std::optional<long> ownTemporaryWriter(std::string_view name)
{
    const std::string prefix = std::string(temporaryPrefix) + ownIdentifier() + ".";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || digits > 9 || name[digits] != '.') {
        return std::nullopt;
    }
    const long pid = std::stol(std::string(name.substr(0, digits)));
    name.remove_prefix(digits + 1);
    if (name.size() < suffixLength + 1 || name[suffixLength] != '.'
        || name.substr(0, suffixLength).find_first_not_of(suffixAlphabet) != std::string_view::npos) {
        return std::nullopt;
    }
    return pid;
}

namespace
{

/// True while a process with that id runs (one of another user counts too).
bool processRuns(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

void removeStaleIn(const fs::path &folder, std::time_t latest, std::vector<fs::path> &removed)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return;
    }
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> writer = ownTemporaryWriter(name);
        if (!writer) {
            continue;
        }
        // judged on the entry itself, through the folder already opened: a link is never followed
        struct stat status {
        };
        if (::fstatat(fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid()) {
            continue;
        }
        // a fresh file of a writer whose pid runs may be a writer an instant before it locks (or a pid given to
        // another program since): only an old one is sure to be the second, so a fresh one stays
        if (processRuns(*writer) && status.st_mtime > latest) {
            continue;
        }
        // a writer holds the lock until its rename: a locked file is a write under way, whoever's
        const FileDescriptor file(
            ::openat(fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.valid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (::unlinkat(fd.get(), name.c_str(), 0) == 0) {
            removed.push_back(folder / name);
        }
    }
}

} // namespace

std::vector<fs::path> removeStaleTemporaries(const fs::path &folder, std::chrono::seconds minimumAge)
{
    std::vector<fs::path> removed;
    const std::time_t latest = std::time(nullptr) - static_cast<std::time_t>(minimumAge.count());
    // a save through a link writes its temporary beside the link's target
    std::set<fs::path> folders{folder};
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        if (it->is_symlink(linkError)) {
            try {
                folders.insert(resolveWriteTarget(it->path()).parent_path());
            } catch (const fs::filesystem_error &) {
                // a link to nothing has no temporaries beside it
            }
        }
    }
    for (const fs::path &each : folders) {
        removeStaleIn(each, latest, removed);
    }
    return removed;
}

Expected<FolderPrivacy> makePrivateFolder(const fs::path &folder)
{
    // in the words the file system's own error gives
    const auto failed = [&folder](const char *what, std::error_code code) {
        return Error{ErrorKind::io, fs::filesystem_error(what, folder, code).what(), folder.string(), code};
    };
    if (!folder.parent_path().empty()) {
        std::error_code error;
        fs::create_directories(folder.parent_path(), error);
        if (error) {
            return Error{ErrorKind::io,
                fs::filesystem_error("cannot create directories", folder.parent_path(), error).what(),
                folder.parent_path().string(),
                error};
        }
    }
    // created closed, so that it is never open to others even for a moment
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return failed("cannot create folder", lastError());
    }
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return failed("cannot open folder", lastError());
    }
    struct stat status {
    };
    if (::fstat(fd.get(), &status) != 0) {
        return failed("cannot examine folder", lastError());
    }
    if (status.st_uid != ::geteuid()) {
        return FolderPrivacy::readableByOthers;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd.get(), S_IRWXU) != 0) {
        return failed("cannot close folder to others", lastError());
    }
    return FolderPrivacy::ownerOnly;
}

} // namespace gantrix
