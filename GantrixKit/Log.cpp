// Log: per-subsystem loggers writing to stderr and to the shared in-memory ring.
#include "GantrixKit/Log.h"

#include <atomic>
#include <ctime>
#include <deque>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace gantrix
{

namespace
{

// the process's one ring of recent lines and the switches every logger reads
struct Shared {
    std::mutex lock;
    std::deque<Log::Entry> ring;
    std::atomic<Log::Level> level{Log::Level::info};
    std::atomic<bool> toStderr{true};
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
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
    if (s.toStderr) {
        m_logger->log(spdlogLevel(level), "{}", message);
    }
    const std::lock_guard guard(s.lock);
    s.ring.push_back({std::chrono::system_clock::now(), level, m_subsystem, m_category, std::move(message)});
    if (s.ring.size() > ringCapacity) {
        s.ring.pop_front();
    }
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
