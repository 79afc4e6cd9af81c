// The time limit of a test program under ctest: the test and the wait it is in, told before ctest kills it.
#include "testsupport/TimeLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace testsupport
{

namespace
{

// Read by the alarm's handler: fixed storage and atomics only.
char testName[512] = "(before its first test)";
std::atomic<const char *> waitFile{nullptr};
std::atomic<unsigned> waitLine{0};
unsigned limitSeconds = 0;

// told this long before ctest's kill, time enough to stop the servers and remove the folder
constexpr unsigned margin = 15;

void say(const char *text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

void sayNumber(unsigned number)
{
    char digits[16];
    char *at = digits + sizeof digits;
    *--at = '\0';
    do {
        *--at = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    say(at);
}

void onOutOfTime(int)
{
    say("\n");
    say(testName);
    say(" ran out of time: ctest kills it after ");
    sayNumber(limitSeconds);
    say(" s. ");
    if (const char *file = waitFile.load()) {
        say("It was waiting at ");
        say(file);
        say(":");
        sayNumber(waitLine.load());
    } else {
        say("It was in no wait of waitUntil");
    }
    say("\n");
    // the program's own ending path stops its servers and removes its folder
    raise(SIGTERM);
}

// Keeps the running test's name where the alarm's handler reads it.
class NameKeeper final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        const std::size_t length = std::min(name.size(), sizeof testName - 1);
        std::memcpy(testName, name.data(), length);
        testName[length] = '\0';
    }
};

} // namespace

void limitTestTime()
{
    const char *limit = std::getenv("BRANTLE_TEST_TIMEOUT");
    limitSeconds = limit != nullptr ? static_cast<unsigned>(std::strtoul(limit, nullptr, 10)) : 0;
    if (limitSeconds <= margin) {
        return;
    }
    // ctest runs one test in each program, and counts the program's whole life
    ::testing::UnitTest::GetInstance()->listeners().Append(new NameKeeper);
    struct sigaction action {
    };
    action.sa_handler = onOutOfTime;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(limitSeconds - margin);
}

WaitingAt::WaitingAt(const WaitPlace &where)
    : m_file(waitFile.exchange(where.file))
    , m_line(waitLine.exchange(where.line))
{
}

WaitingAt::~WaitingAt()
{
    waitFile = m_file;
    waitLine = m_line;
}

} // namespace testsupport
