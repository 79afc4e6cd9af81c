// The real program on a throw-away desktop: an instance started as a child process, second processes that hand it
// links or ask it actions over the session bus, and fake browsers that write down what they were given.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/Json.h"
#include "testsupport/DesktopEntries.h"

using namespace brantle;
using brantle::test::ModelFixture;
using brantle::test::waitUntil;
namespace fs = std::filesystem;

namespace
{

constexpr int clientDeadlineMs = 20000;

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

// One desktop and one instance of the program for one test; the instance ends with the test.
class CliEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // the program is built beside this test program
        const char *build = std::getenv("BRANTLE_BUILD_DIR");
        m_program = build != nullptr ? fs::path(build) / "Brantle/brantle"
                                     : fs::path(QCoreApplication::applicationDirPath().toStdString()) / "brantle";
        if (!fs::exists(m_program)) {
            GTEST_SKIP() << "the program is not built at " << m_program;
        }
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
        static int counter = 0;
        m_busName = "org.gantrix.Test.Cli" + std::to_string(::getpid()) + "N" + std::to_string(counter++);
        m_root = m_fixture.home();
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
            m_environment.insert(name, QString::fromStdString(folder.string()));
        }
        m_environment.insert("GANTRIX_TEST_DESKTOP", "1");
        m_environment.insert("GANTRIX_TEST_BUS_NAME", QString::fromStdString(m_busName));
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_environment.remove("XDG_CURRENT_DESKTOP");

        addBrowser("org.example.Alpha", "Alpha Browser");
        addBrowser("org.example.Beta", "Beta Browser");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_root / "data/applications"));

        // alpha.example and links the share extension sends go to Alpha; everything else to Beta
        m_settings.rules.clear();
        Rule site;
        site.hosts = {HostPattern("alpha.example", true)};
        site.destination.value = Destination::Open{Target{"org.example.Alpha", std::nullopt, false, false}};
        Rule shared;
        shared.sources = {Source{Source::Share{}}};
        shared.destination.value = Destination::Open{Target{"org.example.Alpha", std::nullopt, false, false}};
        m_settings.rules = {site, shared};
        Fallback web;
        web.showPicker = false;
        web.app = Target{"org.example.Beta", std::nullopt, false, false};
        m_settings.fallbacks["web"] = web;
        m_settings.onboarded = true;
        writeText(settingsFile(), gantrix::Json::writeStoreJson(m_settings.toJson()));
    }

    void TearDown() override
    {
        if (m_instance.state() != QProcess::NotRunning) {
            m_instance.terminate();
            if (!m_instance.waitForFinished(clientDeadlineMs)) {
                m_instance.kill();
                m_instance.waitForFinished(clientDeadlineMs);
            }
        }
    }

    // A desktop entry whose program writes each link it is given as one line of "<id>.log".
    void addBrowser(const std::string &id, const std::string &name)
    {
        const fs::path script = m_root / "bin" / (id + ".sh");
        writeText(script,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + logOf(id).string() + "'; done\n");
        fs::permissions(script, fs::perms::owner_all);
        testsupport::writeDesktopEntry(m_root / "data/applications",
            id,
            name,
            script,
            "%U",
            "x-scheme-handler/http;x-scheme-handler/https;");
    }

    fs::path logOf(const std::string &id) const { return m_root / "out" / (id + ".log"); }
    fs::path settingsFile() const { return m_root / "config/com.gantrix.Brantle/settings.json"; }
    fs::path widgetFile() const { return m_root / "data/GNTX.com.gantrix.quib/brantle-widget.json"; }

    bool instanceAnswers() const
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return bus != nullptr && bus->isServiceRegistered(QString::fromStdString(m_busName)).value();
    }

    void startInstance(const QStringList &links = {})
    {
        m_instance.setProcessEnvironment(m_environment);
        m_instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_instance.start(QString::fromStdString(m_program.string()), links);
        ASSERT_TRUE(m_instance.waitForStarted(clientDeadlineMs));
        ASSERT_TRUE(waitUntil(
            [this] {
                return instanceAnswers();
            },
            std::chrono::milliseconds(clientDeadlineMs)));
    }

    struct Run {
        int status = -1;
        std::string out;
        std::string err;
    };

    // Runs the program as a second process and waits for it to end.
    Run run(const QStringList &arguments)
    {
        QProcess client;
        client.setProcessEnvironment(m_environment);
        client.start(QString::fromStdString(m_program.string()), arguments);
        client.waitForFinished(clientDeadlineMs);
        Run result;
        result.status = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        result.out = client.readAllStandardOutput().toStdString();
        result.err = client.readAllStandardError().toStdString();
        return result;
    }

    bool logged(const std::string &id, const std::string &link) const
    {
        const std::string text = readText(logOf(id));
        return text.find(link + "\n") != std::string::npos;
    }

    std::string where(const std::string &link)
    {
        const Run answer = run({"where", QString::fromStdString(link)});
        EXPECT_EQ(answer.status, 0) << answer.err;
        return answer.out;
    }

    ModelFixture m_fixture;
    fs::path m_program;
    fs::path m_root;
    std::string m_busName;
    QProcessEnvironment m_environment;
    QProcess m_instance;
    BrantleSettings m_settings;
};

Words::Names browserNames()
{
    Words::Names names;
    names.app = [](const std::string &id) {
        return id == "org.example.Alpha" ? std::string("Alpha Browser") : std::string("Beta Browser");
    };
    return names;
}

} // namespace

TEST_F(CliEndToEnd, SecondProcessHandsLinksToTheInstance)
{
    startInstance();
    const Run handed = run({"https://alpha.example/a", "https://other.example/b"});
    EXPECT_EQ(handed.status, 0) << handed.err;
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Alpha", "https://alpha.example/a")
                && logged("org.example.Beta", "https://other.example/b");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_FALSE(logged("org.example.Beta", "https://alpha.example/a"));
}

TEST_F(CliEndToEnd, FirstProcessRoutesItsOwnLinks)
{
    startInstance({"https://alpha.example/first"});
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Alpha", "https://alpha.example/first");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

TEST_F(CliEndToEnd, AnActionStartsTheApplicationWhenNoneRuns)
{
    ASSERT_FALSE(instanceAnswers());
    const Run answer = run({"where", "https://alpha.example/"});
    EXPECT_EQ(answer.status, 0) << answer.err;
    EXPECT_FALSE(answer.out.empty());
    // the application it started runs on; it ends here
    ASSERT_TRUE(instanceAnswers());
    const QDBusReply<uint> pid =
        QDBusConnection::sessionBus().interface()->servicePid(QString::fromStdString(m_busName));
    ASSERT_TRUE(pid.isValid());
    ASSERT_EQ(::kill(static_cast<pid_t>(pid.value()), SIGTERM), 0);
    EXPECT_TRUE(waitUntil(
        [this] {
            return !instanceAnswers();
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

TEST_F(CliEndToEnd, WhereTellsTheRuleThatDecides)
{
    startInstance();
    const Destination alpha = m_settings.rules[0].destination;
    const std::string byRule =
        Words::why(Why{Why::Rule{m_settings.rules[0].id}}, alpha, m_settings.rules, browserNames()) + "\n";
    const Destination beta{Destination::Open{Target{"org.example.Beta", std::nullopt, false, false}}};
    const std::string byFallback = Words::why(Why{Why::Fallback{}}, beta, m_settings.rules, browserNames()) + "\n";
    EXPECT_EQ(where("https://www.alpha.example/page"), byRule);
    EXPECT_EQ(where("https://other.example/"), byFallback);
    // nothing was opened
    EXPECT_FALSE(fs::exists(logOf("org.example.Alpha")));
    EXPECT_FALSE(fs::exists(logOf("org.example.Beta")));

    const Run refused = run({"open", "tel:123"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "That isn't a web or email link.\n");
}

TEST_F(CliEndToEnd, PauseLinksNeedTheKeyOfThisLaunch)
{
    startInstance();
    ASSERT_TRUE(waitUntil(
        [this] {
            return !readText(widgetFile()).empty();
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    const std::string key = nlohmann::json::parse(readText(widgetFile())).at("key");
    const std::string unpaused = where("https://other.example/");
    const std::string before = readText(settingsFile());

    for (const std::string &link : {std::string("brantle://pause"),
             std::string("brantle://pause?key=6F1D1A6E-0000-4000-8000-000000000001"),
             "brantle://pause?key=" + key + "0"}) {
        SCOPED_TRACE(link);
        // the instance has acted on the link when the second process ends
        EXPECT_EQ(run({QString::fromStdString(link)}).status, 0);
        EXPECT_EQ(where("https://other.example/"), unpaused);
    }
    EXPECT_EQ(readText(settingsFile()), before);

    EXPECT_EQ(run({QString::fromStdString("brantle://pause?key=" + key)}).status, 0);
    EXPECT_NE(where("https://other.example/"), unpaused);
    EXPECT_TRUE(waitUntil(
        [this] {
            const std::string text = readText(settingsFile());
            return !text.empty() && nlohmann::json::parse(text).at("paused") == true;
        },
        std::chrono::milliseconds(clientDeadlineMs)));
}

TEST_F(CliEndToEnd, AClaimedSourceIsBelievedOnlyFromTheExtensions)
{
    startInstance();
    // this test is no extension: its claim to be the share extension is not believed
    EXPECT_EQ(run({"brantle://open?url=https%3A%2F%2Fshared.example%2F&from=share"}).status, 0);
    EXPECT_TRUE(waitUntil(
        [this] {
            return logged("org.example.Beta", "https://shared.example/");
        },
        std::chrono::milliseconds(clientDeadlineMs)));
    EXPECT_FALSE(logged("org.example.Alpha", "https://shared.example/"));
}

TEST_F(CliEndToEnd, BadInputLeavesTheInstanceAnswering)
{
    startInstance();
    const std::string unpaused = where("https://other.example/");
    const QStringList bad{"brantle://open?url=%ZZ&from=share",
        "brantle://",
        "brantle://pause?key=",
        "brantle-beta://open?url=https%3A%2F%2Fa.example",
        "::::",
        // the kernel takes arguments of up to 128 KiB each
        QString::fromStdString("https://other.example/" + std::string(120 * 1024, 'x'))};
    for (const QString &argument : bad) {
        SCOPED_TRACE(argument.left(60).toStdString());
        EXPECT_EQ(run({argument}).status, 0);
    }
    EXPECT_EQ(where("https://other.example/"), unpaused);
    EXPECT_FALSE(logged("org.example.Alpha", "https://a.example"));
}

TEST_F(CliEndToEnd, TerminationWritesTheWaitingSave)
{
    startInstance();
    EXPECT_EQ(run({"pause"}).status, 0);
    // at once, well within the save's quiet time
    ASSERT_EQ(::kill(static_cast<pid_t>(m_instance.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_instance.waitForFinished(clientDeadlineMs));
    EXPECT_EQ(m_instance.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_instance.exitCode(), 0);
    const std::string text = readText(settingsFile());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(nlohmann::json::parse(text).at("paused"), true);
}

TEST_F(CliEndToEnd, ListsTheBrowsersAndAddsRules)
{
    startInstance();
    const Run browsers = run({"browsers"});
    EXPECT_EQ(browsers.status, 0) << browsers.err;
    EXPECT_EQ(browsers.out, "org.example.Alpha\tAlpha Browser\norg.example.Beta\tBeta Browser\n");

    const Run missing = run({"new-rule", "--site", "x.example", "--browser", "org.example.Nope"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "That browser isn't on this computer.\n");
    const Run added = run({"new-rule", "--site", "beta.example", "--browser", "org.example.Beta"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_FALSE(added.out.empty());
    EXPECT_EQ(run({"resume"}).status, 0);
    const Run usage = run({"new-rule", "--site", "beta.example"});
    EXPECT_EQ(usage.status, 2);
}
