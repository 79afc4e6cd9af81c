// Log: per-subsystem loggers writing to stderr and to the shared in-memory ring.
#include "GantrixKit/Log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/LogFile.h"
#include "GantrixKit/Text.h"

namespace gantrix
{

namespace
{

// Writes each line to stderr unbuffered, and tells when that fails. When stderr is a file it was told of, the file
// is kept under its size: a line that would pass it, or that a file-size limit refuses, starts a new file after the
// old one is set aside. Lines stay whole: none is split between the two or written twice.
class StderrSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    /// errno of the last line that could not be written; 0 once one is written again.
    std::atomic<int> failure{0};

    void keepFileUnder(std::filesystem::path path, std::uintmax_t maxBytes)
    {
        const std::lock_guard guard(mutex_);
        m_file = path.empty() ? std::nullopt : std::optional(std::move(path));
        m_maxBytes = maxBytes;
        if (isTheFile() && size() >= m_maxBytes) {
            setAside();
        }
    }

    // Runs `between` in each set-aside, between its two steps.
    void betweenSteps(std::function<void()> between)
    {
        const std::lock_guard guard(mutex_);
        m_betweenSteps = std::move(between);
    }

protected:
    void sink_it_(const spdlog::details::log_msg &message) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        const std::string_view line(formatted.data(), formatted.size());
        // the cheap tests first: most lines are written with no file to keep or well under its bound
        if (m_file && wouldPass(line.size()) && isTheFile()) {
            setAside();
        }
        std::size_t written = 0;
        int error = writeAll(line, written);
        // a file-size limit below the bound stops the line part way: the part is taken back and the line goes
        // whole to a new file, or nowhere when even an empty file cannot take it
        if (m_file && error == EFBIG && isTheFile()) {
            takeBack(written);
            if (setAside()) {
                written = 0;
                error = writeAll(line, written);
                if (error != 0) {
                    takeBack(written);
                }
            }
        }
        failure = error;
    }
    void flush_() override { }

private:
    std::optional<std::filesystem::path> m_file;
    std::uintmax_t m_maxBytes = 0;
    std::function<void()> m_betweenSteps;

    // Writes `text`, counting in `written` the bytes that went; 0, or errno of the write that failed.
    static int writeAll(std::string_view text, std::size_t &written)
    {
        while (!text.empty()) {
            const ssize_t wrote = ::write(STDERR_FILENO, text.data(), text.size());
            if (wrote < 0 && errno != EINTR) {
                return errno;
            }
            if (wrote > 0) {
                text.remove_prefix(static_cast<std::size_t>(wrote));
                written += static_cast<std::size_t>(wrote);
            }
        }
        return 0;
    }

    // The bytes stderr holds; 0 when it cannot tell.
    static std::uintmax_t size()
    {
        struct stat written {
        };
        return ::fstat(STDERR_FILENO, &written) == 0 ? static_cast<std::uintmax_t>(written.st_size) : 0;
    }

    // True when a line of `bytes` would carry a file that holds lines already past its bound; a line longer than
    // the bound goes into a file of its own.
    bool wouldPass(std::size_t bytes) const
    {
        const std::uintmax_t now = size();
        return now > 0 && now + bytes > m_maxBytes;
    }

    // Cuts the last `bytes` written off the file.
    static void takeBack(std::size_t bytes)
    {
        const std::uintmax_t now = size();
        if (bytes > 0 && bytes <= now) {
            static_cast<void>(::ftruncate(STDERR_FILENO, static_cast<off_t>(now - bytes)));
        }
    }

    // True when stderr is still the file told of, not one put there since.
    bool isTheFile() const
    {
        struct stat written {
        };
        struct stat named {
        };
        return m_file && ::fstat(STDERR_FILENO, &written) == 0 && ::lstat(m_file->c_str(), &named) == 0
            && S_ISREG(named.st_mode) && written.st_dev == named.st_dev && written.st_ino == named.st_ino;
    }

    // The file becomes "<name>.1", replacing the one set aside before, and stderr a new file of the name; true when
    // an empty file takes the lines. One that cannot be set aside (a folder at "<name>.1", say) starts afresh, so
    // it never passes its bound. When the name is no regular file by the time a new one is opened there, the lines
    // go nowhere from now on, as at a start: nothing waits for what sits at the name, and nothing grows unbounded
    // under the name set aside.
    bool setAside()
    {
        std::filesystem::path old = *m_file;
        old += ".1";
        if (::rename(m_file->c_str(), old.c_str()) != 0) {
            return ::ftruncate(STDERR_FILENO, 0) == 0;
        }
        if (m_betweenSteps) {
            m_betweenSteps();
        }
        int fd = LogFile::open(*m_file);
        const bool opened = fd >= 0;
        if (!opened) {
            m_file.reset();
            fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            return false;
        }
        const bool moved = ::dup2(fd, STDERR_FILENO) >= 0;
        ::close(fd);
        return opened && moved;
    }
};

// the process's one ring of recent lines and the switches every logger reads
struct Shared {
    std::mutex lock;
    std::deque<Log::Entry> ring;
    std::atomic<Log::Level> level{Log::Level::info};
    std::atomic<bool> toStderr{true};
    // the stderr copy stopped taking lines and the ring says so, once until it takes them again
    bool failureSaid = false;
    std::shared_ptr<StderrSink> sink = std::make_shared<StderrSink>();
};

Shared &shared()
{
    static Shared instance;
    return instance;
}

spdlog::level::level_enum spdlogLevel(Log::Level level)
{
    switch (level) {
    case Log::Level::debug:
        return spdlog::level::debug;
    case Log::Level::info:
        return spdlog::level::info;
    case Log::Level::error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

} // namespace

Log::Log(std::string subsystem, std::string category)
    : m_subsystem(std::move(subsystem))
    , m_category(std::move(category))
    , m_logger(std::make_shared<spdlog::logger>(m_subsystem + "/" + m_category, shared().sink))
{
    m_logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %n: %v");
    m_logger->set_level(spdlog::level::trace);
    m_logger->flush_on(spdlog::level::err);
}

void Log::write(Level level, std::string message) const
{
    if (!enabled(level)) {
        return;
    }
    Shared &s = shared();
    // what reaches a line from outside (a sender's name, a link) must not end it, start a forged one or send the
    // terminal a sequence
    message = Text::printable(message);
    int failure = 0;
    if (s.toStderr) {
        m_logger->log(spdlogLevel(level), "{}", message);
        failure = s.sink->failure;
    }
    const std::lock_guard guard(s.lock);
    const auto keep = [&s](Entry entry) {
        s.ring.push_back(std::move(entry));
        if (s.ring.size() > ringCapacity) {
            s.ring.pop_front();
        }
    };
    const Date now = std::chrono::system_clock::now();
    if (failure != 0 && !s.failureSaid) {
        keep({now,
            Level::error,
            m_subsystem,
            "log",
            fmt::format("the log cannot be written ({}); its lines are kept only here", std::strerror(failure))});
    }
    s.failureSaid = failure != 0;
    keep({now, level, m_subsystem, m_category, std::move(message)});
}

void Log::keepFileUnder(const std::filesystem::path &path, std::uintmax_t maxBytes)
{
    shared().sink->keepFileUnder(path, maxBytes);
}

void Log::onSetAside(std::function<void()> between)
{
    shared().sink->betweenSteps(std::move(between));
}

bool Log::enabled(Level level)
{
    return level >= shared().level.load();
}

void Log::setLevel(Level level)
{
    shared().level = level;
}

void Log::setStderr(bool on)
{
    shared().toStderr = on;
}

std::vector<Log::Entry> Log::recentEntries(const std::optional<std::string> &subsystem)
{
    Shared &s = shared();
    const std::lock_guard guard(s.lock);
    std::vector<Entry> entries;
    for (const Entry &entry : s.ring) {
        if (!subsystem || entry.subsystem == *subsystem) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::vector<std::string> Log::recentLines(std::string_view subsystem)
{
    std::vector<std::string> lines;
    for (const Entry &entry : recentEntries(std::string(subsystem))) {
        const std::time_t time = std::chrono::system_clock::to_time_t(entry.at);
        std::tm local{};
        localtime_r(&time, &local);
        lines.push_back(fmt::format("{:02}:{:02}:{:02} {}: {}",
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            entry.category,
            entry.message));
    }
    return lines;
}

void Log::clearRecent()
{
    Shared &s = shared();
    const std::lock_guard guard(s.lock);
    s.ring.clear();
}

} // namespace gantrix
