// Tests of the host program serving a browser: what it says on its error output and how it ends.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrantleNativeHost/NativeMessaging.h"
#include "HostProgram.h"

namespace fs = std::filesystem;
using namespace brantle;

namespace
{

std::string frame(const std::string &message)
{
    // The length goes in this machine's byte order, copied as it lies in memory, as the reader
    // expects; for example, "ab" on a little-endian machine becomes 02 00 00 00 followed by "ab".
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + message;
}

struct Served {
    int status = -1;
    std::string errors;
};

// Runs the host with `input` as what the browser writes, and no session bus to hand anything to.
Served serve(const std::string &input)
{
    // One folder per process, removed at the end of each call; calls run one after another, so
    // reusing the name is fine.
    const fs::path dir = fs::temp_directory_path() / ("brantle-host-serve-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path in = dir / "input";
    const fs::path err = dir / "errors";
    std::ofstream(in, std::ios::binary) << input;
    // The bus address names a socket that does not exist, so a link that did parse cannot be
    // handed over; HOME points into the test folder.
    std::vector<std::string> env{"HOME=" + dir.string(), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    std::vector<char *> envp;
    for (auto &e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(BRANTLE_HOST_PROGRAM), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from a file, so the host sees the end of input right after the given bytes.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Served run;
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    // A run killed by a signal, or one that never started, gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errors(err, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(errors), {});
    fs::remove_all(dir);
    return run;
}

} // namespace

TEST(HostServe, SaysWhyItPassedAMessageOverAndEndsWithAFailure)
{
    const std::string url = R"({"url":"https://x.org/"})";
    struct Case {
        const char *what;
        std::string input;
        std::string said; ///< what the error output holds; empty: nothing
        int status;
    };
    // Empty input ends between messages, which is a clean end: status 0 and nothing said. Ten
    // bytes keep the 4-byte length and 6 bytes of the message; two bytes cut the length itself. A
    // frame of exactly maxMessage '[' is read and then refused for its nesting; maxMessage + 1
    // bytes are refused by the reader.
    const Case cases[] = {
        {"no message", "", "", 0},
        {"an ftp link", frame(R"({"url":"ftp://x.org/"})"), "neither a web nor a mail link", 1},
        {"a javascript link", frame(R"({"url":"javascript:void 0"})"), "neither a web nor a mail link", 1},
        {"no JSON", frame("not json"), "not JSON", 1},
        {"a url that is no text", frame(R"({"url":5})"), "\"url\" is not text", 1},
        {"a NUL in the url", frame(R"({"url":"https://x.org/\u0000"})"), "NUL", 1},
        {"bytes that are no UTF-8", frame("{\"url\":\"https://x.org/\xC3\"}"), "not UTF-8", 1},
        {"a frame cut short", frame(url).substr(0, 10), "ended inside a message", 1},
        {"a length cut short", frame(url).substr(0, 2), "ended inside a message", 1},
        {"a nesting as long as a message may be",
            frame(std::string(NativeMessaging::maxMessage, '[')),
            "nest too deep",
            1},
        {"a message too long", frame(std::string(NativeMessaging::maxMessage + 1, ' ')), "longer than", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Served run = serve(c.input);
        EXPECT_EQ(run.status, c.status);
        if (c.said.empty()) {
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        }
    }
    // a message passed over costs none after it: the next one is read and its failure said too
    const Served both = serve(frame("not json") + frame(R"({"url":"ftp://x.org/"})"));
    EXPECT_NE(both.errors.find("not JSON"), std::string::npos) << both.errors;
    EXPECT_NE(both.errors.find("neither a web nor a mail link"), std::string::npos) << both.errors;
}
