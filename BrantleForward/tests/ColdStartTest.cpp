// A cold start's links are taken only while the forwarder that started the application still waits for them.
#include "BrantleForward/ColdStart.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/Files.h"
#include "testsupport/TemporaryHome.h"

namespace fs = std::filesystem;

namespace
{

std::string readAll(int fd)
{
    std::string heard;
    char chunk[256];
    for (ssize_t got = 0; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
        heard.append(chunk, static_cast<std::size_t>(got));
    }
    return heard;
}

} // namespace

TEST(ColdStart, TheApplicationTakesTheLinksOnlyWhenTheForwarderSaysItStillWaits)
{
    struct Case {
        const char *name;
        // what the forwarder's end does once asked: answer, close, or nothing
        enum {
            answers,
            gone,
            silent
        } forwarder;
        bool taken;
        std::string told;
    };
    const Case cases[] = {
        {"still waiting", Case::answers, true, ""},
        {"gave up", Case::gone, false, ""},
        {"says nothing in time",
            Case::silent,
            false,
            "1brantle: the links were not taken: this command did not answer "
            "Brantle in time\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        if (c.forwarder == Case::answers) {
            ASSERT_EQ(::write(ends[0], "!", 1), 1);
        } else if (c.forwarder == Case::gone) {
            ::close(ends[0]);
        }
        EXPECT_EQ(brantle::ColdStart::stillWaited(ends[1], std::chrono::milliseconds(50)), c.taken);
        if (c.forwarder == Case::gone) {
            continue;
        }
        if (c.taken) {
            brantle::ColdStart::answer(ends[1], true, "");
        }
        // the question first, then the answer
        EXPECT_EQ(readAll(ends[0]), (c.taken ? "?0" : "?" + c.told));
        ::close(ends[0]);
    }
}

// The forwarder's side: an application that asks before its deadline is told yes and answers; one that asks only
// after the forwarder gave up (and said so) is never told yes.
TEST(ColdStart, TheForwarderSaysYesOnlyBeforeItGivesUp)
{
    testsupport::TemporaryHome home;
    const fs::path root = home.root();
    const fs::path app = root / "brantle-app";
    const fs::path gate = root / "gate";
    const fs::path heard = root / "heard";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // stands in for the application: waits for the test when told to, asks, and takes the links only on a yes
    testsupport::writeText(app,
        "#!/bin/sh\ntrap '' PIPE\n[ \"$1\" = late ] && read -r line < '" + gate.string() + "'\n"
            + "printf '?' >&3\nyes=$(dd bs=1 count=1 <&3 2>/dev/null)\n" + "if [ \"$yes\" = '!' ]; then echo taken > '"
            + heard.string() + "'; printf 0 >&3; else echo refused > '" + heard.string() + "'; fi\n");
    fs::permissions(app, fs::perms::owner_all);
    struct Case {
        const char *argument;
        int status;
        std::string result;
    };
    const Case cases[] = {{"https://a.example/", 0, "taken\n"}, {"late", 1, "refused\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        // the application's word comes through a pipe: read as soon as it is written
        fs::remove(heard);
        ASSERT_EQ(::mkfifo(heard.c_str(), 0600), 0);
        const int words = ::open(heard.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(words, 0);
        std::string program = app.string();
        std::string argument = c.argument;
        std::vector<char *> argv{program.data(), argument.data(), nullptr};
        const auto deadline = c.status == 0 ? std::chrono::seconds(20) : std::chrono::seconds(1);
        EXPECT_EQ(brantle::ColdStart::startDetached(app.string(), argv.data(), "", true, deadline), c.status);
        if (c.status != 0) {
            // only now does the late application go on
            const int open = ::open(gate.c_str(), O_WRONLY);
            ASSERT_GE(open, 0);
            ASSERT_EQ(::write(open, "\n", 1), 1);
            ::close(open);
        }
        pollfd wait{words, POLLIN, 0};
        EXPECT_EQ(::poll(&wait, 1, 20000), 1) << "the application said nothing";
        std::string said(64, '\0');
        said.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(words, said.data(), said.size()), 0)));
        EXPECT_EQ(said, c.result);
        ::close(words);
    }
}
