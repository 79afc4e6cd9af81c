// Tests of Log: lines kept for reading back, debug lines on request and the ring's limit.
#include "GantrixKit/Log.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/TemporaryHome.h"

using gantrix::Log;

namespace
{

// a quiet, empty ring for one test, put back afterwards
struct QuietRing {
    QuietRing()
    {
        Log::setStderr(false);
        Log::setLevel(Log::Level::info);
        Log::clearRecent();
    }
    ~QuietRing()
    {
        Log::setLevel(Log::Level::info);
        Log::setStderr(true);
        Log::clearRecent();
    }
};

namespace fs = std::filesystem;

// this process's stderr written to a file of a fresh home for one test, put back afterwards
struct StderrToFile {
    testsupport::TemporaryHome home;
    fs::path file = home.root() / "out.log";
    fs::path setAside = home.root() / "out.log.1";
    int saved = ::dup(STDERR_FILENO);
    QuietRing quiet;

    StderrToFile()
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        Log::setStderr(true);
    }
    ~StderrToFile()
    {
        Log::keepFileUnder({}, 0);
        Log::setStderr(false);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    static std::string read(const fs::path &path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// a file-size limit as `ulimit -f` sets it, with a write past it failing rather than ending the program
struct FileSizeLimit {
    rlimit before{};
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);

    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        const rlimit limited{bytes, before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
};

} // namespace

TEST(Log, KeepsLinesToReadBack)
{
    const QuietRing quiet;
    const Log store("com.gantrix.Test", "store");
    const Log other("com.other.App", "links");
    store.error("{} unreadable, moved to {}: {}", "settings.json", "settings.unreadable-1.json", "bad");
    other.info("link from {}", "x");
    store.info("saved {} rules", 3);

    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].level, Log::Level::error);
    EXPECT_EQ(entries[0].subsystem, "com.gantrix.Test");
    EXPECT_EQ(entries[0].category, "store");
    EXPECT_EQ(entries[0].message, "settings.json unreadable, moved to settings.unreadable-1.json: bad");

    const auto lines = Log::recentLines("com.gantrix.Test");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d store: settings\.json unreadable, .*: bad)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d store: saved 3 rules)"))) << lines[1];
    EXPECT_EQ(Log::recentEntries(std::string("com.other.App")).size(), 1U);
}

TEST(Log, DebugLinesOnlyWhenAskedFor)
{
    const QuietRing quiet;
    const Log log("com.gantrix.Test", "links");
    log.debug("hidden {}", 1);
    EXPECT_TRUE(Log::recentEntries().empty());
    Log::setLevel(Log::Level::debug);
    log.debug("shown {}", 2);
    Log::setLevel(Log::Level::error);
    log.info("hidden {}", 3);
    log.error("shown {}", 4);
    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].message, "shown 2");
    EXPECT_EQ(entries[1].message, "shown 4");
}

TEST(Log, RingDropsTheOldestLines)
{
    const QuietRing quiet;
    const Log log("com.gantrix.Test", "links");
    for (std::size_t i = 0; i < Log::ringCapacity + 5; ++i) {
        log.info("line {}", i);
    }
    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), Log::ringCapacity);
    EXPECT_EQ(entries.front().message, "line 5");
    EXPECT_EQ(entries.back().message, fmt::format("line {}", Log::ringCapacity + 4));
}

TEST(Log, WhatComesFromOutsideStaysOnItsLine)
{
    const StderrToFile out;
    struct Case {
        std::string message;
        std::string written;
    };
    const Case cases[] = {
        {"sender org.app\x1b]0;title\x07.desktop", R"(sender org.app\x1b]0;title\x07.desktop)"},
        {"sender a\nFAKE: opened in Safe Browser", R"(sender a\x0aFAKE: opened in Safe Browser)"},
        {"refused https://evil\u202egnp.exe/\xc2\x9b", R"(refused https://evil\u202egnp.exe/\x9b)"},
        {"bücher.de stays as it is", "bücher.de stays as it is"},
    };
    const Log log("com.gantrix.Test", "links");
    for (const Case &c : cases) {
        log.info("{}", c.message);
    }
    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), std::size(cases));
    std::istringstream written(StderrToFile::read(out.file));
    std::string line;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        EXPECT_EQ(entries[i].message, cases[i].written);
        ASSERT_TRUE(std::getline(written, line));
        EXPECT_TRUE(line.ends_with(": " + cases[i].written)) << line;
    }
    EXPECT_FALSE(std::getline(written, line));
}

TEST(Log, KeepsItsFileUnderItsBoundAndPastAFileSizeLimitInWholeLines)
{
    const StderrToFile out;
    const Log log("com.gantrix.Test", "links");
    const std::string text(60, 'x');
    // the numbers of the lines "<word> <number> <text>" in `written`, which must hold whole lines of the log only
    const auto numbers = [&text](const std::string &written, const std::string &word) {
        const std::regex line(
            R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} info com\.gantrix\.Test/links: )" + word + R"( (\d+) )" + text);
        EXPECT_TRUE(written.empty() || written.ends_with('\n')) << "a line cut at the end";
        std::vector<int> found;
        std::istringstream lines(written);
        for (std::string each; std::getline(lines, each);) {
            std::smatch parts;
            EXPECT_TRUE(std::regex_match(each, parts, line)) << each;
            found.push_back(parts.empty() ? -1 : std::stoi(parts[1].str()));
        }
        return found;
    };
    // each line once, in order, none lost between the file set aside and the new one
    const auto consecutive = [](const std::vector<int> &found, int last) {
        std::vector<int> expected;
        for (int i = last - static_cast<int>(found.size()) + 1; i <= last; ++i) {
            expected.push_back(i);
        }
        return found == expected;
    };
    struct Case {
        const char *name;
        std::uintmax_t bound;
        /// a file-size limit as `ulimit -f` sets one; 0 for none
        rlim_t limit;
        std::uintmax_t mostAside;
    };
    const Case cases[] = {
        {"its own bound", 1000, 0, 1000},
        // the system refuses the file more before the bound is reached: set aside there
        {"a file-size limit below the bound", 1024 * 1024, 4096, 4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(out.setAside);
        ASSERT_EQ(::ftruncate(STDERR_FILENO, 0), 0);
        Log::keepFileUnder(out.file, c.bound);
        {
            const std::optional<FileSizeLimit> limit =
                c.limit == 0 ? std::nullopt : std::optional<FileSizeLimit>(std::in_place, c.limit);
            for (int i = 0; i < 200; ++i) {
                log.info("{} {} {}", c.name[0], i, text);
            }
        }
        const std::string word(1, c.name[0]);
        std::vector<int> both = numbers(StderrToFile::read(out.setAside), word);
        const std::vector<int> latest = numbers(StderrToFile::read(out.file), word);
        EXPECT_FALSE(both.empty()) << "set aside";
        EXPECT_LE(fs::file_size(out.setAside), c.mostAside);
        EXPECT_LE(fs::file_size(out.file), c.mostAside);
        both.insert(both.end(), latest.begin(), latest.end());
        EXPECT_TRUE(consecutive(both, 199)) << ::testing::PrintToString(both);
    }

    // a file it was not told of: the lines are refused, which is said once, and the ring keeps them all
    Log::keepFileUnder({}, 0);
    Log::clearRecent();
    {
        const FileSizeLimit limit(fs::file_size(out.file));
        for (int i = 0; i < 3; ++i) {
            log.info("refused {}", i);
        }
    }
    log.info("taken again");
    const auto entries = Log::recentEntries();
    ASSERT_EQ(entries.size(), 5U);
    EXPECT_EQ(entries[0].message, "the log cannot be written (File too large); its lines are kept only here");
    EXPECT_EQ(entries[1].message, "refused 0");
    EXPECT_EQ(entries[4].message, "taken again");
    EXPECT_TRUE(StderrToFile::read(out.file).ends_with(": taken again\n"));
}

// Whatever sits at the file's name or its set-aside name, the two never pass their bound and no line waits for a
// reader: a folder where the file is set aside, and a pipe or a folder another program puts at the name while the
// file is set aside.
TEST(Log, KeepsItsBoundAndNeverWaitsWhateverIsPutAtItsNames)
{
    StderrToFile out;
    const Log log("com.gantrix.Test", "links");
    constexpr std::uintmax_t bound = 1000;
    enum class Put {
        folderAtTheSetAsideName,
        pipeSomeoneReads,
        folderAtTheName,
        pipeNobodyReads
    };
    struct Case {
        const char *name;
        Put put;
    };
    const Case cases[] = {
        {"a folder at the set-aside name", Put::folderAtTheSetAsideName},
        {"a pipe someone reads, put at the name", Put::pipeSomeoneReads},
        {"a folder put at the name", Put::folderAtTheName},
        {"a pipe nobody reads, put at the name", Put::pipeNobodyReads},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out.setAside);
        fs::remove_all(out.file);
        const int fd = ::open(out.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        if (c.put == Put::folderAtTheSetAsideName) {
            fs::create_directory(out.setAside);
        }
        int reader = -1;
        Log::onSetAside([&] {
            if (c.put == Put::folderAtTheName) {
                fs::create_directory(out.file);
            } else if (c.put != Put::folderAtTheSetAsideName) {
                ASSERT_EQ(::mkfifo(out.file.c_str(), 0600), 0);
                if (c.put == Put::pipeSomeoneReads) {
                    reader = ::open(out.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                }
            }
        });
        Log::keepFileUnder(out.file, bound);
        for (int i = 0; i < 200; ++i) {
            log.info("{} {}", i, std::string(60, 'x'));
        }
        Log::onSetAside({});
        Log::keepFileUnder({}, 0);
        if (c.put == Put::folderAtTheSetAsideName) {
            // started afresh instead: the latest lines are there
            EXPECT_LE(fs::file_size(out.file), bound);
            EXPECT_NE(StderrToFile::read(out.file).find(" 199 "), std::string::npos);
        } else {
            // the lines set aside stay, and nothing went to what was put at the name
            EXPECT_LE(fs::file_size(out.setAside), bound);
            EXPECT_FALSE(fs::is_regular_file(out.file));
        }
        if (reader >= 0) {
            char got[16];
            EXPECT_LT(::read(reader, got, sizeof got), 1);
            ::close(reader);
        }
    }
}
