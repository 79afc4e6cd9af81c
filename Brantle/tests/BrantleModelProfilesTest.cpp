// Tests of the model's profile reading: Chromium and Firefox lists, problems, granted folders, hand-added.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixKit/Log.h"

namespace fs = std::filesystem;
using brantle::BrantleSettings;
using brantle::Profile;
using brantle::test::ModelFixture;

namespace
{

// Tests the model's profile reading for a chrome app and a firefox app on a fake home folder:
// reading Local State JSON, profiles.ini and the Profile Groups SQLite databases, recording a
// problem text when no list can be read, asking for a folder through the open panel and keeping
// the grant, and adding profiles by hand. Each Browsers builds a fresh fixture and model. Files
// are written under its home before refreshProfiles, chooseProfileFolder or addProfile is called,
// and the results are read back from the settings' profile lists and from profileProblem().
constexpr const char *chrome = "com.google.Chrome";
constexpr const char *firefox = "org.mozilla.firefox";

// profiles_order lists Profile 1 before Default, the reverse of info_cache, so the expected list
// shows that reading follows profiles_order.
const char *const localState = R"({"profile":{"info_cache":{"Default":{"name":"Person"},"Profile 1":{"name":"Work"}},)"
                               R"("profiles_order":["Profile 1","Default"]}})";

// Pairs each profile's id with its found flag, in list order, so order and found can be compared
// in one check.
std::vector<std::pair<std::string, bool>> idsAndFound(const std::vector<Profile> &profiles)
{
    std::vector<std::pair<std::string, bool>> result;
    for (const Profile &profile : profiles) {
        result.emplace_back(profile.id, profile.found);
    }
    return result;
}

// Creates a database with one Profiles table and inserts the rows in the given order, with ids
// counting from 1. The values go into the SQL text exactly as given. If an ASSERT fails on open,
// it returns only from this helper and the test continues.
void writeGroupDatabase(const fs::path &file, const std::vector<std::pair<std::string, std::string>> &rows)
{
    fs::create_directories(file.parent_path());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql = "CREATE TABLE Profiles (id INTEGER PRIMARY KEY, name TEXT, path TEXT);";
    int id = 1;
    for (const auto &[name, path] : rows) {
        sql += "INSERT INTO Profiles VALUES (" + std::to_string(id++) + ", '" + name + "', '" + path + "');";
    }
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// This problem text is for a list that exists but could not be read or understood; noListText is
// for a browser whose list file is absent.
const std::string refusedText = "The system didn't let Brantle read Google Chrome's profile list. Choose its folder to "
                                "allow it, or add a profile by hand.";
const std::string noListText = "Google Chrome has no profile list yet. Open it once, then click Find Profiles again.";

// a desktop with Chrome and Firefox installed; Brantle is the product's name
struct Browsers {
    // f is declared first, so it is built before model is bound in the constructor.
    ModelFixture f;
    brantle::BrantleModel &model;
    fs::path chromeData = f.home() / ".config/google-chrome";
    fs::path firefoxData = f.home() / ".mozilla/firefox";

    // A reference member must be bound in the initializer list, so setUp registers both apps there
    // and then builds the model.
    Browsers()
        : model(setUp(f))
    {
    }

    static brantle::BrantleModel &setUp(ModelFixture &f)
    {
        f.addApp("google-chrome", "Google Chrome");
        f.addApp("firefox", "Firefox");
        return f.makeModel();
    }

    // Returns nullopt when profileProblem has no entry for the browser id, and its text otherwise.
    std::optional<std::string> problem(const std::string &id) const
    {
        const auto &problems = model.profileProblem();
        const auto found = problems.find(id);
        return found == problems.end() ? std::nullopt : std::optional(found->second);
    }

    // Stores the folder's path text as bytes under the browser id in browsers.folders;
    // grantedFolder() then resolves it, and a path that no longer exists resolves to none.
    void grant(const std::string &id, const fs::path &folder)
    {
        model.editSettings([&](BrantleSettings &s) {
            const std::string path = folder.string();
            s.browsers.folders[id] = gantrix::Bytes(path.begin(), path.end());
        });
    }
};

} // namespace

// The test starts with a hand-added Typed profile, a Default known as Old and a stale problem.
// Reading Local State puts Profile 1 and Default first, in profiles_order order, keeps Default's
// hidden flag, appends Typed with found false, clears the problem and marks the settings as
// waiting to be saved.
TEST(BrantleModelProfiles, ReadsChromiumListAndKeepsHandAddedProfiles)
{
    Browsers b;
    ModelFixture::writeFile(b.chromeData / "Local State", localState);
    b.model.editSettings([](BrantleSettings &s) {
        s.browsers.profiles[chrome] = {Profile{"Default", "Old", true, true}, Profile{"Typed", "Typed", false, false}};
    });
    b.model.setProfileProblem({{chrome, "an old problem"}});

    b.model.profiles().refreshProfiles(chrome);
    const auto &profiles = b.model.settings().browsers.profiles.at(chrome);
    EXPECT_EQ(idsAndFound(profiles),
        (std::vector<std::pair<std::string, bool>>{{"Profile 1", true}, {"Default", true}, {"Typed", false}}));
    EXPECT_TRUE(profiles.at(1).hidden) << "a known profile keeps its hidden flag";
    EXPECT_FALSE(b.problem(chrome).has_value());
    EXPECT_TRUE(b.model.savePending());
}

// profiles.ini names default at abc.default, and the group database lists default at that same
// path and Work at def.work. With the ini read first, the shared profile appears once, giving
// default and then Work; without the ini, the database alone gives the same names.
TEST(BrantleModelProfiles, ReadsFirefoxIniThenItsProfileGroups)
{
    struct Case {
        const char *name;
        bool withIni;
        std::vector<std::string> expectedNames;
    };
    const std::vector<Case> cases{
        {"ini first, a profile listed twice once", true, {"default", "Work"}},
        {"only the group databases", false, {"default", "Work"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Browsers b;
        if (c.withIni) {
            ModelFixture::writeFile(b.firefoxData / "profiles.ini",
                "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
        }
        writeGroupDatabase(b.firefoxData / "Profile Groups/store.sqlite",
            {{"default", (b.firefoxData / "abc.default").string()}, {"Work", (b.firefoxData / "def.work").string()}});

        b.model.profiles().refreshProfiles(firefox);
        std::vector<std::string> names;
        for (const Profile &profile : b.model.settings().browsers.profiles.at(firefox)) {
            names.push_back(profile.name);
        }
        EXPECT_EQ(names, c.expectedNames);
        EXPECT_FALSE(b.problem(firefox).has_value());
    }
}

// Three databases hold one profile each, named after its file. The expected order is the directory
// iterator's own order, so the check holds on any file system only if the reader keeps that order
// and does not sort.
TEST(BrantleModelProfiles, ReadsFirefoxGroupDatabasesInTheOrderTheFolderListsThem)
{
    Browsers b;
    const fs::path groups = b.firefoxData / "Profile Groups";
    for (const std::string store : {"b", "c", "a"}) {
        writeGroupDatabase(groups / (store + ".sqlite"), {{store, (b.firefoxData / store).string()}});
    }
    // the folder's own order, whatever its file system makes it (not by name)
    std::vector<std::string> listed;
    for (const fs::directory_entry &entry : fs::directory_iterator(groups)) {
        listed.push_back(entry.path().stem().string());
    }
    b.model.profiles().refreshProfiles(firefox);
    std::vector<std::string> names;
    for (const Profile &profile : b.model.settings().browsers.profiles.at(firefox)) {
        names.push_back(profile.name);
    }
    EXPECT_EQ(names, listed);
}

// A missing Local State gives noListText, and a file that is not a profile list, or not JSON at
// all, gives refusedText. When a granted folder holds the list, it is read from there with no
// problem. No open panel is shown in any case, and whenever a Local State was present, a log line
// starting "profiles for com.google.Chrome: " is written.
TEST(BrantleModelProfiles, ProblemTextsWhenNoListCanBeRead)
{
    struct Case {
        const char *name;
        std::optional<std::string> localState; ///< the file's text; none when there is no file
        std::optional<std::string> grantedList; ///< a granted folder holding this list
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases{
        {"never started", std::nullopt, std::nullopt, noListText},
        {"not a profile list", "{\"other\":1}", std::nullopt, refusedText},
        {"not JSON", "{{", std::nullopt, refusedText},
        {"the granted folder holds the list", std::nullopt, localState, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Browsers b;
        if (c.localState) {
            ModelFixture::writeFile(b.chromeData / "Local State", *c.localState);
        }
        if (c.grantedList) {
            ModelFixture::writeFile(b.f.home() / "elsewhere/Local State", *c.grantedList);
            b.grant(chrome, b.f.home() / "elsewhere");
        }
        gantrix::Log::clearRecent();
        b.model.profiles().refreshProfiles(chrome);
        EXPECT_EQ(b.problem(chrome), c.problem);
        // The browser's profile list appears in settings exactly when there is no problem.
        EXPECT_EQ(b.model.settings().browsers.profiles.contains(chrome), !c.problem.has_value());
        EXPECT_TRUE(b.f.recorded->openPanels.empty());
        if (c.localState) {
            const auto entries = gantrix::Log::recentEntries(std::string(ModelFixture::selfID));
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto &entry) {
                return entry.message.starts_with("profiles for com.google.Chrome: ");
            }));
        }
    }
}

TEST(BrantleModelProfiles, APipeInPlaceOfAListIsUnreadableAndNeverWaitedOn)
{
    // nothing writes to these pipes: a reading that opened them as files would wait for ever
    Browsers b;
    fs::create_directories(b.chromeData);
    fs::create_directories(b.firefoxData / "Profile Groups");
    // Each list file is a named pipe with no writer: Local State, profiles.ini and a group
    // database.
    for (const fs::path &pipe :
        {b.chromeData / "Local State", b.firefoxData / "profiles.ini", b.firefoxData / "Profile Groups/store.sqlite"}) {
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
    }
    b.model.profiles().refreshProfiles(chrome);
    b.model.profiles().refreshProfiles(firefox);
    // Both browsers end with a problem and no profile list; for chrome it is the refused text.
    EXPECT_EQ(b.problem(chrome), refusedText);
    EXPECT_TRUE(b.problem(firefox).has_value());
    EXPECT_FALSE(b.model.settings().browsers.profiles.contains(chrome));
    EXPECT_FALSE(b.model.settings().browsers.profiles.contains(firefox));
}

// Each case writes a list or database journal of 1 GiB. It is refused without being read and
// reported with the browser's refused text, and no profile list is stored, even when a readable
// group database sits next to an oversized profiles.ini.
TEST(BrantleModelProfiles, AListTooLargeIsRefusedUnreadAsEveryUnreadableList)
{
    // sparse files far past the limit: read, each would take seconds and gigabytes
    const auto oversize = [](const fs::path &file, char first) {
        fs::create_directories(file.parent_path());
        {
            // The stream is a temporary, so its one character is flushed and the file closed
            // before the size is changed.
            std::ofstream(file).put(first);
        }
        // 1ULL << 30 is 1 GiB; resize_file extends the file with zero bytes after the first
        // character.
        fs::resize_file(file, 1ULL << 30);
    };
    struct Case {
        const char *name;
        std::string id;
        std::function<void(Browsers &)> write;
        std::string problem;
    };
    const std::string firefoxRefusedText =
        "The system didn't let Brantle read Firefox's profile list. Choose its folder "
        "to allow it, or add a profile by hand.";
    const Case cases[] = {
        {"Local State",
            chrome,
            [&](Browsers &b) {
                oversize(b.chromeData / "Local State", '{');
            },
            refusedText},
        {"profiles.ini",
            firefox,
            [&](Browsers &b) {
                oversize(b.firefoxData / "profiles.ini", '[');
                writeGroupDatabase(b.firefoxData / "Profile Groups/store.sqlite", {{"Work", "Profiles/work"}});
            },
            firefoxRefusedText},
        {"a group database's journal",
            firefox,
            [&](Browsers &b) {
                writeGroupDatabase(b.firefoxData / "Profile Groups/store.sqlite", {{"Work", "Profiles/work"}});
                // The journal file next to store.sqlite is oversized, while the database itself is
                // small.
                oversize(b.firefoxData / "Profile Groups/store.sqlite-wal", '\0');
            },
            firefoxRefusedText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Browsers b;
        c.write(b);
        b.model.profiles().refreshProfiles(c.id);
        EXPECT_EQ(b.problem(c.id), c.problem);
        EXPECT_FALSE(b.model.settings().browsers.profiles.contains(c.id));
        EXPECT_TRUE(b.f.recorded->openPanels.empty());
    }
}

// A grant to a folder that does not exist resolves to no folder. Reading then uses the usual
// place, which has no list, so the problem is noListText.
TEST(BrantleModelProfiles, AGrantThatNoLongerResolvesCountsAsNone)
{
    Browsers b;
    b.grant(chrome, b.f.home() / "removed");
    EXPECT_FALSE(b.model.profiles().grantedFolder(chrome).has_value());
    b.model.profiles().refreshProfiles(chrome);
    EXPECT_EQ(b.problem(chrome), noListText);
}

TEST(BrantleModelProfiles, RefusedAccessOpensTheFolderChooser)
{
    // Permission bits do not stop the superuser, so the refusal could not be produced when running
    // as root.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "file permissions do not refuse the superuser";
    }
    // the folder refuses a look at the list, or the list itself refuses to be read
    for (const bool wholeFolder : {true, false}) {
        SCOPED_TRACE(wholeFolder ? "folder" : "file");
        Browsers b;
        ModelFixture::writeFile(b.chromeData / "Local State", localState);
        const fs::path locked = wholeFolder ? b.chromeData : b.chromeData / "Local State";
        fs::permissions(locked, fs::perms::none);
        // a reading nobody clicked for (the browsers tab coming on screen) only records the problem
        b.model.profiles().refreshProfiles(chrome, false);
        EXPECT_EQ(b.f.recorded->openPanels.size(), 0U);
        EXPECT_EQ(b.problem(chrome), refusedText);
        b.model.profiles().refreshProfiles(chrome);
        // Permissions are restored before the ASSERT, so a failing check does not leave the
        // fixture's folder locked.
        fs::permissions(locked, fs::perms::owner_all);
        ASSERT_EQ(b.f.recorded->openPanels.size(), 1U);
        // Replying with an empty list is a cancel, so the problem stays the refused text.
        b.f.recorded->panelReplies.front()({});
        EXPECT_EQ(b.problem(chrome), refusedText) << "the chooser was cancelled";
    }
}

// The chooser starts in chrome's data folder and asks for one existing folder. Choosing the home
// folder or the data folder grants .config/google-chrome, where Local State was found. A folder
// with no list gives a text naming the path to choose and grants nothing. Cancelling keeps an
// earlier grant with no problem; with no earlier grant, it leaves the refused text.
TEST(BrantleModelProfiles, ChoosingAFolderGrantsWhereTheListWasFound)
{
    struct Case {
        const char *name;
        bool cancel;
        bool hadGrant;
        fs::path chosen; ///< relative to the home folder
        std::optional<fs::path> grant; ///< relative to the home folder
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases{
        {"the home folder itself", false, false, ".", ".config/google-chrome", std::nullopt},
        {"the browser's own folder", false, false, ".config/google-chrome", ".config/google-chrome", std::nullopt},
        {"a folder without a list",
            false,
            false,
            "Documents",
            std::nullopt,
            "That folder has no profile list. Choose Google Chrome's own folder: Home > .config > google-chrome."},
        {"cancelled without a grant", true, false, {}, std::nullopt, refusedText},
        {"cancelled with a grant", true, true, {}, "Documents", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Browsers b;
        ModelFixture::writeFile(b.chromeData / "Local State", localState);
        fs::create_directories(b.f.home() / "Documents");
        if (c.hadGrant) {
            b.grant(chrome, b.f.home() / "Documents");
        }
        b.model.profiles().chooseProfileFolder(chrome);

        ASSERT_EQ(b.f.recorded->openPanels.size(), 1U);
        // Chosen paths are relative to home, so "." picks the home folder itself.
        b.f.recorded->panelReplies.front()(c.cancel ? std::vector<fs::path>{} : std::vector{b.f.home() / c.chosen});
        const auto &ask = b.f.recorded->openPanels.front();
        EXPECT_TRUE(ask.folders);
        EXPECT_FALSE(ask.multiple);
        EXPECT_FALSE(ask.canCreateFolders);
        EXPECT_EQ(ask.start, b.chromeData);
        EXPECT_EQ(ask.message,
            "Click Choose so Brantle can read Google Chrome's list of profiles. It reads only the profile names.");
        EXPECT_EQ(ask.prompt, "Choose");

        EXPECT_EQ(b.problem(chrome), c.problem);
        if (c.grant) {
            // Both sides go through weakly_canonical, so a path such as home/./.config compares
            // equal to its plain form.
            EXPECT_EQ(fs::weakly_canonical(b.model.profiles().grantedFolder(chrome).value()),
                fs::weakly_canonical(b.f.home() / *c.grant));
        } else {
            EXPECT_FALSE(b.model.profiles().grantedFolder(chrome).has_value());
        }
    }
}

// An id with no known browser behind it changes nothing: no panel, no problem and no pending save.
TEST(BrantleModelProfiles, UnknownBrowsersAreLeftAlone)
{
    Browsers b;
    b.model.profiles().refreshProfiles("org.example.Unknown");
    b.model.profiles().chooseProfileFolder("org.example.Unknown");
    EXPECT_TRUE(b.f.recorded->openPanels.empty());
    EXPECT_TRUE(b.model.profileProblem().empty());
    EXPECT_FALSE(b.model.savePending());
}

// Each case starts with chrome's list holding Profile 2, named Two. The folder is trimmed; a known
// folder is renamed and keeps its flags, and a new one is appended, taking its folder as the name
// when the label is empty. A pasted chrome path gives its last component, while a firefox profile
// keeps its full path as the id. Blank folders, paths that lead out of the browser's folders,
// parent references and NUL characters add nothing; firefox had no list to begin with, so its
// expected list is empty.
TEST(BrantleModelProfiles, AddProfileByHand)
{
    struct Case {
        const char *name;
        std::string browser;
        std::string folder;
        std::string label;
        std::vector<Profile> expected;
    };
    const std::vector<Profile> known{Profile{"Profile 2", "Two", true, true}};
    const std::vector<Case> cases{
        {"a known folder is renamed and keeps its flags",
            chrome,
            " Profile 2 ",
            "Second",
            {{"Profile 2", "Second", true, true}}},
        {"a new folder is appended",
            chrome,
            "Profile 3",
            "",
            {known.front(), {"Profile 3", "Profile 3", false, false}}},
        {"a pasted path gives its folder",
            chrome,
            "/home/u/.config/google-chrome/Profile 4",
            "Four",
            {known.front(), {"Profile 4", "Four", false, false}}},
        {"a Firefox profile by its path",
            firefox,
            "/home/u/.mozilla/firefox/x.work",
            "Work",
            {{"/home/u/.mozilla/firefox/x.work", "Work", false, false}}},
        {"an empty folder adds nothing", chrome, "  ", "Name", known},
        // a profile folder must stay inside the browser's own folders
        {"a folder path for a Chromium browser", chrome, "../Other/Default", "x", known},
        {"a parent folder for Firefox", firefox, "/home/u/../../etc", "x", {}},
        {"a NUL", chrome, std::string("Pro\0file", 8), "x", known},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Browsers b;
        b.model.editSettings([&](BrantleSettings &s) {
            s.browsers.profiles[chrome] = known;
        });
        b.model.profiles().addProfile(c.browser, c.folder, c.label);
        const auto &profiles = b.model.settings().browsers.profiles;
        const auto list = profiles.find(c.browser);
        // A browser with no list at all compares as an empty list.
        EXPECT_EQ(list == profiles.end() ? std::vector<Profile>{} : list->second, c.expected);
    }
}
