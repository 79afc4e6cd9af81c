// The forwarder as the desktop runs it: a copy of the built program in a folder of its own, beside a stand-in
// application that writes down how it was started, handing links to a stand-in instance on the session bus.
#include "BrantleForward/Forward.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <elf.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Brantle/intake/AppMain.h"
#include "BrantleForward/ColdStart.h"
#include "BrantleForward/SessionBus.h"
#include "BrantleForward/StartTurn.h"
#include "Platform/InstanceClient.h"
#include "Platform/InstanceDoor.h"
#include "testsupport/BusMessageBytes.h"
#include "testsupport/Files.h"
#include "testsupport/ForeignListener.h"

namespace fs = std::filesystem;
using testsupport::readText;
using testsupport::writeText;

namespace
{

constexpr int applicationStatus = 7;

// The names in the abstract socket space that every user can bind and a start's turn was once taken at.
std::string abstractTurnName(const std::string &busName, int turn)
{
    return std::string(1, '\0') + "brantle-start/" + std::to_string(::getuid()) + "/" + busName + "/"
        + std::to_string(turn);
}

// A process of this user's that holds the first start turn wherever it could be (its lock and socket in `folder`,
// and the abstract name) and answers every waiter with words that are no turn's, over and over, until destroyed.
class GarbageHolder final
{
public:
    GarbageHolder(const fs::path &folder, const std::string &busName)
    {
        using brantle::forward::StartTurn;
        int ready[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        const std::string lock = (folder / StartTurn::lockName(busName, 0)).string();
        const std::string socket = StartTurn::socketName(busName, 0);
        const std::string where = folder.string();
        const std::string abstract = abstractTurnName(busName, 0);
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            std::vector<pollfd> waits;
            for (const std::string &name : {socket, abstract}) {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, name.data(), name.size());
                const auto length = static_cast<socklen_t>(
                    offsetof(sockaddr_un, sun_path) + name.size() + (name.front() == '\0' ? 0 : 1));
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                // a path is bound from inside its folder, however long the folder's name
                if (fd < 0 || ::chdir(where.c_str()) != 0
                    || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, 64) != 0) {
                    ::_exit(1);
                }
                waits.push_back({fd, POLLIN, 0});
            }
            if (held < 0 || ::flock(held, LOCK_EX) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0
                || ::getppid() != parent || ::write(ready[1], "1", 1) != 1) {
                ::_exit(1);
            }
            const std::string_view garbage = "HTTP/1.1 200 OK\r\n";
            for (;;) {
                (void)::poll(waits.data(), waits.size(), 50);
                for (std::size_t i = 0; i < 2; ++i) {
                    if ((waits[i].revents & POLLIN) != 0) {
                        const int waiter = ::accept4(waits[i].fd, nullptr, nullptr, SOCK_NONBLOCK);
                        if (waiter >= 0) {
                            waits.push_back({waiter, 0, 0});
                        }
                    }
                }
                for (std::size_t i = 2; i < waits.size(); ++i) {
                    (void)::send(waits[i].fd, garbage.data(), garbage.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
        }
        ::close(ready[1]);
        char said = 0;
        m_started = m_child > 0 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
    }
    ~GarbageHolder()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    GarbageHolder(const GarbageHolder &) = delete;
    GarbageHolder &operator=(const GarbageHolder &) = delete;

    bool started() const { return m_started; }

private:
    pid_t m_child = -1;
    bool m_started = false;
};

fs::path buildDir()
{
    const char *build = std::getenv("BRANTLE_BUILD_DIR");
    return build != nullptr ? fs::path(build) : fs::path();
}

fs::path makeFolder()
{
    std::string pattern = (fs::temp_directory_path() / "forward-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\n";
    }
    return text;
}

// A stand-in for the instance's door: takes one connection at a time at `door` in the folder `folder`, lets it in,
// writes down the links of each call and answers as told: it takes them, says it is busy the first time, or closes
// without a word (its instance is leaving).
class FakeDoor final
{
public:
    enum class Answer {
        takes,
        busyFirst,
        closes
    };

    FakeDoor(const fs::path &folder, const std::string &door, Answer answer)
        : m_answer(answer)
    {
        m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const platform::FolderSocket where = platform::socketIn(m_folder, folder.string(), door);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<const sockaddr *>(&where.socket), where.length), 0);
        EXPECT_EQ(::listen(m_listener, 8), 0);
        EXPECT_EQ(::pipe2(m_stop, O_CLOEXEC), 0);
        m_thread = std::thread([this] {
            serve();
        });
    }
    ~FakeDoor()
    {
        ::close(m_stop[1]);
        m_thread.join();
        for (const int fd : {m_stop[0], m_listener, m_folder}) {
            ::close(fd);
        }
    }
    FakeDoor(const FakeDoor &) = delete;
    FakeDoor &operator=(const FakeDoor &) = delete;

    /// The links of every call that came, in order.
    std::vector<std::string> links()
    {
        const std::lock_guard held(m_lock);
        return m_links;
    }

private:
    void serve()
    {
        while (true) {
            pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || fds[0].revents != 0) {
                return;
            }
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                talk(fd);
                ::close(fd);
            }
        }
    }

    // What the peer sends next, up to `size` bytes in all; false when it closed or said nothing in time.
    bool fill(int fd, std::string &in, std::size_t size)
    {
        while (in.size() < size) {
            pollfd one{fd, POLLIN, 0};
            char chunk[4096];
            const ssize_t got = ::poll(&one, 1, 10000) == 1 ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
            if (got <= 0) {
                return false;
            }
            in.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

    void talk(int fd)
    {
        std::string in;
        while (in.find("BEGIN\r\n") == std::string::npos) {
            if (!fill(fd, in, in.size() + 1)) {
                return;
            }
        }
        const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
        ::send(fd, ok.data(), ok.size(), MSG_NOSIGNAL);
        in.erase(0, in.find("BEGIN\r\n") + 7);
        for (int calls = 0;; ++calls) {
            if (!fill(fd, in, 16)) {
                return;
            }
            const gssize size = g_dbus_message_bytes_needed(reinterpret_cast<guchar *>(in.data()), 16, nullptr);
            if (size < 16 || !fill(fd, in, static_cast<std::size_t>(size))) {
                return;
            }
            GDBusMessage *call = g_dbus_message_new_from_blob(reinterpret_cast<guchar *>(in.data()),
                static_cast<gsize>(size),
                G_DBUS_CAPABILITY_FLAGS_NONE,
                nullptr);
            in.erase(0, static_cast<std::size_t>(size));
            if (call == nullptr) {
                return;
            }
            const gchar **uris = nullptr;
            g_variant_get(g_dbus_message_get_body(call), "(^a&sa{sv})", &uris, nullptr);
            {
                const std::lock_guard held(m_lock);
                for (const gchar **uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
                    m_links.emplace_back(*uri);
                }
            }
            g_free(uris);
            if (m_answer == Answer::closes) {
                g_object_unref(call);
                return;
            }
            GDBusMessage *reply = m_answer == Answer::busyFirst && calls == 0
                ? g_dbus_message_new_method_error(call, "com.gantrix.Brantle.Error.Busy", "Busy")
                : g_dbus_message_new_method_reply(call);
            g_dbus_message_set_serial(reply, static_cast<guint32>(calls + 1));
            const std::string bytes = testsupport::bytesOf(reply);
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            g_object_unref(call);
        }
    }

    Answer m_answer;
    int m_folder = -1;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::mutex m_lock;
    std::vector<std::string> m_links;
    std::thread m_thread;
};

// A process of another user listening at `door` in the folder `folder` (bound there by this one, which may enter
// it): it lets every connection in and answers its first call as taken. Nothing when not run as root.
class StrangerDoor final
{
public:
    StrangerDoor(const fs::path &folder, const std::string &door)
    {
        const passwd *nobody = ::getpwnam("nobody");
        int ready[2] = {-1, -1};
        if (::geteuid() != 0 || nobody == nullptr || ::pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const platform::FolderSocket where = platform::socketIn(dir, folder.string(), door);
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // bound as this user, listened on as the other: the kernel names the listener's user to whoever connects
            if (::getppid() != parent
                || ::bind(listener, reinterpret_cast<const sockaddr *>(&where.socket), where.length) != 0
                || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 || ::listen(listener, 8) != 0) {
                ::_exit(1);
            }
            [[maybe_unused]] const ssize_t said = ::write(ready[1], "r", 1);
            ::close(ready[1]);
            GDBusMessage *taken = g_dbus_message_new();
            g_dbus_message_set_message_type(taken, G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
            g_dbus_message_set_reply_serial(taken, 1);
            g_dbus_message_set_serial(taken, 1);
            const std::string answer = "OK 0123456789abcdef0123456789abcdef\r\n" + testsupport::bytesOf(taken);
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd >= 0) {
                    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
                    ::close(fd);
                }
            }
        }
        ::close(ready[1]);
        ::close(dir);
        char said = 0;
        m_started = m_child > 0 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
    }
    ~StrangerDoor()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    StrangerDoor(const StrangerDoor &) = delete;
    StrangerDoor &operator=(const StrangerDoor &) = delete;

    bool started() const { return m_started; }

private:
    pid_t m_child = -1;
    bool m_started = false;
};

class Forwarder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path built = buildDir() / "Brantle" / "brantle";
        m_fake = buildDir() / "BrantleForward" / "brantle_fake_instance";
        if (!fs::exists(built) || !fs::exists(m_fake)) {
            FAIL() << "the forwarder is not built at " << built;
        }
        const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || *bus == '\0') {
            FAIL() << "no session bus";
        }
        m_root = makeFolder();
        ASSERT_FALSE(m_root.empty());
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "work" / "docs");
        fs::copy_file(built, m_root / "bin" / "brantle");
        // the application beside it writes down its arguments, the token it was given and the forwarder's hint
        // ("own" when it names this process); started detached, whether it runs in a session of its own with no
        // input, says something on its output, and answers on the descriptor it was given (what FAKE_ANSWER says,
        // "0" unless set; nothing for "none") before it ends
        // it also writes down each start; with FAKE_HOLD set it says so on the pipe "held" in that folder and waits
        // for a line on the pipe "release" there; with FAKE_INSTANCE set it becomes that stand-in instance before it
        // answers
        writeText(m_root / "bin" / "brantle-app",
            "#!/bin/sh\nhint=\"$BRANTLE_NO_INSTANCE\"\n[ \"$hint\" = \"$$\" ] && hint=own\n"
            "report=\"$BRANTLE_START_REPORT\"\n[ \"$report\" = \"$$:3\" ] && report=own\n"
            "printf '%s\\n' \"$*\" >> '"
                + starts().string()
                + "'\n"
                  "if [ -n \"$FAKE_HOLD\" ]; then echo held > \"$FAKE_HOLD/held\"; read -r line < "
                  "\"$FAKE_HOLD/release\"; "
                  "fi\n"
                  "if [ -n \"$FAKE_INSTANCE\" ]; then\n"
                  "  ready=\"$0.ready.$$\"; mkfifo \"$ready\"\n"
                  "  \"$FAKE_INSTANCE\" \"$GANTRIX_TEST_BUS_NAME\" answer '"
                + record().string()
                + "' > \"$ready\" 3>&- &\n"
                  "  echo $! >> '"
                + startedInstances().string()
                + "'\n  read -r line < \"$ready\"; rm -f \"$ready\"\nfi\n"
                  "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf 'token=%s\\nhint=%s\\n' "
                  "\"$XDG_ACTIVATION_TOKEN\" \"$hint\"\n"
                  "  if [ \"$report\" = own ]; then\n"
                  "    read -r pid comm state ppid group session rest < /proc/$$/stat\n"
                  "    printf 'quiet=%s\\nsession=%s\\ninput=%s\\n' \"$BRANTLE_QUIET_START\" \"$([ \"$session\" = $$ ] "
                  "&& "
                  "echo own)\" "
                  "\"$(readlink /proc/$$/fd/0)\"\n"
                  "  fi; } > '"
                + applicationLog().string()
                + "'\necho 'the application says something'\necho 'and complains' >&2\n"
                  "if [ \"$report\" = own ] && [ \"${FAKE_ANSWER:-0}\" != none ]; then printf '%b' "
                  "\"${FAKE_ANSWER:-0}\" >&3; fi\n"
                  "exit ${FAKE_STATUS:-"
                + std::to_string(applicationStatus) + "}\n");
        fs::permissions(m_root / "bin" / "brantle-app", fs::perms::owner_all);
        static int counter = 0;
        m_busName = "org.gantrix.Test.Forward" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
    }

    void TearDown() override
    {
        for (const GPid instance : m_instances) {
            ::kill(instance, SIGTERM);
            ::waitpid(instance, nullptr, 0);
        }
        m_instances.clear();
        if (!m_root.empty() && fs::exists(startedInstances())) {
            std::ifstream pids(startedInstances());
            for (pid_t pid = 0; pids >> pid;) {
                ::kill(pid, SIGTERM);
            }
        }
        if (!m_root.empty()) {
            std::error_code ignored;
            fs::remove_all(m_root, ignored);
        }
    }

    // Another folder, program copy and bus name, the stand-in of the last one stopped.
    void fresh()
    {
        TearDown();
        m_root.clear();
        SetUp();
    }

    fs::path applicationLog() const { return m_root / "app.log"; }
    fs::path backgroundLog() const { return m_root / "state" / "com.gantrix.Brantle" / "brantle.log"; }
    fs::path record() const { return m_root / "instance.log"; }
    fs::path starts() const { return m_root / "starts.log"; }
    fs::path startedInstances() const { return m_root / "started-instances"; }

    // Starts a stand-in instance and waits until it owns the name (or, in "next" mode, waits in line for it).
    void startInstance(const std::string &mode)
    {
        GPid started = 0;
        const std::string name = m_busName;
        const std::string file = record().string();
        const std::string fake = m_fake.string();
        const char *argv[] = {fake.c_str(), name.c_str(), mode.c_str(), file.c_str(), nullptr};
        int out = -1;
        GError *error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr,
            const_cast<gchar **>(argv),
            nullptr,
            G_SPAWN_DO_NOT_REAP_CHILD,
            nullptr,
            nullptr,
            &started,
            nullptr,
            &out,
            nullptr,
            &error))
            << (error != nullptr ? error->message : "");
        // blocks until the stand-in says it owns the name, or ends
        std::string line;
        char c = 0;
        while (::read(out, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        ::close(out);
        m_instances.push_back(started);
        ASSERT_EQ(line, "ready");
    }

    // Waits until a line comes on the named pipe `fifo`, or `deadline` passes; true when it came.
    static bool heldWithin(const fs::path &fifo, std::chrono::milliseconds deadline)
    {
        // opened without waiting for a writer; until one comes, the pipe is not readable
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        char said = 0;
        const bool came = ::poll(&wait, 1, static_cast<int>(deadline.count())) == 1 && ::read(fd, &said, 1) == 1;
        ::close(fd);
        return came;
    }

    struct Ran {
        int status = -1;
        std::string out;
        std::string err;
    };

    // Runs the forwarder in the work folder with the test's bus name and the given extra environment.
    Ran run(const std::vector<std::string> &arguments, const std::map<std::string, std::string> &extra = {})
    {
        std::vector<std::string> argv{(m_root / "bin" / "brantle").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProgram(std::move(argv), extra);
    }

    // The environment that keeps the application run by a test in the test's own folders.
    std::map<std::string, std::string> applicationHome() const
    {
        std::map<std::string, std::string> environment;
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            fs::create_directories(m_root / name);
            environment[name] = (m_root / name).string();
        }
        return environment;
    }

    // Runs a command line (the program first) the way `run` runs the forwarder.
    Ran runProgram(std::vector<std::string> argv, const std::map<std::string, std::string> &extra = {})
    {
        std::vector<std::string> environment = environmentWith(extra);
        std::vector<gchar *> argvPointers = pointers(argv);
        std::vector<gchar *> envPointers = pointers(environment);
        gchar *out = nullptr;
        gchar *err = nullptr;
        gint wait = 0;
        Ran ran;
        const std::string folder = (m_root / "work").string();
        if (g_spawn_sync(folder.c_str(),
                argvPointers.data(),
                envPointers.data(),
                G_SPAWN_DEFAULT,
                nullptr,
                nullptr,
                &out,
                &err,
                &wait,
                nullptr)) {
            ran.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
            ran.out = out;
            ran.err = err;
        }
        g_free(out);
        g_free(err);
        return ran;
    }

    // Starts the forwarder as `run` does, without waiting for it; 0 when it could not start.
    GPid start(const std::vector<std::string> &arguments, const std::map<std::string, std::string> &extra = {})
    {
        std::vector<std::string> argv{(m_root / "bin" / "brantle").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = environmentWith(extra);
        std::vector<gchar *> argvPointers = pointers(argv);
        std::vector<gchar *> envPointers = pointers(environment);
        const std::string folder = (m_root / "work").string();
        GPid started = 0;
        const bool spawned = g_spawn_async_with_pipes(folder.c_str(),
            argvPointers.data(),
            envPointers.data(),
            G_SPAWN_DO_NOT_REAP_CHILD,
            nullptr,
            nullptr,
            &started,
            nullptr,
            nullptr,
            nullptr,
            nullptr);
        return spawned ? started : 0;
    }

    // This process's environment as the test runs its programs: the test's bus name, a state folder of its own and
    // the `extra` values, as NAME=VALUE.
    std::vector<std::string> environmentWith(const std::map<std::string, std::string> &extra) const
    {
        std::map<std::string, std::string> environment;
        for (char **entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto equals = text.find('=');
            if (equals != std::string::npos) {
                environment[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
        environment.erase("XDG_ACTIVATION_TOKEN");
        environment.erase("DESKTOP_STARTUP_ID");
        environment["GANTRIX_TEST_DESKTOP"] = "1";
        environment["GANTRIX_TEST_BUS_NAME"] = m_busName;
        environment["XDG_STATE_HOME"] = (m_root / "state").string();
        for (const auto &[name, value] : extra) {
            environment[name] = value;
        }
        std::vector<std::string> envText;
        for (const auto &[name, value] : environment) {
            envText.push_back(name + "=" + value);
        }
        return envText;
    }

    // The texts as the NULL-ended array of a program's arguments or environment.
    static std::vector<gchar *> pointers(std::vector<std::string> &texts)
    {
        std::vector<gchar *> list;
        for (std::string &text : texts) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    }

    fs::path m_root;
    fs::path m_fake;
    std::string m_busName;
    std::vector<GPid> m_instances;
};

} // namespace

TEST_F(Forwarder, HandsLinksAndTheActivationToTheInstance)
{
    startInstance("answer");
    writeText(m_root / "work" / "docs" / "page one#1.html", "<p>");
    const Ran handed = run({"https://a.example/x?y=1#z", "mailto:someone@example.org", "docs/page one#1.html"},
        {{"XDG_ACTIVATION_TOKEN", "wayland-token-1"}, {"DESKTOP_STARTUP_ID", "x11-startup-1"}});
    EXPECT_EQ(handed.status, 0) << handed.err;
    EXPECT_EQ(handed.err, "");
    // a click with no token sends no platform data
    EXPECT_EQ(run({"https://b.example/"}).status, 0);
    EXPECT_EQ(readText(record()),
        joined({"call Open",
            "uri https://a.example/x?y=1#z",
            "uri mailto:someone@example.org",
            "uri file://" + (m_root / "work" / "docs").string() + "/page%20one%231.html",
            "data activation-token=wayland-token-1",
            "data desktop-startup-id=x11-startup-1",
            "call Open",
            "uri https://b.example/"}));
    EXPECT_FALSE(fs::exists(applicationLog()));
}

// A click goes to the instance's own door first, past the bus, whose queue to the instance a flood of calls that
// want no answer can fill (here: an instance on the bus that reads nothing); the door's busy answer is waited out as
// the bus's is. Without a door, with one nobody listens at any more, one another user listens at, or one that closes
// without an answer (its instance is leaving), the links go over the bus as ever.
TEST_F(Forwarder, TriesTheInstancesDoorFirstThenTheBus)
{
    enum class Door {
        none,
        takes,
        busyFirst,
        stale,
        closes,
        anotherUser
    };
    const struct {
        const char *label;
        Door door;
        // the stand-in on the bus reads nothing: what is sent there waits in the bus's queue
        bool busStuck;
        std::vector<std::string> atDoor;
        bool overTheBus;
    } cases[] = {
        {"the door takes the links while the bus's queue to the instance is stuck",
            Door::takes,
            true,
            {"https://a.example/"},
            false},
        {"the door is busy at first", Door::busyFirst, false, {"https://a.example/", "https://a.example/"}, false},
        {"no door", Door::none, false, {}, true},
        {"a door nobody listens at any more", Door::stale, false, {}, true},
        {"the door closes without an answer", Door::closes, false, {"https://a.example/"}, true},
        {"another user listens at the door", Door::anotherUser, false, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        const fs::path runtime = m_root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        const std::string door = platform::doorName(m_busName,
            platform::sessionBusSocket({{"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}})
                .value_or(""));
        startInstance("answer");
        if (c.busStuck) {
            ::kill(m_instances.back(), SIGSTOP);
        }
        std::optional<FakeDoor> fake;
        std::optional<StrangerDoor> stranger;
        switch (c.door) {
        case Door::none:
            break;
        case Door::takes:
            fake.emplace(runtime, door, FakeDoor::Answer::takes);
            break;
        case Door::busyFirst:
            fake.emplace(runtime, door, FakeDoor::Answer::busyFirst);
            break;
        case Door::closes:
            fake.emplace(runtime, door, FakeDoor::Answer::closes);
            break;
        case Door::stale:
            fake.emplace(runtime, door, FakeDoor::Answer::takes);
            // its socket stays in the folder with nobody behind it
            fake.reset();
            ASSERT_TRUE(fs::is_socket(runtime / door));
            break;
        case Door::anotherUser:
            stranger.emplace(runtime, door);
            if (!stranger->started()) {
                std::cout << "[  NOTE    ] only root can listen as another user: the case is left out\n";
                continue;
            }
            break;
        }
        const Ran ran = run({"https://a.example/"}, {{"XDG_RUNTIME_DIR", runtime.string()}});
        if (c.busStuck) {
            ::kill(m_instances.back(), SIGCONT);
        }
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(fake ? fake->links() : std::vector<std::string>{}, c.atDoor);
        EXPECT_EQ(readText(record()), c.overTheBus ? joined({"call Open", "uri https://a.example/"}) : "");
        EXPECT_FALSE(fs::exists(applicationLog()));
    }
}

// Both callers tell the instance when they stop waiting for its answer, on the clock every process reads alike, so
// that it carries out nothing whose answer could come too late.
TEST_F(Forwarder, TellsTheInstanceWhenItStopsWaiting)
{
    using Clock = std::chrono::steady_clock;
    using platform::InstanceClient::monotonicMicroseconds;
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(platform::InstanceClient::replyDeadline);
    startInstance("answer");
    const auto before = monotonicMicroseconds(Clock::now());
    EXPECT_EQ(run({"https://a.example/"}).status, 0);
    EXPECT_EQ(platform::InstanceClient::forward(
                  platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)},
                  {"https://b.example/"})
                  .result,
        platform::InstanceClient::Outcome::Result::handed);
    const auto after = monotonicMicroseconds(Clock::now());
    std::istringstream numbers(readText(fs::path(record().string() + ".numbers")));
    int told = 0;
    for (std::string line; std::getline(numbers, line); ++told) {
        SCOPED_TRACE(line);
        const auto equals = line.find('=');
        ASSERT_EQ(line.substr(0, equals), platform::InstanceClient::deadlineKey);
        const auto deadline = std::stoull(line.substr(equals + 1));
        // the forwarder rounds the time it has left up to the next millisecond
        EXPECT_GE(deadline, before + static_cast<std::uint64_t>(wait.count()));
        EXPECT_LE(deadline, after + static_cast<std::uint64_t>(wait.count()) + 1000);
    }
    EXPECT_EQ(told, 2) << "each call says when its caller stops waiting";
}

TEST_F(Forwarder, BecomesTheApplicationForEverythingElse)
{
    startInstance("answer");
    writeText(m_root / "work" / "where", "a file named like an action");
    writeText(m_root / "work" / "https:x", "a file named like a link");
    const std::vector<std::vector<std::string>> commandLines{
        {},
        {"where", "https://a.example/"},
        {"pause"},
        {"--help"},
        {"--version"},
        {"-v"},
        {"https://a.example/", "--private"},
        {"https://a.example/", ""},
        {"https://a.example/", "brantle://bogus"},
        {"BRANTLE://settings", "https://a.example/"},
        {"not a link"},
        {"https://a.example/with space"},
        {"https://bücher.example/"},
        {"https:x"},
        {"docs/missing.html"},
        {"::::"},
    };
    for (const auto &arguments : commandLines) {
        SCOPED_TRACE(joined(arguments));
        std::error_code ignored;
        fs::remove(applicationLog(), ignored);
        const Ran ran = run(arguments, {{"XDG_ACTIVATION_TOKEN", "t"}});
        EXPECT_EQ(ran.status, applicationStatus) << ran.err;
        // the same arguments, and the token still in the environment for the application to take; nothing was
        // asked, so no hint
        std::vector<std::string> expected = arguments;
        expected.push_back("token=t");
        expected.push_back("hint=");
        EXPECT_EQ(readText(applicationLog()), joined(expected));
    }
    // links with what this program does not send itself: a token the bus could not carry as it is, a bus it
    // does not speak to; the application, started detached as for any links, hands them over itself
    const std::vector<std::map<std::string, std::string>> environments{
        {{"XDG_ACTIVATION_TOKEN", "t\xc3\xa9"}},
        {{"DESKTOP_STARTUP_ID", "line\nbreak"}},
        {{"DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1"}},
    };
    for (const auto &environment : environments) {
        SCOPED_TRACE(environment.begin()->second);
        std::error_code ignored;
        fs::remove(applicationLog(), ignored);
        EXPECT_EQ(run({"https://a.example/"}, environment).status, 0);
        // nobody was asked: the application asks itself
        const std::string started = readText(applicationLog());
        EXPECT_TRUE(started.starts_with("https://a.example/\n")) << started;
        EXPECT_NE(started.find("\nhint=\nquiet=1\n"), std::string::npos) << started;
    }
    EXPECT_FALSE(fs::exists(record()));
}

TEST(SessionBusAddress, TakesTheFirstUnixSocketOrThisUsersOwnRuntimeBus)
{
    using brantle::forward::SessionBus::socketAddress;
    // runtime folders: one with this user's bus socket, one with a plain file, one with a link to the socket, one
    // where others may swap names
    const fs::path root = makeFolder();
    ASSERT_FALSE(root.empty());
    for (const char *folder : {"own", "file", "link", "none", "open"}) {
        fs::create_directory(root / folder);
        fs::permissions(root / folder, fs::perms::owner_all);
    }
    const std::string own = (root / "own" / "bus").string();
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    ASSERT_LT(own.size(), sizeof where.sun_path);
    std::memcpy(where.sun_path, own.c_str(), own.size() + 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&where), sizeof where), 0);
    std::ofstream(root / "file" / "bus") << "not a socket";
    fs::create_symlink(own, root / "link" / "bus");
    const std::string open = (root / "open" / "bus").string();
    const int listeningOpen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::memcpy(where.sun_path, open.c_str(), open.size() + 1);
    ASSERT_EQ(::bind(listeningOpen, reinterpret_cast<const sockaddr *>(&where), sizeof where), 0);
    fs::permissions(root / "open", fs::perms::all);
    const auto runtime = [&root](const char *folder) {
        return (root / folder).string();
    };

    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, "/run/user/1000/bus"},
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-AB,guid=0123"}}, std::string("\0/tmp/dbus-AB", 13)},
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:guid=0123,path=/tmp/a%20b%2c"}}, "/tmp/a b,"},
        {{{"DBUS_SESSION_BUS_ADDRESS", "tcp:host=h,port=1;unix:path=/tmp/second"}}, "/tmp/second"},
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/%zz"}}, std::nullopt},
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:tmpdir=/tmp"}}, std::nullopt},
        {{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime("own")}}, std::nullopt},
        {{{"XDG_RUNTIME_DIR", runtime("own")}}, own},
        // what is not this user's own socket, in a folder no one else may write in, is no bus of this user's
        // (another user's socket or folder is refused the same way)
        {{{"XDG_RUNTIME_DIR", runtime("file")}}, std::nullopt},
        {{{"XDG_RUNTIME_DIR", runtime("link")}}, std::nullopt},
        {{{"XDG_RUNTIME_DIR", runtime("open")}}, std::nullopt},
        {{{"XDG_RUNTIME_DIR", runtime("none")}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment.empty() ? std::string("nothing") : c.environment.rbegin()->second);
        EXPECT_EQ(socketAddress(c.environment), c.expected);
    }
    ::close(listening);
    ::close(listeningOpen);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// A bus whose daemon runs as another user hears nothing of the links: they are the application's, as without a bus.
TEST(SessionBusOpen, RefusesABusOfAnotherUser)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can listen as another user";
    }
    const std::string abstract = std::string(1, '\0') + "forward-test-" + std::to_string(::getpid());
    const testsupport::ForeignListener stranger(abstract);
    ASSERT_TRUE(stranger.started());
    using Outcome = platform::InstanceClient::Outcome;
    EXPECT_EQ(brantle::forward::SessionBus::open(abstract,
                  platform::InstanceAddress{"org.example.Test", "/org/example/Test"},
                  {"https://a.example/"},
                  {},
                  std::chrono::seconds(5)),
        (Outcome{Outcome::Result::notRunning, "the session bus is another user's"}));
}

TEST_F(Forwarder, StartsTheApplicationWhenNoInstanceTakesTheLinks)
{
    struct Case {
        const char *name;
        const char *instance;
        int status;
        bool started;
        bool called;
    };
    const Case cases[] = {
        {"no instance", nullptr, 0, true, false},
        // it may have taken the links or not; they are not lost
        {"the instance quits during the call", "vanish", 0, true, true},
        {"the instance answers that it is leaving, then goes", "leave", 0, true, true},
        {"the instance refuses", "refuse", 1, false, true},
        // the bus hands on an error from any connection: only the instance's answer counts
        {"another connection answers first with an error", "forge", 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.instance != nullptr) {
            startInstance(c.instance);
        }
        const Ran ran = run({"https://a.example/"});
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(fs::exists(applicationLog()), c.started);
        if (c.started) {
            // started detached: a session of its own, no input, told to show nothing of its own and that no
            // instance answered, so it does not ask again; the command's own output holds nothing of it
            EXPECT_EQ(readText(applicationLog()),
                joined({"https://a.example/", "token=", "hint=own", "quiet=1", "session=own", "input=/dev/null"}));
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, "");
            // it spoke before it answered
            EXPECT_EQ(readText(backgroundLog()), "the application says something\nand complains\n");
        } else if (c.status != 0) {
            EXPECT_TRUE(ran.err.starts_with("brantle: the running Brantle did not take the links: ")) << ran.err;
            // the instance's words as a terminal may show them: no sequence of theirs reaches it
            EXPECT_NE(ran.err.find("refused\\x1b]0;owned\\x07\\u202e\n"), std::string::npos) << ran.err;
        } else {
            EXPECT_EQ(ran.err, "");
        }
        EXPECT_EQ(readText(record()), c.called ? joined({"call Open", "uri https://a.example/"}) : "");
    }
}

// Forwarders that find no instance at the same moment (as when the instance has just quit) start one application
// between them: the others wait for its start to end and hand their links to the instance it became. Each link is
// taken once and every command says so. Nothing in the runtime folder takes the turn away, and a forwarder stopped
// while it starts the application holds nobody up: the others pass it over and one of them starts the application.
// Another user can neither take the turn nor hold anybody up, and a program of this user's that holds the turn but
// does not speak its words is passed over.
TEST_F(Forwarder, ForwardersThatFindNoInstanceAtOnceStartOneApplication)
{
    enum class Hold {
        none,
        symlink,
        looseFolder,
        stoppedHolder,
        anotherUser,
        garbage
    };
    const struct {
        const char *name;
        Hold hold;
    } cases[] = {
        {"a private runtime folder", Hold::none},
        {"a symbolic link where the turn's file was", Hold::symlink},
        {"a runtime folder others may read", Hold::looseFolder},
        {"a forwarder stopped while it starts the application", Hold::stoppedHolder},
        {"another user listens at every name in the abstract socket space", Hold::anotherUser},
        {"a program of this user's holds the turn and answers garbage", Hold::garbage},
    };
    constexpr int forwarders = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const fs::path runtime = m_root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime,
            c.hold == Hold::looseFolder ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                    | fs::perms::others_read | fs::perms::others_exec
                                        : fs::perms::owner_all);
        if (c.hold == Hold::symlink) {
            fs::create_symlink(m_root / "elsewhere", runtime / (m_busName + ".start"));
        }
        const std::map<std::string, std::string> extra{{"XDG_RUNTIME_DIR", runtime.string()},
            {"FAKE_INSTANCE", m_fake.string()}};
        std::vector<std::unique_ptr<testsupport::ForeignListener>> strangers;
        if (c.hold == Hold::anotherUser) {
            for (int turn = 0; turn < 4; ++turn) {
                strangers.push_back(std::make_unique<testsupport::ForeignListener>(abstractTurnName(m_busName, turn)));
                if (!strangers.back()->started()) {
                    std::cout << "[  NOTE    ] only root can listen as another user: the case is left out\n";
                    break;
                }
            }
            if (!strangers.back()->started()) {
                continue;
            }
        }
        std::optional<GarbageHolder> garbage;
        if (c.hold == Hold::garbage) {
            garbage.emplace(runtime, m_busName);
            ASSERT_TRUE(garbage->started());
        }
        GPid holder = 0;
        // the stopped forwarder goes on, its application is let go, and it ends, however the case ends
        const auto letGo = [this, &holder] {
            if (holder == 0) {
                return;
            }
            ::kill(holder, SIGCONT);
            const int release = ::open((m_root / "release").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (release >= 0) {
                EXPECT_EQ(::write(release, "\n", 1), 1);
                ::close(release);
            }
            EXPECT_EQ(::waitpid(holder, nullptr, 0), holder);
            holder = 0;
        };
        struct AtEnd {
            std::function<void()> run;
            ~AtEnd() { run(); }
        } const atEnd{letGo};
        if (c.hold == Hold::stoppedHolder) {
            ASSERT_EQ(::mkfifo((m_root / "held").c_str(), 0600), 0);
            ASSERT_EQ(::mkfifo((m_root / "release").c_str(), 0600), 0);
            // its application waits until it is let go, without becoming the instance
            holder = start({"https://a.example/held"},
                {{"XDG_RUNTIME_DIR", runtime.string()}, {"FAKE_HOLD", m_root.string()}});
            ASSERT_NE(holder, 0);
            ASSERT_TRUE(heldWithin(m_root / "held", std::chrono::seconds(20)))
                << "the first forwarder's application never started";
            ::kill(holder, SIGSTOP);
        }
        std::vector<std::string> links;
        std::vector<GPid> started;
        for (int i = 0; i < forwarders; ++i) {
            links.push_back("https://a.example/" + std::to_string(i));
            started.push_back(start({links.back()}, extra));
            ASSERT_NE(started.back(), 0);
        }
        for (const GPid pid : started) {
            int status = -1;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a command said its link was not taken";
        }
        std::string startedWith = readText(starts());
        if (holder != 0) {
            letGo();
            const std::string held = "https://a.example/held\n";
            ASSERT_TRUE(startedWith.starts_with(held)) << startedWith;
            startedWith.erase(0, held.size());
        }
        // one start, and the others' links at the instance it became, each once
        ASSERT_EQ(std::count(startedWith.begin(), startedWith.end(), '\n'), 1) << startedWith;
        std::vector<std::string> handed;
        for (const std::string &link : links) {
            if (startedWith != link + "\n") {
                handed.push_back("uri " + link);
            }
        }
        std::vector<std::string> took;
        std::istringstream recorded(readText(record()));
        for (std::string line; std::getline(recorded, line);) {
            if (line.starts_with("uri ")) {
                took.push_back(line);
            }
        }
        std::sort(took.begin(), took.end());
        EXPECT_EQ(took, handed);
    }
}

// The turn is one holder's at a time and frees when its holder goes. A holder that is there tells its waiters so:
// they wait for it past their patience, and pass over only one that says nothing.
TEST(StartTurn, IsOneLiveHoldersAtATimeAndFreesWhenItGoes)
{
    using brantle::forward::StartTurn;
    using Clock = StartTurn::Clock;
    const std::string busName = "org.gantrix.Test.Turn" + std::to_string(::getpid());
    const fs::path runtime = makeFolder();
    ASSERT_FALSE(runtime.empty());
    const std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", runtime.string()}};
    auto first = std::make_unique<StartTurn>(busName, environment);
    StartTurn second(busName, environment);
    EXPECT_EQ(first->await(Clock::now()), StartTurn::Waited::taken);
    EXPECT_TRUE(first->held());
    // still there after the patience: waited for until the time is up, never taken
    EXPECT_EQ(second.await(Clock::now() + 2 * StartTurn::patience), StartTurn::Waited::none);
    EXPECT_FALSE(second.held());
    first.reset();
    EXPECT_EQ(second.await(Clock::now()), StartTurn::Waited::taken);
    EXPECT_TRUE(second.held());
    // another bus name has a turn of its own
    StartTurn other(busName + "Other", environment);
    EXPECT_EQ(other.await(Clock::now()), StartTurn::Waited::taken);
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
}

// The turn lives only in a folder of this user's alone: the runtime folder when it is one, else a folder of this
// user's own under the temporary folder; where that name is not this user's alone either, there is no turn to take
// and the wait ends at once.
TEST(StartTurn, LivesOnlyInAFolderOfThisUsersAlone)
{
    using brantle::forward::StartTurn;
    using Clock = StartTurn::Clock;
    enum class Runtime {
        own,
        missing,
        symlink,
        loose,
        anotherUsers
    };
    const struct {
        const char *name;
        Runtime runtime;
        bool spareTaken;
        StartTurn::Waited waited;
        bool inRuntime;
        bool inSpare;
    } cases[] = {
        {"a runtime folder of this user's alone", Runtime::own, false, StartTurn::Waited::taken, true, false},
        {"no runtime folder", Runtime::missing, false, StartTurn::Waited::taken, false, true},
        {"a symbolic link to a private folder", Runtime::symlink, false, StartTurn::Waited::taken, false, true},
        {"a runtime folder others may enter", Runtime::loose, false, StartTurn::Waited::taken, false, true},
        {"a runtime folder another user owns", Runtime::anotherUsers, false, StartTurn::Waited::taken, false, true},
        {"neither folder is this user's alone", Runtime::loose, true, StartTurn::Waited::none, false, false},
    };
    const std::string busName = "org.gantrix.Test.Place" + std::to_string(::getpid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime == Runtime::anotherUsers && ::geteuid() != 0) {
            std::cout << "[  NOTE    ] only root can give a folder to another user: the case is left out\n";
            continue;
        }
        const fs::path root = makeFolder();
        ASSERT_FALSE(root.empty());
        const fs::path runtime = root / "runtime";
        const fs::path temporary = root / "tmp";
        fs::create_directories(temporary);
        const fs::path spare = temporary / ("brantle-" + std::to_string(::getuid()));
        if (c.spareTaken) {
            // a folder of that name that others may write in is no place for the turn
            fs::create_directories(spare);
            fs::permissions(spare, fs::perms::all);
        }
        switch (c.runtime) {
        case Runtime::own:
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            break;
        case Runtime::missing:
            break;
        case Runtime::symlink:
            fs::create_directories(root / "private");
            fs::permissions(root / "private", fs::perms::owner_all);
            fs::create_symlink(root / "private", runtime);
            break;
        case Runtime::loose:
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::all);
            break;
        case Runtime::anotherUsers:
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
            break;
        }
        {
            StartTurn turn(busName, {{"XDG_RUNTIME_DIR", runtime.string()}, {"TMPDIR", temporary.string()}});
            EXPECT_EQ(turn.await(Clock::now() + StartTurn::patience), c.waited);
            const std::string lock = StartTurn::lockName(busName, 0);
            EXPECT_EQ(fs::exists(runtime / lock), c.inRuntime);
            EXPECT_EQ(fs::exists(spare / lock), c.inSpare);
            EXPECT_FALSE(fs::exists(root / "private" / lock));
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
}

// An instance that leaves during the call took nothing: the links go to the one that took the name over, at once,
// whether it did so before or after the call failed; both clients hand them over once each.
TEST_F(Forwarder, HandsTheLinksToTheNextOwnerWhenTheOneAskedLeaves)
{
    using Result = platform::InstanceClient::Outcome::Result;
    const std::string once = joined({"call Open", "uri https://a.example/"});
    for (const char *leaving : {"vanish", "leave"}) {
        for (const bool forwarder : {true, false}) {
            SCOPED_TRACE(std::string(leaving) + (forwarder ? ", the forwarder" : ", the application's client"));
            fresh();
            startInstance(leaving);
            startInstance("next");
            if (forwarder) {
                const Ran ran = run({"https://a.example/"});
                EXPECT_EQ(ran.status, 0) << ran.err;
                EXPECT_EQ(ran.err, "");
                EXPECT_FALSE(fs::exists(applicationLog()));
            } else {
                const auto outcome = platform::InstanceClient::forward(
                    platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)},
                    {"https://a.example/"});
                EXPECT_EQ(outcome.result, Result::handed) << outcome.error;
            }
            // asked once each: the one that left, then the next
            EXPECT_EQ(readText(record()), once + once);
        }
    }
}

// An instance without room for the call now takes it a little later: both clients send it again, and give up with
// the instance's words once it stays busy. What the caller did not ask for (a large signal to it alone, a large
// reply to another call) is passed over.
TEST_F(Forwarder, SendsAgainWhileTheInstanceIsBusyAndPassesOverWhatItDidNotAsk)
{
    using Result = platform::InstanceClient::Outcome::Result;
    const std::string once = joined({"call Open", "uri https://a.example/"});
    struct Case {
        const char *mode;
        int calls;
    };
    for (const Case &c : {Case{"busy", 4}, Case{"junk", 1}}) {
        SCOPED_TRACE(c.mode);
        std::string expected;
        for (int i = 0; i < c.calls; ++i) {
            expected += once;
        }
        fresh();
        startInstance(c.mode);
        const Ran ran = run({"https://a.example/"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        EXPECT_FALSE(fs::exists(applicationLog()));
        EXPECT_EQ(readText(record()), expected);

        fresh();
        startInstance(c.mode);
        const auto outcome = platform::InstanceClient::forward(
            platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)},
            {"https://a.example/"});
        EXPECT_EQ(outcome.result, Result::handed) << outcome.error;
        EXPECT_EQ(readText(record()), expected);
    }

    fresh();
    startInstance("full");
    const auto outcome = platform::InstanceClient::forward(
        platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)},
        {"https://a.example/"},
        std::chrono::seconds(2));
    EXPECT_EQ(outcome.result, Result::failed);
    EXPECT_TRUE(outcome.error.starts_with("Busy: ")) << outcome.error;
}

// An instance that said it was busy and leaves the call sent again unanswered until the caller stops waiting (a
// busy machine answers that call late): both clients give up with the instance's words, not as if it never answered.
TEST_F(Forwarder, GivesUpWithTheBusyWordsWhenTheCallSentAgainIsNotAnswered)
{
    using Result = platform::InstanceClient::Outcome::Result;
    const std::string busy = "Busy: earlier calls wait for their answers; try again shortly.";
    const std::string twice =
        joined({"call Open", "uri https://a.example/"}) + joined({"call Open", "uri https://a.example/"});
    const auto address = [this] {
        return platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)};
    };
    startInstance("stall");
    const auto client = platform::InstanceClient::forward(address(), {"https://a.example/"}, std::chrono::seconds(2));
    EXPECT_EQ(client.result, Result::failed);
    EXPECT_EQ(client.error, busy);
    EXPECT_EQ(readText(record()), twice);

    fresh();
    startInstance("stall");
    const char *sessionBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(sessionBus, nullptr);
    const std::optional<std::string> socket =
        brantle::forward::SessionBus::socketAddress({{"DBUS_SESSION_BUS_ADDRESS", sessionBus}});
    ASSERT_TRUE(socket);
    const auto forwarder =
        brantle::forward::SessionBus::open(*socket, address(), {"https://a.example/"}, {}, std::chrono::seconds(2));
    EXPECT_EQ(forwarder.result, Result::failed);
    EXPECT_EQ(forwarder.error, busy);
    EXPECT_EQ(readText(record()), twice);
}

// What a caller says when its call fails is never the words of the bus or its library: a call left unanswered, a
// call the instance's bus library took to no method.
TEST_F(Forwarder, SaysTheBusLibrarysErrorsInItsOwnWords)
{
    using Result = platform::InstanceClient::Outcome::Result;
    struct Case {
        const char *mode;
        // what the client, the forwarder and the application say after "the running Brantle did not take the
        // links: ", never naming it again
        std::string reason;
        // the forwarder and the application are run too (a silent instance keeps them waiting their full time)
        bool run;
    };
    const Case cases[] = {
        {"silent", "no answer in time", false},
        {"library", "it could not take the call", true},
    };
    const fs::path application = buildDir() / "Brantle" / "brantle-app";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        fresh();
        startInstance(c.mode);
        const auto outcome = platform::InstanceClient::forward(
            platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)},
            {"https://a.example/"},
            std::chrono::seconds(2));
        EXPECT_EQ(outcome.result, Result::failed);
        EXPECT_EQ(outcome.error, c.reason);
        if (!c.run) {
            continue;
        }
        const std::string said = "brantle: the running Brantle did not take the links: " + c.reason + "\n";
        const Ran forwarder = run({"https://a.example/"});
        EXPECT_EQ(forwarder.status, 1);
        EXPECT_EQ(forwarder.err, said);
        ASSERT_TRUE(fs::exists(application)) << "the application is not built at " << application;
        const Ran app = runProgram({application.string(), "https://a.example/"}, applicationHome());
        EXPECT_EQ(app.status, 1);
        EXPECT_EQ(app.err, said);
    }
}

// The command ends with what the application it started answers, and says what it says; an application that ends
// without a word took nothing, unless it ended well (it handed the links to an instance that came meanwhile).
TEST_F(Forwarder, EndsWithTheStartedApplicationsAnswer)
{
    struct Case {
        const char *name;
        std::map<std::string, std::string> application;
        int status;
        std::string err;
        // a folder stands at the log's path, which is then never opened
        bool logRefused = false;
    };
    const std::string log = backgroundLog().string();
    const Case cases[] = {
        {"taken, one text dropped", {{"FAKE_ANSWER", "0brantle: not a link\\n"}}, 0, "brantle: not a link\n"},
        {"not taken", {{"FAKE_ANSWER", "1brantle: too many links\\n"}}, 1, "brantle: too many links\n"},
        {"ended without a word",
            {{"FAKE_ANSWER", "none"}},
            1,
            "brantle: Brantle could not start (its output is in " + log + ")\n"},
        {"ended without a word, no log", {{"FAKE_ANSWER", "none"}}, 1, "brantle: Brantle could not start\n", true},
        {"ended well without a word", {{"FAKE_ANSWER", "none"}, {"FAKE_STATUS", "0"}}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(backgroundLog(), ignored);
        if (c.logRefused) {
            ASSERT_TRUE(fs::create_directories(backgroundLog()));
        }
        const Ran ran = run({"https://a.example/"}, c.application);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(ran.out, "");
        fs::remove(backgroundLog(), ignored);
    }
    // an application that is not there is named
    fs::remove(m_root / "bin" / "brantle-app");
    const Ran missing = run({"https://a.example/"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
        "brantle: cannot start " + (m_root / "bin" / "brantle-app").string() + ": No such file or directory\n");
}

// The application's own client (GIO), which hands links over when it finds an instance after all, and the
// plain activation of a start without links: the same platform data and the same answers.
TEST_F(Forwarder, TheApplicationsClientSendsTheSameCall)
{
    using platform::InstanceClient::Activation;
    using Result = platform::InstanceClient::Outcome::Result;
    const auto forward = [this](const std::vector<std::string> &uris) {
        return platform::InstanceClient::forward(
            platform::InstanceAddress{m_busName, platform::InstanceAddress::pathFor(m_busName)},
            uris,
            platform::InstanceClient::replyDeadline,
            Activation{"wayland-token-2", "x11-startup-2"});
    };
    startInstance("answer");
    EXPECT_EQ(forward({"https://a.example/"}).result, Result::handed);
    EXPECT_EQ(forward({}).result, Result::handed);
    EXPECT_EQ(readText(record()),
        joined({"call Open",
            "uri https://a.example/",
            "data activation-token=wayland-token-2",
            "data desktop-startup-id=x11-startup-2",
            "call Activate",
            "data activation-token=wayland-token-2",
            "data desktop-startup-id=x11-startup-2"}));

    for (const auto &[mode, expected] : {std::pair{"vanish", Result::notRunning},
             std::pair{"leave", Result::notRunning},
             std::pair{"refuse", Result::failed}}) {
        SCOPED_TRACE(mode);
        fresh();
        startInstance(mode);
        EXPECT_EQ(forward({"https://b.example/"}).result, expected);
    }
}

// The application a forwarder became without finding an instance claims the name itself; when an instance came in
// the meantime, the claim fails and the links still reach it.
TEST_F(Forwarder, TheApplicationHandsLinksToAnInstanceThatCameMeanwhile)
{
    const fs::path application = buildDir() / "Brantle" / "brantle-app";
    if (!fs::exists(application)) {
        FAIL() << "the application is not built at " << application;
    }
    startInstance("answer");
    std::map<std::string, std::string> environment = applicationHome();
    // the hint names the shell, which the exec turns into the application
    const Ran ran = runProgram({"/bin/sh",
                                   "-c",
                                   "export BRANTLE_NO_INSTANCE=$$; exec \"$0\" \"$@\"",
                                   application.string(),
                                   "https://a.example/"},
        environment);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(readText(record()), joined({"call Open", "uri https://a.example/"}));
}

// A cold start goes on without its log when something other than a file is in the log's place: a pipe, read or not,
// never holds it and never gets the application's output.
TEST_F(Forwarder, StartsTheApplicationWithoutALogThatIsNoFile)
{
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "a pipe that is read" : "a pipe nobody reads");
        fresh();
        fs::create_directories(backgroundLog().parent_path());
        ASSERT_EQ(::mkfifo(backgroundLog().c_str(), 0600), 0);
        const int reader = read ? ::open(backgroundLog().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        const Ran ran = run({"https://a.example/"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        EXPECT_TRUE(readText(applicationLog()).starts_with("https://a.example/\n")) << readText(applicationLog());
        EXPECT_EQ(fs::symlink_status(backgroundLog()).type(), fs::file_type::fifo);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the application wrote into the pipe";
            ::close(reader);
        }
    }
}

TEST(ColdStartLog, OpensOnlyARegularFileAndNeverWaits)
{
    const fs::path root = makeFolder();
    ASSERT_FALSE(root.empty());
    writeText(root / "file", "kept\n");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    fs::create_symlink(root / "file", root / "link");
    fs::create_directory(root / "folder");
    struct Case {
        const char *name;
        bool opened;
    };
    const Case cases[] = {
        {"file", true},
        {"missing/in/new/folders", true},
        {"pipe", false},
        {"link", false},
        {"folder", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = root / c.name;
        const int fd = brantle::ColdStart::openLog(path.string());
        EXPECT_EQ(fd >= 0, c.opened);
        if (fd >= 0) {
            // appended to, blocking as any file, readable by this user alone
            EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_APPEND | O_NONBLOCK), O_APPEND);
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            ::close(fd);
        }
    }
    EXPECT_EQ(readText(root / "file"), "kept\n");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

TEST(NoInstanceHint, NamesOnlyThisProcessAndIsTakenOnce)
{
    struct Case {
        const char *name;
        std::optional<std::string> hint;
        bool taken;
    };
    const Case cases[] = {
        {"this process", std::to_string(::getpid()), true},
        // a hint inherited from a forwarder further up names another process
        {"another process", std::to_string(::getppid()), false},
        {"not a process", "1x", false},
        {"none", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hint) {
            ::setenv("BRANTLE_NO_INSTANCE", c.hint->c_str(), 1);
        }
        EXPECT_EQ(brantle::takeNoInstanceHint(), c.taken);
        // gone either way: the programs this process starts never see it
        EXPECT_EQ(std::getenv("BRANTLE_NO_INSTANCE"), nullptr);
        EXPECT_FALSE(brantle::takeNoInstanceHint());
    }
}

TEST(StartReport, IsTakenOnlyForThisProcessAndASocket)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const int file = ::open("/dev/null", O_RDONLY);
    const std::string self = std::to_string(::getpid());
    struct Case {
        const char *name;
        std::optional<std::string> value;
        std::optional<int> taken;
    };
    const Case cases[] = {
        {"this process's socket", self + ":" + std::to_string(ends[1]), ends[1]},
        // inherited from a forwarder further up, it names another process
        {"another process", std::to_string(::getppid()) + ":" + std::to_string(ends[1]), std::nullopt},
        {"no socket", self + ":" + std::to_string(file), std::nullopt},
        {"no descriptor", self + ":", std::nullopt},
        {"not a number", self + ":3x", std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            ::setenv("BRANTLE_START_REPORT", c.value->c_str(), 1);
        }
        EXPECT_EQ(brantle::ColdStart::takeReport(), c.taken);
        // gone either way, and what is taken is closed for the programs this process starts
        EXPECT_EQ(std::getenv("BRANTLE_START_REPORT"), nullptr);
        if (c.taken) {
            EXPECT_EQ(::fcntl(*c.taken, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        }
    }
    // the answer is the status, then the words, and the end
    brantle::ColdStart::answer(ends[1], true, "brantle: said\n");
    std::string heard(64, '\0');
    heard.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(ends[0], heard.data(), heard.size()), 0)));
    EXPECT_EQ(heard, "0brantle: said\n");
    char more = 0;
    EXPECT_EQ(::read(ends[0], &more, 1), 0);
    ::close(ends[0]);
    ::close(file);
}

TEST_F(Forwarder, SaysWhenTheApplicationIsMissing)
{
    fs::remove(m_root / "bin" / "brantle-app");
    const Ran ran = run({"pause"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
        "brantle: cannot start " + (m_root / "bin" / "brantle-app").string() + ": No such file or directory\n");
}

// Whatever the forwarder hands over itself is exactly what the application would have handed over.
TEST(ForwardLinks, AreTheApplicationsOwnReading)
{
    const fs::path root = makeFolder();
    ASSERT_FALSE(root.empty());
    const fs::path folder = root / "work";
    for (const char *file :
        {"docs/plain.html", "docs/My File #1?.txt", "docs/ünïcödé & co;=@.pdf", "docs/100%.txt", "docs/sub/../x.txt"}) {
        writeText(folder / file, "x");
    }
    fs::create_directory_symlink(folder / "docs", folder / "linked");
    fs::create_directories(folder / "empty dir");

    const std::vector<std::string> handled{"https://example.com/a?b=c&d#e",
        "HTTPS://EXAMPLE.COM/%7Euser",
        "mailto:a@b.example",
        "brantle://pause?key=ABC",
        "tel:+1-555",
        "x-custom+scheme.v1:opaque",
        "docs/plain.html",
        "./docs/My File #1?.txt",
        "docs/ünïcödé & co;=@.pdf",
        "docs/100%.txt",
        "docs/sub/../x.txt",
        "linked/plain.html",
        "empty dir/",
        (folder / "docs" / "plain.html").string(),
        "https://other.example/" + std::string(4096, 'x')};
    for (const std::string &argument : handled) {
        SCOPED_TRACE(argument);
        const auto links = brantle::forward::links({argument}, folder.string());
        ASSERT_TRUE(links.has_value());
        EXPECT_EQ(*links, brantle::linkArguments({argument}, folder));
    }
    // several at once, in order
    const std::vector<std::string> several{"docs/plain.html", "https://a.example/", "linked/plain.html"};
    EXPECT_EQ(brantle::forward::links(several, folder.string()), brantle::linkArguments(several, folder));

    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// A click loads no library: the program holds the runtimes it uses, and nothing of the application.
TEST(ForwardProgram, StartsWithoutTheLoaderAndLoadsNoLibrary)
{
#ifdef BRANTLE_FORWARD_LOADED
    GTEST_SKIP() << "a sanitized build loads the sanitizers' runtimes";
#endif
    const fs::path program = buildDir() / "Brantle" / "brantle";
    if (!fs::exists(program)) {
        FAIL() << "the forwarder is not built at " << program;
    }
    // the kernel starts a program without an interpreter itself: nothing runs before its first instruction
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr header{};
    ASSERT_TRUE(file.read(reinterpret_cast<char *>(&header), sizeof header));
    ASSERT_EQ(std::string_view(reinterpret_cast<const char *>(header.e_ident), SELFMAG), ELFMAG);
    ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + static_cast<std::uint64_t>(i) * header.e_phentsize));
        ASSERT_TRUE(file.read(reinterpret_cast<char *>(&segment), sizeof segment));
        EXPECT_NE(segment.p_type, static_cast<std::uint32_t>(PT_INTERP)) << "a loader runs first";
    }
    // a position-independent program still, placed anywhere in memory
    EXPECT_EQ(header.e_type, ET_DYN);
}
