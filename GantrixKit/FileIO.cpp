#include "GantrixKit/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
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

std::string randomSuffix()
{
    static std::atomic<unsigned> counter{0};
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::minstd_rand generator(device() ^ counter.fetch_add(1));
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += alphabet[generator() % alphabet.size()];
    }
    return suffix;
}

/// Creates a new, empty temporary file beside `path`; the umask applies to its mode as to any new file.
std::pair<fs::path, int> createTemporaryBeside(const fs::path &path)
{
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / ("." + path.filename().string() + ".tmp-" + randomSuffix());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

void writeFileAtomically(const fs::path &path, std::string_view bytes)
{
    if (!path.parent_path().empty()) {
        fs::create_directories(path.parent_path());
    }
    auto [temporary, rawFd] = createTemporaryBeside(path);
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

} // namespace gantrix
