#include "GantrixKit/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::string_view suffixAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 8;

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

/// Creates a new, empty temporary file beside `path` with `mode` (less the umask) from the start, so that no one
/// can open it in between.
std::pair<fs::path, int> createTemporaryBeside(const fs::path &path, fs::perms mode)
{
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const auto bits = static_cast<mode_t>(mode & fs::perms::mask);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / ("." + path.filename().string() + std::string(temporaryMark) + randomSuffix());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bits);
        if (fd >= 0) {
            return {std::move(candidate), fd};
        }
        if (errno != EEXIST) {
            throw fs::filesystem_error("cannot create temporary file", candidate, lastError());
        }
    }
    throw fs::filesystem_error("cannot create temporary file", path, std::make_error_code(std::errc::file_exists));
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

void writeFileAtomically(const fs::path &link, std::string_view bytes, fs::perms mode)
{
    if (!link.parent_path().empty()) {
        fs::create_directories(link.parent_path());
    }
    // a settings file kept elsewhere through a link is replaced where it is, so the link keeps working
    const fs::path path = resolveWriteTarget(link);
    auto [temporary, rawFd] = createTemporaryBeside(path, mode);
    FileDescriptor fd(rawFd);
    std::error_code error = writeAll(fd.get(), bytes);
    if (!error && ::fsync(fd.get()) != 0) {
        error = lastError();
    }
    if (const std::error_code closeError = fd.reset(); !error) {
        error = closeError;
    }
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = lastError();
    }
    if (error) {
        ::unlink(temporary.c_str());
        throw fs::filesystem_error("cannot write file", path, error);
    }
    flushFolder(path);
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
        error = lastError();
        return;
    }
    if (::unlink(from.c_str()) != 0) {
        error = lastError();
        ::unlink(to.c_str());
        return;
    }
    error.clear();
}

void moveWithoutReplacing(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    moveWithoutReplacing(from, to, error);
    if (error) {
        throw fs::filesystem_error("cannot move file", from, to, error);
    }
}

std::string readFile(const fs::path &path, std::error_code &error)
{
    error.clear();
    // non-blocking, so that a pipe in place of the file cannot hang the open
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
    // read straight into the text, one byte past the size on record so that the end is seen at once
    std::string content;
    const std::size_t chunk = std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 4096);
    while (true) {
        const std::size_t used = content.size();
        content.resize(used + chunk);
        const ssize_t count = ::read(fd.get(), content.data() + used, chunk);
        if (count < 0) {
            content.resize(used);
            if (errno == EINTR) {
                continue;
            }
            error = lastError();
            return {};
        }
        content.resize(used + static_cast<std::size_t>(count));
        if (count == 0) {
            return content;
        }
    }
}

bool isMissingFileError(const std::error_code &error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

bool isOwnTemporaryName(std::string_view name)
{
    if (name.size() < 2 + temporaryMark.size() + suffixLength || name.front() != '.') {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - suffixLength);
    const std::string_view mark = name.substr(name.size() - suffixLength - temporaryMark.size(), temporaryMark.size());
    return mark == temporaryMark && suffix.find_first_not_of(suffixAlphabet) == std::string_view::npos;
}

std::vector<fs::path> removeStaleTemporaries(const fs::path &folder, std::chrono::seconds minimumAge)
{
    std::vector<fs::path> removed;
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return removed;
    }
    std::error_code error;
    const std::time_t latest = std::time(nullptr) - static_cast<std::time_t>(minimumAge.count());
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isOwnTemporaryName(name)) {
            continue;
        }
        // judged on the entry itself, through the folder already opened: a link is never followed
        struct stat status {
        };
        if (::fstatat(fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid() || status.st_mtime > latest) {
            continue;
        }
        if (::unlinkat(fd.get(), name.c_str(), 0) == 0) {
            removed.push_back(folder / name);
        }
    }
    return removed;
}

FolderPrivacy makePrivateFolder(const fs::path &folder)
{
    if (!folder.parent_path().empty()) {
        fs::create_directories(folder.parent_path());
    }
    // created closed, so that it is never open to others even for a moment
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        throw fs::filesystem_error("cannot create folder", folder, lastError());
    }
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        throw fs::filesystem_error("cannot open folder", folder, lastError());
    }
    struct stat status {
    };
    if (::fstat(fd.get(), &status) != 0) {
        throw fs::filesystem_error("cannot examine folder", folder, lastError());
    }
    if (status.st_uid != ::geteuid()) {
        return FolderPrivacy::readableByOthers;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd.get(), S_IRWXU) != 0) {
        throw fs::filesystem_error("cannot close folder to others", folder, lastError());
    }
    return FolderPrivacy::ownerOnly;
}

} // namespace gantrix
