// The extension programs against the real application on a throw-away desktop: the application runs as a child
// process on a private bus name, the share program and the native-messaging host are started the way a file
// manager and a browser start them, and fake browsers write down the links they were given.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <gio/gio.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/WordsCommands.h"
#include "ExtensionPrograms.h"
#include "GantrixKit/Json.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"
#include "testsupport/BusMessageBytes.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

constexpr int deadlineMs = 20000;

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// One native-messaging frame: the length in this machine's byte order, then the bytes.
std::string frame(const std::string &message)
{
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + message;
}

Target open(const std::string &id)
{
    return Target{id, std::nullopt, false, false};
}

// A bus daemon of its own whose queue to a connection holds 64 KiB, on which `name` is owned by a connection that
// reads nothing, and a flood that filled its queue: the bus refuses every call to it ("destination has a full
// message queue"), as a desktop's bus does while a flood fills the queue to a busy instance.
class FullQueueBus final
{
public:
    FullQueueBus(const fs::path &folder, const std::string &name)
    {
        const fs::path config = folder / "full-queue-bus.conf";
        writeText(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
            "<limit name=\"max_outgoing_bytes\">65536</limit>\n"
            "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
            "</policy></busconfig>\n");
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(deadlineMs)
            || !testsupport::waitUntil(
                [this] {
                    return m_daemon.canReadLine() || m_daemon.waitForReadyRead(100);
                },
                std::chrono::milliseconds(deadlineMs))) {
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // the owner logs in, asks for the name and never reads again
        m_owner = g_dbus_address_get_stream_sync(m_address.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (m_owner == nullptr || !G_IS_SOCKET_CONNECTION(m_owner)) {
            return;
        }
        const int fd = g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(m_owner)));
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        GDBusMessage *request = g_dbus_message_new_method_call("org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus",
            "RequestName");
        g_dbus_message_set_serial(request, 2);
        g_dbus_message_set_body(request, g_variant_new("(su)", name.c_str(), 4U));
        const std::string login = testsupport::loginBytes() + testsupport::bytesOf(request);
        if (::send(fd, login.data(), login.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(login.size())) {
            return;
        }
        GDBusConnection *flood = g_dbus_connection_new_for_address_sync(m_address.toUtf8().constData(),
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr,
            nullptr,
            nullptr);
        if (flood == nullptr) {
            return;
        }
        const bool owned = testsupport::waitUntil(
            [&] {
                GVariant *has = g_dbus_connection_call_sync(flood,
                    "org.freedesktop.DBus",
                    "/org/freedesktop/DBus",
                    "org.freedesktop.DBus",
                    "NameHasOwner",
                    g_variant_new("(s)", name.c_str()),
                    G_VARIANT_TYPE("(b)"),
                    G_DBUS_CALL_FLAGS_NONE,
                    -1,
                    nullptr,
                    nullptr);
                gboolean yes = FALSE;
                if (has != nullptr) {
                    g_variant_get(has, "(b)", &yes);
                    g_variant_unref(has);
                }
                return yes == TRUE;
            },
            std::chrono::milliseconds(deadlineMs));
        // calls that want no answer, each 32 KiB, until the bus refuses one that wants an answer
        const std::string text(32 * 1024, 'f');
        for (int round = 0; owned && round < 20 && !m_full; ++round) {
            for (int i = 0; i < 32; ++i) {
                GDBusMessage *call = g_dbus_message_new_method_call(name.c_str(), "/", "org.example.Flood", "Take");
                g_dbus_message_set_flags(call, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
                g_dbus_message_set_body(call, g_variant_new("(s)", text.c_str()));
                g_dbus_connection_send_message(flood, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
                g_object_unref(call);
            }
            GError *error = nullptr;
            GVariant *answer = g_dbus_connection_call_sync(flood,
                name.c_str(),
                "/",
                "org.example.Flood",
                "Take",
                g_variant_new("(s)", "probe"),
                nullptr,
                G_DBUS_CALL_FLAGS_NO_AUTO_START,
                2000,
                nullptr,
                &error);
            if (answer != nullptr) {
                g_variant_unref(answer);
            }
            if (error != nullptr) {
                gchar *remote = g_dbus_error_get_remote_error(error);
                m_full = remote != nullptr && std::string_view(remote) == "org.freedesktop.DBus.Error.LimitsExceeded";
                g_free(remote);
                g_error_free(error);
            }
        }
        g_dbus_connection_close_sync(flood, nullptr, nullptr);
        g_object_unref(flood);
    }
    ~FullQueueBus()
    {
        if (m_owner != nullptr) {
            g_object_unref(m_owner);
        }
        m_daemon.terminate();
        m_daemon.waitForFinished(deadlineMs);
    }
    FullQueueBus(const FullQueueBus &) = delete;
    FullQueueBus &operator=(const FullQueueBus &) = delete;

    /// The bus's address, and whether its queue to the name's owner is full.
    const QString &address() const { return m_address; }
    bool full() const { return m_full; }

private:
    QProcess m_daemon;
    QString m_address;
    GIOStream *m_owner = nullptr;
    bool m_full = false;
};

class ExtensionsEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "BrantleShareTests";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected()) {
            FAIL() << "no session bus";
        }
        static int counter = 0;
        m_busName = "org.gantrix.Test.Ext" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
        m_root = fs::temp_directory_path()
            / ("brantle-extension-tests-" + std::to_string(::getpid()) + "-" + std::to_string(counter));
        fs::remove_all(m_root);
        for (const char *folder :
            {"config", "data/applications", "cache", "runtime", "system-data", "system-config", "out"}) {
            fs::create_directories(m_root / folder);
        }
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        m_environment = QProcessEnvironment::systemEnvironment();
        const std::vector<std::pair<const char *, fs::path>> folders{
            {"HOME", m_root},
            {"XDG_CONFIG_HOME", m_root / "config"},
            {"XDG_DATA_HOME", m_root / "data"},
            {"XDG_CACHE_HOME", m_root / "cache"},
            {"XDG_RUNTIME_DIR", m_root / "runtime"},
            {"XDG_DATA_DIRS", m_root / "system-data"},
            {"XDG_CONFIG_DIRS", m_root / "system-config"},
        };
        for (const auto &[name, folder] : folders) {
            m_environment.insert(QString::fromUtf8(name), QString::fromStdString(folder.string()));
        }
        m_environment.insert(QStringLiteral("GANTRIX_TEST_DESKTOP"), QStringLiteral("1"));
        m_environment.insert(QStringLiteral("GANTRIX_TEST_BUS_NAME"), QString::fromStdString(m_busName));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));

        for (const char *id : {"org.example.Alpha", "org.example.Beta", "org.example.Gamma"}) {
            addBrowser(id);
        }
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_root / "data/applications"));

        // shared links go to Alpha, links from the browser extension to Gamma, everything else to Beta
        BrantleSettings settings;
        Rule shared;
        shared.sources = {Source{Source::Share{}}};
        shared.destination.value = Destination::Open{open("org.example.Alpha")};
        Rule extension;
        extension.sources = {Source{Source::BrowserExtension{}}};
        extension.destination.value = Destination::Open{open("org.example.Gamma")};
        settings.rules = {shared, extension};
        Fallback web;
        web.showPicker = false;
        web.app = open("org.example.Beta");
        settings.fallbacks["web"] = web;
        settings.onboarded = true;
        writeText(m_root / "config/com.gantrix.Brantle/settings.json",
            gantrix::Json::writeStoreJson(settings.toJson()));
    }

    void TearDown() override
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(deadlineMs)) {
                m_instance.kill();
                m_instance.waitForFinished(deadlineMs);
            }
        }
        // an instance the share program started is not our child: end it by its own process ID
        if (const auto pid = instancePid(); pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            testsupport::waitUntil(
                [this] {
                    return !instanceAnswers();
                },
                std::chrono::milliseconds(deadlineMs));
        }
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    void addBrowser(const std::string &id)
    {
        const fs::path script = m_root / "bin" / (id + ".sh");
        writeText(script,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + logOf(id).string() + "'; done\n");
        fs::permissions(script, fs::perms::owner_all);
        testsupport::writeDesktopEntry(m_root / "data/applications",
            id,
            id,
            script,
            "%U",
            "x-scheme-handler/http;x-scheme-handler/https;");
    }

    fs::path logOf(const std::string &id) const { return m_root / "out" / (id + ".log"); }

    bool logged(const std::string &id, const std::string &link) const
    {
        return readText(logOf(id)).find(link + "\n") != std::string::npos;
    }

    bool waitForLink(const std::string &id, const std::string &link)
    {
        return testsupport::waitUntil(
            [&] {
                return logged(id, link);
            },
            std::chrono::milliseconds(deadlineMs));
    }

    bool instanceAnswers() const
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return bus != nullptr && bus->isServiceRegistered(QString::fromStdString(m_busName)).value();
    }

    uint instancePid() const
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        if (bus == nullptr || !instanceAnswers()) {
            return 0;
        }
        const auto reply = bus->servicePid(QString::fromStdString(m_busName));
        return reply.isValid() ? reply.value() : 0;
    }

    void startInstance()
    {
        m_instance.setProcessEnvironment(m_environment);
        m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_instance.start(QStringLiteral(BRANTLE_APP_PROGRAM), {});
        ASSERT_TRUE(m_instance.waitForStarted(deadlineMs));
        ASSERT_TRUE(testsupport::waitUntil(
            [this] {
                return instanceAnswers();
            },
            std::chrono::milliseconds(deadlineMs)));
    }

    struct Run {
        int status = -1;
        std::string out;
    };

    // Runs an extension program to its end, its input given; its error output goes to a file, since a program it
    // starts may keep that open longer.
    Run run(const char *program, const QStringList &arguments, const std::string &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = m_environment;
        if (m_processLimit) {
            // a sanitizer build's leak check at exit needs a thread, which the limit leaves no room for
            const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                options + (options.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
        }
        process.setProcessEnvironment(environment);
        process.setStandardErrorFile(QString::fromStdString((m_root / "out" / "stderr.txt").string()));
        // relative paths are read from the test's own folder
        process.setWorkingDirectory(QString::fromStdString(m_root.string()));
        if (m_processLimit) {
            // one process of its user's, itself, and no thread more: root is held to no such limit, so a test as
            // root runs the program as "nobody"
            const passwd *nobody = ::getpwnam("nobody");
            const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
            const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
            process.setChildProcessModifier([uid, gid] {
                if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
                    ::_exit(125);
                }
                const rlimit one{1, 1};
                if (::setrlimit(RLIMIT_NPROC, &one) != 0) {
                    ::_exit(125);
                }
            });
        }
        process.start(QString::fromUtf8(program), arguments);
        if (!process.waitForStarted(deadlineMs)) {
            return {};
        }
        process.write(input.data(), static_cast<qint64>(input.size()));
        process.closeWriteChannel();
        process.waitForFinished(deadlineMs);
        Run result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        return result;
    }

    // One program's run that ends with status 1: what it is given, and all it says on its error output.
    struct Said {
        const char *program;
        QStringList arguments;
        std::string input;
        std::string said;
    };

    void expectEachSays(const std::vector<Said> &cases)
    {
        for (const Said &c : cases) {
            SCOPED_TRACE(
                fs::path(c.program).filename().string() + " " + c.arguments.join(QLatin1Char(' ')).toStdString());
            EXPECT_EQ(run(c.program, c.arguments, c.input).status, 1);
            EXPECT_EQ(readText(m_root / "out" / "stderr.txt"), c.said);
        }
    }

    std::string m_busName;
    fs::path m_root;
    // the programs run start with no room for another process or thread of their user's
    bool m_processLimit = false;
    QProcessEnvironment m_environment;
    QProcess m_instance;
};

} // namespace

// While the bus refuses calls to the instance because a flood filled its queue, each program says the instance is
// too busy, in its own words and never the bus's.
TEST_F(ExtensionsEndToEnd, EachProgramSaysTheInstanceIsTooBusyNeverTheBussWords)
{
    const FullQueueBus bus(m_root, m_busName);
    ASSERT_TRUE(bus.full());
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const std::string tooBusy = Words::cliTooBusy("Brantle");
    expectEachSays({
        {BRANTLE_APP_PROGRAM,
            {QStringLiteral("where"), QStringLiteral("https://a.example/")},
            {},
            "brantle: " + tooBusy + "\n"},
        // the forwarder writes its few sentences itself
        {BRANTLE_APP_PROGRAM,
            {QStringLiteral("https://a.example/")},
            {},
            "brantle: the running Brantle did not take the links: it is too busy to answer; try again shortly\n"},
        {BRANTLE_SHARE_PROGRAM,
            {QStringLiteral("https://a.example/")},
            {},
            "brantle-share: the link didn't reach Brantle: it is too busy to answer; try again shortly\n"},
        {BRANTLE_HOST_PROGRAM,
            {},
            frame(R"({"url":"https://a.example/"})"),
            "brantle-native-host: the link didn't reach Brantle: it is too busy to answer; try again shortly\n"},
    });
}

// Where no other process or thread can be had, each program says so in its own words and ends, without waiting.
TEST_F(ExtensionsEndToEnd, EachProgramSaysItCannotRunUnderAProcessLimit)
{
    m_processLimit = true;
    const std::string noRoom = Words::linkNotReached("Brantle", Words::handOffNoRoomToStart()) + "\n";
    expectEachSays({
        {BRANTLE_APP_PROGRAM,
            {QStringLiteral("where"), QStringLiteral("https://a.example/")},
            {},
            "brantle: " + Words::cliCannotRun() + "\n"},
        {BRANTLE_SHARE_PROGRAM, {QStringLiteral("https://a.example/")}, {}, "brantle-share: " + noRoom},
        {BRANTLE_HOST_PROGRAM, {}, frame(R"({"url":"https://a.example/"})"), "brantle-native-host: " + noRoom},
        {BRANTLE_HOST_PROGRAM,
            {QStringLiteral("--install-manifests")},
            {},
            "brantle-native-host: " + Words::hostCannotRun() + "\n"},
    });
}

TEST_F(ExtensionsEndToEnd, ShareProgramHandsItsLinkOverAsShared)
{
    startInstance();
    const std::string link = "https://shared.example/a?b=1&c=%20#top";
    const Run share = run(BRANTLE_SHARE_PROGRAM, {QStringLiteral("some text"), QString::fromStdString(link)});
    EXPECT_EQ(share.status, 0);
    ASSERT_TRUE(waitForLink("org.example.Alpha", link)) << readText(m_root / "out" / "stderr.txt");
    EXPECT_FALSE(logged("org.example.Beta", link));

    // only the first link counts, text before it is passed over, and an item that looks like an option is an item;
    // a run that sends nothing says so
    struct Case {
        QStringList items;
        std::string sent; ///< empty: nothing sent
        std::string said; ///< on the error output
    };
    const Case cases[] = {
        {{QStringLiteral("https://alpha.example/x"), QStringLiteral("-h")}, "https://alpha.example/x", ""},
        {{QStringLiteral("notes.txt"), QStringLiteral("-h"), QStringLiteral("https://alpha.example/y")},
            "https://alpha.example/y",
            ""},
        {{QStringLiteral("file:///etc/hostname"), QStringLiteral("https://after-a-file.example/x")},
            "",
            "not a web or mail link"},
        {{QStringLiteral("--"), QStringLiteral("--help")}, "", "no link among the items"},
        {{QStringLiteral("shared notes.txt"), QStringLiteral("https://after-a-file.example/z")},
            "",
            "not a web or mail link"},
    };
    writeText(m_root / "shared notes.txt", "a file shared by the path from where the program runs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.join(QLatin1Char(' ')).toStdString());
        const Run shared = run(BRANTLE_SHARE_PROGRAM, c.items);
        EXPECT_EQ(shared.status, c.sent.empty() ? 1 : 0);
        EXPECT_EQ(shared.out, "");
        EXPECT_NE(readText(m_root / "out" / "stderr.txt").find(c.said), std::string::npos);
        if (!c.sent.empty()) {
            EXPECT_TRUE(waitForLink("org.example.Alpha", c.sent));
        }
    }
    EXPECT_FALSE(logged("org.example.Alpha", "https://after-a-file.example/x"));
    EXPECT_FALSE(logged("org.example.Alpha", "https://after-a-file.example/z"));

    // without arguments, the lines of its input are the items
    const std::string piped = "https://piped.example/";
    EXPECT_EQ(run(BRANTLE_SHARE_PROGRAM, {}, "not a link\n" + piped + "\r\nhttps://second.example/\n").status, 0);
    ASSERT_TRUE(waitForLink("org.example.Alpha", piped));
    EXPECT_FALSE(logged("org.example.Alpha", "https://second.example/"));
}

TEST_F(ExtensionsEndToEnd, NativeHostHandsEachMessagesLinkOverFromTheExtension)
{
    startInstance();
    // the host installs its manifest for the user's browser, which starts the program the manifest names
    const std::string origin = "chrome-extension://dapimcdfccdebpoepbgagbbccegbdaep/";
    fs::create_directories(m_root / "config/google-chrome");
    ASSERT_EQ(run(BRANTLE_HOST_PROGRAM, {QStringLiteral("--install-manifests")}).status, 0);
    const auto manifest =
        nlohmann::json::parse(readText(m_root / "config/google-chrome/NativeMessagingHosts/com.gantrix.brantle.json"));
    // the extension Brantle ships is the one allowed
    ASSERT_EQ(manifest.at("allowed_origins"), nlohmann::json::array({origin}));
    const std::string host = manifest.at("path").get<std::string>();

    const std::string first = "https://ext.example/one?x=1#f";
    const std::string second = "HTTPS://ext.example/two";
    std::string input = frame(nlohmann::json{{"url", first}, {"tab", 3}}.dump());
    input += frame(R"({"url":5})");
    input += frame(R"({"url":"file:///etc/passwd"})");
    // longer than allowed: skipped, and the next message is still read
    input += frame(std::string(1024 * 1024 + 1, ' '));
    input += frame(nlohmann::json{{"url", second}}.dump());
    // as the browser starts it: the manifest's path, the extension's origin as argument
    const Run answer = run(host.c_str(), {QString::fromStdString(origin)}, input);
    // the message passed over is said, never dropped without a word
    EXPECT_EQ(answer.status, 1);
    EXPECT_NE(readText(m_root / "out" / "stderr.txt").find("was passed over"), std::string::npos);
    EXPECT_EQ(answer.out, "") << "the host answers nothing";
    // each link starts a browser of its own, so they may be written down in either order
    ASSERT_TRUE(waitForLink("org.example.Gamma", first)) << readText(m_root / "out" / "stderr.txt");
    ASSERT_TRUE(waitForLink("org.example.Gamma", second)) << readText(m_root / "out" / "stderr.txt");
    const std::string gamma = readText(logOf("org.example.Gamma"));
    EXPECT_TRUE(gamma == first + "\n" + second + "\n" || gamma == second + "\n" + first + "\n") << gamma;
    EXPECT_FALSE(fs::exists(logOf("org.example.Beta")));
}

TEST_F(ExtensionsEndToEnd, TheLongestLinkOfReservedCharactersArrivesAndALongerOneIsRefusedAloud)
{
    startInstance();
    const std::string base = "https://long.example/";
    // every "/" is written "%2F" on its way: three times the bytes of the link itself
    const std::string longest = base + std::string(131071 - base.size(), '/');
    const std::string over = longest + "/";
    struct Case {
        const char *name;
        const char *program;
        std::string link;
        std::string browser; ///< where it arrives; empty when it must be refused
    };
    const std::vector<Case> cases{
        {"shared, the longest", BRANTLE_SHARE_PROGRAM, longest, "org.example.Alpha"},
        {"shared, one byte more", BRANTLE_SHARE_PROGRAM, over, ""},
        {"from the browser extension, the longest", BRANTLE_HOST_PROGRAM, longest, "org.example.Gamma"},
        {"from the browser extension, one byte more", BRANTLE_HOST_PROGRAM, over, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string &link = c.link;
        const std::string input =
            c.program == std::string(BRANTLE_HOST_PROGRAM) ? frame(nlohmann::json{{"url", link}}.dump()) : link + "\n";
        const Run answer = run(c.program, {}, input);
        const std::string said = readText(m_root / "out" / "stderr.txt");
        if (c.browser.empty()) {
            EXPECT_EQ(answer.status, 1);
            EXPECT_NE(said.find("too long"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(answer.status, 0) << said;
        ASSERT_TRUE(waitForLink(c.browser, link)) << said;
    }

    // a line longer than any link is skipped, said so, and a link before or after it still goes
    const Run huge = run(BRANTLE_SHARE_PROGRAM, {}, std::string(2 << 20, '/'));
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(readText(m_root / "out" / "stderr.txt").find("was skipped"), std::string::npos);
    const std::string before = "https://before.example/";
    EXPECT_EQ(run(BRANTLE_SHARE_PROGRAM, {}, before + "\n" + std::string(2 << 20, '/')).status, 0);
    EXPECT_TRUE(waitForLink("org.example.Alpha", before));
    const std::string after = "https://after.example/";
    EXPECT_EQ(run(BRANTLE_SHARE_PROGRAM, {}, std::string(2 << 20, '/') + "\n" + after + "\n").status, 0)
        << readText(m_root / "out" / "stderr.txt");
    EXPECT_NE(readText(m_root / "out" / "stderr.txt").find("line 1 of the input (2,097,152 bytes"), std::string::npos);
    EXPECT_TRUE(waitForLink("org.example.Alpha", after));
    EXPECT_FALSE(fs::exists(logOf("org.example.Beta")));
}

TEST_F(ExtensionsEndToEnd, AClaimedSourceFromAnotherProcessIsNotBelieved)
{
    startInstance();
    const auto address = platform::InstanceAddress::forApp("com.gantrix.Brantle",
        {{"GANTRIX_TEST_DESKTOP", "1"}, {"GANTRIX_TEST_BUS_NAME", m_busName}});
    ASSERT_TRUE(address);
    // this test program sends what the extensions send, but it is none of them
    using Result = platform::InstanceClient::Outcome::Result;
    EXPECT_EQ(platform::InstanceClient::forward(*address,
                  {"brantle://open?url=https%3A%2F%2Fclaimed.example%2Fshare&from=share",
                      "brantle://open?url=https%3A%2F%2Fclaimed.example%2Fext&from=extension"})
                  .result,
        Result::handed);
    // each link may start a browser of its own, so either may be written down first
    EXPECT_TRUE(waitForLink("org.example.Beta", "https://claimed.example/share"));
    ASSERT_TRUE(waitForLink("org.example.Beta", "https://claimed.example/ext"));
    EXPECT_FALSE(fs::exists(logOf("org.example.Alpha")));
    EXPECT_FALSE(fs::exists(logOf("org.example.Gamma")));
}

TEST_F(ExtensionsEndToEnd, ShareProgramStartsTheApplicationWhenNoneRuns)
{
    testsupport::writeDesktopEntry(m_root / "data/applications",
        "com.gantrix.Brantle",
        "Brantle",
        BRANTLE_APP_PROGRAM,
        "%U",
        "x-scheme-handler/brantle;");
    ASSERT_FALSE(instanceAnswers());
    const std::string link = "https://cold.example/";
    EXPECT_EQ(run(BRANTLE_SHARE_PROGRAM, {QString::fromStdString(link)}).status, 0)
        << readText(m_root / "out" / "stderr.txt");
    EXPECT_TRUE(instanceAnswers());
    ASSERT_TRUE(waitForLink("org.example.Alpha", link));
}

TEST_F(ExtensionsEndToEnd, ShareProgramSaysSoWhenTheApplicationCannotBeReached)
{
    // no instance runs and no desktop entry can start one
    const Run share = run(BRANTLE_SHARE_PROGRAM, {QStringLiteral("https://lost.example/")});
    EXPECT_EQ(share.status, 1);
    EXPECT_NE(readText(m_root / "out" / "stderr.txt").find("didn't reach Brantle"), std::string::npos);
}

// A start that fails is said in each program's own words, never in those of the library that tried it.
TEST_F(ExtensionsEndToEnd, EachProgramSaysInItsOwnWordsThatTheApplicationDidNotStart)
{
    // an entry whose program cannot be started: the folder it is to start in is not there, which the library says
    // in its own words ("Failed to change to directory ...")
    const fs::path entry = testsupport::writeDesktopEntry(m_root / "data/applications",
        "com.gantrix.Brantle",
        "Brantle",
        BRANTLE_APP_PROGRAM,
        "%U",
        "x-scheme-handler/brantle;");
    std::ofstream(entry, std::ios::app) << "Path=" << (m_root / "no-folder").string() << "\n";
    const std::string said = Words::linkNotReached("Brantle", Words::handOffNotStarted()) + "\n";
    expectEachSays({
        {BRANTLE_SHARE_PROGRAM, {QStringLiteral("https://a.example/")}, {}, "brantle-share: " + said},
        {BRANTLE_HOST_PROGRAM, {}, frame(R"({"url":"https://a.example/"})"), "brantle-native-host: " + said},
    });
    EXPECT_FALSE(instanceAnswers());
}
