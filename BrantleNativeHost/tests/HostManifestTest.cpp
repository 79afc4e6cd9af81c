// Tests of HostManifest: browser folders found, manifests written per family and extension names checked.
#include "BrantleNativeHost/HostManifest.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BuildPaths.h"
#include "GantrixKit/Base64.h"
#include "HostProgram.h"

using namespace brantle;
namespace fs = std::filesystem;

extern char **environ;

namespace
{

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostManifestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart and the counter keeps each test of
        // one process apart; for example, process 4242 gets brantle-host-tests-4242-0 for its
        // first test, then -1 for its second.
        static int counter = 0;
        m_home = fs::temp_directory_path()
            / ("brantle-host-tests-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Removing first means folders left by an earlier run with the same process id cannot make
        // browsers look installed.
        fs::remove_all(m_home);
        fs::create_directories(m_home);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(m_home, ec);
    }

    // Browsers "installed" for the user: their own folders exist.
    void installBrowsers(const std::vector<std::string> &folders)
    {
        for (const auto &folder : folders) {
            // An existing folder is all the finder needs to take a browser as installed; nothing
            // is written inside it.
            fs::create_directories(m_home / folder);
        }
    }

    // The home folder every test builds its browsers under and passes to HostManifest; it is
    // recreated empty for each test.
    fs::path m_home;
};

} // namespace

TEST_F(HostManifestTest, FindsTheFolderOfEachInstalledBrowser)
{
    // ".config/something-else" matches no browser, so it must not show up in the expected list.
    installBrowsers({".config/google-chrome",
        ".config/BraveSoftware/Brave-Browser",
        ".mozilla",
        "snap/chromium/common/chromium",
        ".var/app/org.mozilla.firefox/.mozilla",
        ".config/something-else"});
    // browsers installed that have never run: only their desktop entries tell
    const auto hasEntry = [](std::string_view id) {
        // Chromium and Edge have desktop entries but no folders yet, so their folders come only
        // from the entries; "other.desktop" names no browser and adds nothing.
        return id == "chromium.desktop" || id == "com.microsoft.Edge.desktop" || id == "other.desktop";
    };
    using F = HostManifest::Family;
    // EXPECT_EQ on vectors compares order too: Chromium-family folders come first, then Firefox's.
    // Firefox's .config/mozilla folder is expected although only .mozilla exists.
    const std::vector<HostManifest::Folder> expected{
        {m_home / ".config/google-chrome/NativeMessagingHosts", F::chromium},
        {m_home / ".config/chromium/NativeMessagingHosts", F::chromium},
        {m_home / ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts", F::chromium},
        {m_home / "snap/chromium/common/chromium/NativeMessagingHosts", F::chromium},
        {m_home / ".var/app/com.microsoft.Edge/config/microsoft-edge/NativeMessagingHosts", F::chromium},
        {m_home / ".mozilla/native-messaging-hosts", F::firefox},
        {m_home / ".config/mozilla/native-messaging-hosts", F::firefox},
        {m_home / ".var/app/org.mozilla.firefox/.mozilla/native-messaging-hosts", F::firefox},
    };
    // The second argument is the configuration folder that the .config paths are built from.
    EXPECT_EQ(HostManifest::folders(m_home, m_home / ".config", hasEntry), expected);
    // A home with no browser folders and no desktop entries gives no folder at all.
    EXPECT_TRUE(HostManifest::folders(m_home / "nobody", m_home / "nobody/.config", [](std::string_view) {
        return false;
    }).empty());
    // a native Firefox that has never run gets both folders it may read
    const std::vector<HostManifest::Folder> firefox{
        {m_home / "nobody/.mozilla/native-messaging-hosts", F::firefox},
        {m_home / "nobody/.config/mozilla/native-messaging-hosts", F::firefox},
    };
    // A "firefox-esr.desktop" entry alone is enough for both Firefox folders.
    EXPECT_EQ(HostManifest::folders(m_home / "nobody",
                  m_home / "nobody/.config",
                  [](std::string_view id) {
                      return id == "firefox-esr.desktop";
                  }),
        firefox);
}

TEST_F(HostManifestTest, WritesFirefoxsManifestIntoBothOfItsFoldersWhicheverItKeepsProfilesIn)
{
    // Firefox keeps its profiles in one of the two folders, but which one it reads manifests from depends on its
    // release: a manifest in only one of them leaves the extension without its host
    struct Case {
        std::string_view profiles;
    };
    // One case for each place Firefox may keep its profiles.
    const Case cases[] = {{".mozilla/firefox"}, {".config/mozilla/firefox"}};
    HostManifest::Allowed allowed;
    allowed.firefoxExtensions = {"links@brantle.example"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.profiles));
        // Each case starts from an empty home, so the first case's manifests cannot make the
        // second pass; installBrowsers recreates the home itself.
        fs::remove_all(m_home);
        installBrowsers({std::string(c.profiles)});
        const auto outcome = HostManifest::install(HostManifest::folders(m_home, m_home / ".config"),
            "/opt/b/brantle-native-host",
            allowed);
        EXPECT_TRUE(outcome.failures.empty());
        // Both folders are checked in each case, whichever one held the profiles.
        for (const char *folder : {".mozilla/native-messaging-hosts", ".config/mozilla/native-messaging-hosts"}) {
            SCOPED_TRACE(folder);
            // The file is named after the host, "com.gantrix.brantle", plus ".json".
            const fs::path file = m_home / folder / "com.gantrix.brantle.json";
            ASSERT_TRUE(fs::exists(file));
            EXPECT_EQ(nlohmann::json::parse(readText(file)).at("allowed_extensions"),
                nlohmann::json::array({"links@brantle.example"}));
        }
    }
}

TEST_F(HostManifestTest, WritesEachFamilysManifestWhereItsBrowsersReadIt)
{
    // Chromium and Vivaldi are both of the Chromium family, so the two manifests written are
    // theirs.
    installBrowsers({".config/chromium", ".config/mozilla", ".config/vivaldi"});
    HostManifest::Allowed allowed;
    allowed.chromiumOrigins = {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"};
    const auto outcome =
        HostManifest::install(HostManifest::folders(m_home, m_home / ".config"), "/opt/b/brantle-native-host", allowed);
    // no Firefox extension is named, so Firefox gets no manifest
    ASSERT_EQ(outcome.written.size(), 2U);
    EXPECT_TRUE(outcome.failures.empty());
    // Without a Firefox extension the Firefox folder is not even created.
    EXPECT_FALSE(fs::exists(m_home / ".config/mozilla/native-messaging-hosts"));
    const auto chromium =
        nlohmann::json::parse(readText(m_home / ".config/chromium/NativeMessagingHosts/com.gantrix.brantle.json"));
    EXPECT_EQ(chromium.at("name"), "com.gantrix.brantle");
    EXPECT_EQ(chromium.at("type"), "stdio");
    EXPECT_EQ(chromium.at("path"), "/opt/b/brantle-native-host");
    EXPECT_EQ(chromium.at("allowed_origins"),
        nlohmann::json::array({"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}));
    // A Chromium manifest names origins only, never Firefox extensions.
    EXPECT_FALSE(chromium.contains("allowed_extensions"));

    allowed.firefoxExtensions = {"links@brantle.example"};
    // manifest() returns the text without writing a file, so the Firefox form can be checked with
    // no Firefox installed.
    const auto firefox = nlohmann::json::parse(HostManifest::manifest(HostManifest::Family::firefox, "/h", allowed));
    EXPECT_EQ(firefox.at("allowed_extensions"), nlohmann::json::array({"links@brantle.example"}));
    EXPECT_FALSE(firefox.contains("allowed_origins"));
}

TEST_F(HostManifestTest, AManifestThatCannotBeWrittenSaysWhyInTheUsersWords)
{
    // a file where the browser keeps its manifests folder
    installBrowsers({".config/chromium"});
    // A plain file at the folder's path makes creating the folder fail with EEXIST.
    std::ofstream(m_home / ".config/chromium/NativeMessagingHosts") << "not a folder";
    HostManifest::Allowed allowed;
    allowed.chromiumOrigins = {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"};
    const auto outcome =
        HostManifest::install(HostManifest::folders(m_home, m_home / ".config"), "/opt/b/brantle-native-host", allowed);
    EXPECT_TRUE(outcome.written.empty());
    const std::string folder = (m_home / ".config/chromium/NativeMessagingHosts").string();
    // the system's reason, without the library's own English around it
    EXPECT_EQ(outcome.failures,
        std::vector<std::string>{folder + "/com.gantrix.brantle.json: cannot make the folder " + folder + ": "
            + std::generic_category().message(EEXIST)});
}

TEST(HostManifest, ChecksExtensionNames)
{
    struct Case {
        std::string_view text;
        bool origin;
        bool firefox;
    };
    const Case cases[] = {
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/", true, false},
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnoq/", false, false},
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnop", false, false},
        {"chrome-extension://*/", false, false},
        {"links@brantle.example", false, true},
        {"{6f1d1a6e-0000-4000-8000-000000000001}", false, true},
        {"a b@x", false, false},
        {"a\"b", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(HostManifest::isChromiumOrigin(c.text), c.origin);
        EXPECT_EQ(HostManifest::isFirefoxExtension(c.text), c.firefox);
    }
}

TEST(HostManifest, ShippedExtensionIdsFollowFromItsManifest)
{
    const auto shipped = nlohmann::json::parse(
        readText(fs::path(BRANTLE_SOURCE_DIR) / "Brantle/Resources/BrowserExtension/manifest.json"));
    // a Chromium-family browser names an extension by the SHA-256 of its public key: the first 32 hex digits, each
    // written as a letter from a to p
    const auto key = gantrix::base64Decode(shipped.at("key").get<std::string>());
    ASSERT_TRUE(key.has_value());
    // GLib gives the digest as 64 hex digits; only the first 32 make the id.
    gchar *digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, key->data(), key->size());
    ASSERT_NE(digest, nullptr);
    std::string id;
    for (std::size_t i = 0; i < 32; ++i) {
        const char hex = digest[i];
        // Each hex digit's value is added to 'a': '0' gives 'a', '9' gives 'j', 'a' gives 'k' and
        // 'f' gives 'p'.
        id += static_cast<char>('a' + (hex <= '9' ? hex - '0' : hex - 'a' + 10));
    }
    // The digest was allocated by GLib, so GLib frees it.
    g_free(digest);
    EXPECT_EQ(id, HostManifest::shippedChromiumId);
    EXPECT_EQ(shipped.at("browser_specific_settings").at("gecko").at("id"), HostManifest::shippedFirefoxId);

    const HostManifest::Allowed allowed = HostManifest::shipped();
    ASSERT_EQ(allowed.chromiumOrigins.size(), 1u);
    EXPECT_EQ(allowed.chromiumOrigins.front(), "chrome-extension://" + id + "/");
    EXPECT_TRUE(HostManifest::isChromiumOrigin(allowed.chromiumOrigins.front()));
    ASSERT_EQ(allowed.firefoxExtensions.size(), 1u);
    EXPECT_TRUE(HostManifest::isFirefoxExtension(allowed.firefoxExtensions.front()));

    // others named beside it are added once, after it
    const HostManifest::Allowed more{
        {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/", allowed.chromiumOrigins[0]},
        {"links@brantle.example"}};
    const HostManifest::Allowed both = HostManifest::merged(allowed, more);
    EXPECT_EQ(both.chromiumOrigins,
        (std::vector<std::string>{allowed.chromiumOrigins[0], "chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}));
    EXPECT_EQ(both.firefoxExtensions,
        (std::vector<std::string>{std::string(HostManifest::shippedFirefoxId), "links@brantle.example"}));
}

TEST_F(HostManifestTest, TheHostsOwnCommandInstallsManifestsNamingItself)
{
    installBrowsers({".config/google-chrome", ".mozilla"});
    // what the last run said on its error output
    std::string errors;
    const fs::path errorFile = m_home / "errors";
    // Runs the host program with only the four variables below, output thrown away and the error
    // output kept in a file, and returns its exit status, or -1 when it did not exit normally.
    auto run = [&](std::vector<std::string> args) {
        // the browsers of this machine are not seen: their desktop entries are elsewhere
        std::vector<std::string> env{"HOME=" + m_home.string(),
            "XDG_CONFIG_HOME=" + (m_home / ".config").string(),
            "XDG_DATA_HOME=" + (m_home / ".local/share").string(),
            "XDG_DATA_DIRS=" + (m_home / "system").string()};
        // The argv pointers point into `args`, which the lambda owns and does not change until the
        // spawn is done.
        std::vector<char *> argv{const_cast<char *>(BRANTLE_HOST_PROGRAM)};
        for (auto &a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (auto &e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The "wrote" lines on the output are not checked, so they go to /dev/null.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // O_TRUNC empties the file at every run, so `errors` holds only what the last run said.
        posix_spawn_file_actions_addopen(&actions,
            STDERR_FILENO,
            errorFile.c_str(),
            O_WRONLY | O_CREAT | O_TRUNC,
            0600);
        pid_t pid = 0;
        int status = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
        errors = readText(errorFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // what is refused is named on one line, as a terminal may show it: no title change, colour, C1 control, line of
    // its own or right-to-left override of the caller's reaches it
    struct Refused {
        std::vector<std::string> args;
        std::string said;
    };
    // In the expected text, every control byte, the newline and the right-to-left override appear
    // as backslash escapes, keeping the caller's option on one line.
    const Refused refused[] = {
        {{"--install-manifests", "--unknown"}, "unknown option --unknown\n"},
        {{"--install-manifests", "--un\x1b]0;owned\x07known\xc2\x9b\nbrantle-native-host: forged\xe2\x80\xae"},
            "unknown option --un\\x1b]0;owned\\x07known\\x9b\\x0abrantle-native-host: forged\\u202e\n"},
        // the extensions allowed are the shipped one and the build's: none is named at the command line
        {{"--install-manifests", "--chromium-origin", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/"},
            "unknown option --chromium-origin\n"},
        {{"--install-manifests", "--firefox-extension", "links@brantle.example"},
            "unknown option --firefox-extension\n"},
        {{"--install-manifests", "--keep-existing", "--firefox-extension", "links@brantle.example"},
            "unknown option --firefox-extension\n"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.said);
        // Status 2 is the unknown-option exit, taken before any folder is looked at.
        EXPECT_EQ(run(r.args), 2);
        EXPECT_NE(errors.find("brantle-native-host: " + r.said), std::string::npos) << errors;
        // Not one raw control byte and no forged line beginning may reach the error output.
        for (const std::string_view raw : {"\x1b", "\xc2\x9b", "\xe2\x80\xae", "\nbrantle-native-host: forged"}) {
            EXPECT_EQ(errors.find(raw), std::string::npos) << errors;
        }
    }
    // A refused command writes nothing, not even Chrome's folder.
    EXPECT_FALSE(fs::exists(m_home / ".config/google-chrome/NativeMessagingHosts"));

    // exactly the shipped extension may start the host (this build names no other)
    ASSERT_EQ(run({"--install-manifests"}), 0);
    const auto chrome =
        nlohmann::json::parse(readText(m_home / ".config/google-chrome/NativeMessagingHosts/com.gantrix.brantle.json"));
    EXPECT_EQ(chrome.at("allowed_origins"), nlohmann::json(HostManifest::shipped().chromiumOrigins));
    const auto firefox =
        nlohmann::json::parse(readText(m_home / ".mozilla/native-messaging-hosts/com.gantrix.brantle.json"));
    EXPECT_EQ(firefox.at("allowed_extensions"), nlohmann::json(HostManifest::shipped().firefoxExtensions));

    // The host names itself by its canonical path, so the expected path is canonicalised too; the
    // program path the test was built with may hold links.
    const std::string self = fs::canonical(BRANTLE_HOST_PROGRAM).string();
    for (const char *file : {".config/google-chrome/NativeMessagingHosts/com.gantrix.brantle.json",
             ".mozilla/native-messaging-hosts/com.gantrix.brantle.json"}) {
        SCOPED_TRACE(file);
        const auto manifest = nlohmann::json::parse(readText(m_home / file));
        EXPECT_EQ(manifest.at("path"), self);
    }
}
