// Log: per-subsystem loggers writing to stderr and to an in-memory ring the support report reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "GantrixKit/Date.h"

namespace spdlog
{
class logger;
}

namespace gantrix
{

/// A logger for one subsystem (the bundle identifier) and category ("links", "store"). Lines go to stderr, where
/// the desktop session's journal picks them up, and to one in-memory ring shared by the process that the support
/// report reads back. A message is written as a terminal may show it (`Text::printable`): one line, always. Formats are
/// {fmt}'s: the platform's "%{public}s" is written "{}". Safe from any thread.
class Log final
{
public:
    /// Severity of a line.
    enum class Level {
        debug,
        info,
        error,
    };

    /// One line kept in the ring.
    struct Entry {
        Date at;
        Level level = Level::info;
        std::string subsystem;
        std::string category;
        std::string message;

        bool operator==(const Entry &) const = default;
    };

    /// Lines the ring keeps; older ones are dropped.
    static constexpr std::size_t ringCapacity = 2000;

    /// A logger writing under `subsystem` and `category`.
    Log(std::string subsystem, std::string category);

    /// Logs at error level.
    template<class... Args>
    void error(fmt::format_string<Args...> format, Args &&...args) const
    {
        write(Level::error, fmt::format(format, std::forward<Args>(args)...));
    }
    /// Logs at info level.
    template<class... Args>
    void info(fmt::format_string<Args...> format, Args &&...args) const
    {
        write(Level::info, fmt::format(format, std::forward<Args>(args)...));
    }
    /// Logs at debug level (kept only when the process level is debug).
    template<class... Args>
    void debug(fmt::format_string<Args...> format, Args &&...args) const
    {
        if (enabled(Level::debug)) {
            write(Level::debug, fmt::format(format, std::forward<Args>(args)...));
        }
    }
    /// Writes an already formatted message.
    void write(Level level, std::string message) const;

    /// The subsystem.
    const std::string &subsystem() const { return m_subsystem; }
    /// The category.
    const std::string &category() const { return m_category; }

    /// True when lines of `level` are written (error and info always; debug when asked for).
    static bool enabled(Level level);
    /// The lowest level written by every logger of the process (info by default).
    static void setLevel(Level level);
    /// Turns the stderr copy on or off (on by default); the ring always records.
    static void setStderr(bool on);
    /// Keeps the stderr copy under `maxBytes` while it is written to the file at `path`: past that, or when the system
    /// refuses the file more (a file-size limit), the file is renamed "<path>.1", replacing the one before, and a new
    /// file takes the lines (an empty `path`: no file is kept so from now on). A line stderr does not take is said once
    /// in the ring, until stderr takes lines again.
    static void keepFileUnder(const std::filesystem::path &path, std::uintmax_t maxBytes);
    /// Runs `between` in each set-aside, once the file is renamed and before a new one is opened at its name (tests:
    /// what another program may put there meanwhile); empty: nothing.
    static void onSetAside(std::function<void()> between);
    /// The ring's entries, oldest first, optionally only those of one subsystem.
    static std::vector<Entry> recentEntries(const std::optional<std::string> &subsystem = std::nullopt);
    /// The ring's lines of one subsystem, oldest first, each "HH:mm:ss category: message" in local time.
    static std::vector<std::string> recentLines(std::string_view subsystem);
    /// Empties the ring (tests).
    static void clearRecent();

private:
    std::string m_subsystem;
    std::string m_category;
    std::shared_ptr<spdlog::logger> m_logger;
};

} // namespace gantrix
