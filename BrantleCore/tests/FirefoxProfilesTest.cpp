// Tests of FirefoxProfiles: "profiles.ini" sections, profile-group databases, locks and broken files.
#include "BrantleCore/FirefoxProfiles.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrantleCore/Profiles.h"
#include "BrantleCore/tests/ProfilesTestSupport.h"

namespace brantle
{
namespace
{

namespace fs = std::filesystem;

// FirefoxProfiles builds the browser's profile list in three ways. parse reads the Profile
// sections of a profiles.ini text; groups reads the Profiles table of one profile-group SQLite
// database; read starts from the ini text and adds each listed database's profiles not yet
// present. Relative paths are joined to root and absolute ones kept. ProfileGroups writes real
// databases into a temporary folder, in rollback or WAL mode, and LockHolder locks one from
// another process. Every failure must arrive as a typed ProfileReadError and leave no file in the
// folder open.
const fs::path root = "/home/u/.mozilla/firefox";

using testing::idsAndNames;

TEST(FirefoxProfiles, ReadsARealProfilesIni)
{
    const std::string text = testing::profileFixture("profiles.ini");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/home/u/.mozilla/firefox/Profiles/abcd1234.default-release", "default-release"},
        {"/home/u/.mozilla/firefox/Profiles/x9y8z7w6.work", "work"},
    };
    EXPECT_EQ(idsAndNames(FirefoxProfiles::parse(text, root)), expected);
}

TEST(FirefoxProfiles, ParsesProfilesIniSections)
{
    // expected lists, in their order, the full path and name of each profile kept.
    struct Case {
        const char *name;
        std::string ini;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Sorting, traced from these cases: "Profile-1" comes before "Profile2", so the number is read
    // with its sign. "Profile2" and "Profile02" are both 2 and keep file order, and "Profile+3"
    // counts as 3. A number that overflows or has trailing letters sorts with the unnumbered
    // sections at the end, in file order. Only sections named "Profile" with an optional number
    // count, so "[profile0]" is ignored.
    const Case cases[] = {
        {"sections sorted by number",
            "[Profile1]\nPath=b\n[Profile0]\nPath=a\n",
            {{"/home/u/.mozilla/firefox/a", "a"}, {"/home/u/.mozilla/firefox/b", "b"}}},
        {"section without a number comes last, equal numbers keep file order",
            "[Profile]\nPath=z\n[Profile2]\nPath=x\n[Profile02]\nPath=y\n[Profile-1]\nPath=m\n",
            {{"/home/u/.mozilla/firefox/m", "m"},
                {"/home/u/.mozilla/firefox/x", "x"},
                {"/home/u/.mozilla/firefox/y", "y"},
                {"/home/u/.mozilla/firefox/z", "z"}}},
        {"malformed or huge numbers sort last",
            "[Profile99999999999999999999]\nPath=big\n[Profile1a]\nPath=odd\n[Profile+3]\nPath=plus\n",
            {{"/home/u/.mozilla/firefox/plus", "plus"},
                {"/home/u/.mozilla/firefox/big", "big"},
                {"/home/u/.mozilla/firefox/odd", "odd"}}},
        {"other sections and key lines before any section ignored",
            "Path=stray\n[General]\nPath=general\n[Install1]\nPath=install\n[profile0]\nPath=lower\n",
            {}},
        {"absolute and relative paths",
            "[Profile0]\nIsRelative=0\nPath=/Volumes/Data/ff\n[Profile1]\nIsRelative=1\nPath=Profiles/abc.default\n"
            "[Profile2]\nIsRelative=yes\nPath=rel/\n",
            {{"/Volumes/Data/ff", "ff"},
                {"/home/u/.mozilla/firefox/Profiles/abc.default", "abc.default"},
                {"/home/u/.mozilla/firefox/rel", "rel"}}},
        {"name kept even when empty; later keys replace earlier",
            "[Profile0]\nName=\nPath=a\n[Profile1]\nName=First\nName=Second\nPath=b\n",
            {{"/home/u/.mozilla/firefox/a", ""}, {"/home/u/.mozilla/firefox/b", "Second"}}},
        {"sections without a usable path skipped",
            "[Profile0]\nName=NoPath\n[Profile1]\nPath=\n[Profile2]\nPath=c\n",
            {{"/home/u/.mozilla/firefox/c", "c"}}},
        {"keys are not trimmed around =; lines are",
            "[Profile0]\nPath = spaced\n  Name=Trim\t\nPath=p\n",
            {{"/home/u/.mozilla/firefox/p", "Trim"}}},
        {"brackets stripped from both ends", "[[Profile0]]\nPath=a\n", {{"/home/u/.mozilla/firefox/a", "a"}}},
        {"every kind of line break",
            "[Profile0]\r\nPath=a\r[Profile1]\x0bPath=b\x0c[Profile2]\xC2\x85Path=c\xE2\x80\xA8"
            "[Profile3]\xE2\x80\xA9Path=d",
            {{"/home/u/.mozilla/firefox/a", "a"},
                {"/home/u/.mozilla/firefox/b", "b"},
                {"/home/u/.mozilla/firefox/c", "c"},
                {"/home/u/.mozilla/firefox/d", "d"}}},
        {"value holding =", "[Profile0]\nPath=a=b\nName=x=y\n", {{"/home/u/.mozilla/firefox/a=b", "x=y"}}},
        {"text that is no UTF-8", "[Profile0]\nPath=\xFF\xFE\n", {}},
        {"empty text", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Other rules from the cases: without a Name, the name is the path's last component with a
        // trailing slash dropped, and an empty Name stays empty. A repeated key keeps its last
        // value, and a section whose Path is missing or empty is dropped. "Path = spaced" sets
        // nothing, as the key keeps its space, and values may hold "=". Each listed line break
        // splits lines, and text that is not UTF-8 gives no profiles.
        EXPECT_EQ(idsAndNames(FirefoxProfiles::parse(c.ini, root)), c.expected);
    }
}

/// A child process that holds an exclusive lock on a database until it is destroyed.
class LockHolder
{
public:
    // Forks a child that opens the database, takes an exclusive lock through an exclusive
    // transaction, sends 'y' or 'n' back, then blocks reading until the destructor writes. The
    // constructor waits for that byte, so the lock is held before the test reads, and the child
    // holds it until it exits.
    explicit LockHolder(const fs::path &file)
    {
        EXPECT_EQ(pipe(m_toChild), 0);
        EXPECT_EQ(pipe(m_toParent), 0);
        m_child = fork();
        if (m_child == 0) {
            sqlite3 *db = nullptr;
            char ready = 'n';
            if (sqlite3_open(file.c_str(), &db) == SQLITE_OK
                && sqlite3_exec(db,
                       "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM Profiles",
                       nullptr,
                       nullptr,
                       nullptr)
                    == SQLITE_OK) {
                ready = 'y';
            }
            char done = 0;
            [[maybe_unused]] const auto sent = ::write(m_toParent[1], &ready, 1);
            [[maybe_unused]] const auto received = ::read(m_toChild[0], &done, 1);
            _exit(0);
        }
        char ready = 0;
        // A child that could not open or lock the database sends 'n', failing here.
        EXPECT_EQ(::read(m_toParent[0], &ready, 1), 1);
        EXPECT_EQ(ready, 'y');
    }

    // Writing wakes the child, which exits and so releases its lock; waitpid reaps it before all
    // four pipe ends are closed.
    ~LockHolder()
    {
        const char done = 'x';
        [[maybe_unused]] const auto sent = ::write(m_toChild[1], &done, 1);
        int status = 0;
        waitpid(m_child, &status, 0);
        for (const int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]}) {
            close(fd);
        }
    }

    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

private:
    // Each pair is [read end, write end] as pipe fills it; both processes keep all four ends open.
    int m_toChild[2] = {-1, -1};
    int m_toParent[2] = {-1, -1};
    pid_t m_child = -1;
};

struct Row {
    const char *name;
    const char *path;
};

/// A temporary folder holding profile-group databases written with SQLite itself.
class ProfileGroups : public ::testing::Test
{
protected:
    // mkdtemp replaces the X's in place, so pattern then names the new folder; ASSERT ends the
    // test if creation fails.
    void SetUp() override
    {
        char pattern[] = "/tmp/brantle-groups-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }

    // Removing the folder also removes any -wal and -shm files SQLite left beside a database.
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path path(const char *name) const { return m_folder / name; }

    using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

    /// Opens (creating) a database for writing.
    Connection open(const fs::path &file) const
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        return {db, &sqlite3_close};
    }

    static void exec(sqlite3 *db, const std::string &sql)
    {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

    /// A database shaped like the browser's: a Profiles table with a numeric id, a unique path and a name.
    Connection write(const fs::path &file, const std::vector<Row> &rows, bool wal) const
    {
        auto db = open(file);
        if (wal) {
            // closing leaves the rows in the WAL file, as a browser that is still running or was killed does
            exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
            EXPECT_EQ(sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        }
        exec(db.get(),
            "CREATE TABLE Profiles (id INTEGER NOT NULL, path TEXT UNIQUE, name TEXT, avatar TEXT NOT NULL "
            "DEFAULT 'book', PRIMARY KEY(id)); CREATE TABLE SharedPrefs (id INTEGER NOT NULL, name TEXT, value "
            "BLOB, isBoolean INTEGER, PRIMARY KEY(id))");
        // Ids start at 10 and fall by one per row, so the first row gets the highest id: in
        // ReadsRowsInIdOrder "Work" gets 10 and "Home" 6, yet "Home" is expected first.
        int id = 10;
        for (const auto &row : rows) {
            sqlite3_stmt *insert = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db.get(),
                          "INSERT INTO Profiles (id, path, name) VALUES (?, ?, ?)",
                          -1,
                          &insert,
                          nullptr),
                SQLITE_OK);
            // inserted with falling ids: the query's order, not the insertion order, must show
            sqlite3_bind_int(insert, 1, id--);
            row.path ? sqlite3_bind_text(insert, 2, row.path, -1, SQLITE_TRANSIENT) : sqlite3_bind_null(insert, 2);
            row.name ? sqlite3_bind_text(insert, 3, row.name, -1, SQLITE_TRANSIENT) : sqlite3_bind_null(insert, 3);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
        }
        // Returning the connection lets a caller keep the database open while it is read, as the
        // group tests do. A caller that drops it closes it at once, and with WAL the rows stay in
        // the -wal file.
        return db;
    }

    /// How many of this process's open files lie in the folder.
    std::size_t openFilesInFolder() const
    {
        std::size_t count = 0;
        // Counts entries of /proc/self/fd whose link target starts with the folder's path; links
        // that cannot be read are skipped through the error code.
        for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const fs::path target = fs::read_symlink(entry.path(), error);
            if (!error && target.string().starts_with(m_folder.string())) {
                ++count;
            }
        }
        return count;
    }

    fs::path m_folder;
};

TEST_F(ProfileGroups, ReadsRowsInIdOrder)
{
    // Rows lacking a name or a path are left out of the expected list, and the rest come in
    // ascending id order, the reverse of insertion.
    const std::vector<Row> rows{
        {"Work", "Profiles/work.abc"},
        {nullptr, "Profiles/noname"},
        {"No path", nullptr},
        {"Elsewhere", "/srv/ff/other"},
        {"Home", "Profiles/home.def"},
    };
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL journal" : "rollback journal");
        const fs::path file = path(wal ? "wal.sqlite" : "plain.sqlite");
        write(file, rows, wal);
        if (wal) {
            // The rows still sit in the -wal file, so groups must see them through SQLite rather
            // than from the main file alone.
            EXPECT_GT(fs::file_size(file.string() + "-wal"), 0U);
        }
        const std::vector<std::pair<std::string, std::string>> expected{
            {"/home/u/.mozilla/firefox/Profiles/home.def", "Home"},
            {"/srv/ff/other", "Elsewhere"},
            {"/home/u/.mozilla/firefox/Profiles/work.abc", "Work"},
        };
        const std::size_t openBefore = openFilesInFolder();
        EXPECT_EQ(idsAndNames(FirefoxProfiles::groups(file, root)), expected);
        EXPECT_EQ(openFilesInFolder(), openBefore);
    }
}

TEST_F(ProfileGroups, FailuresAreTypedAndLeaveNothingOpen)
{
    {
        auto db = open(path("other.sqlite"));
        exec(db.get(), "CREATE TABLE Elsewhere (x)");
    }
    {
        auto db = open(path("columns.sqlite"));
        exec(db.get(), "CREATE TABLE Profiles (id INTEGER, label TEXT)");
    }
    std::ofstream(path("text.sqlite")) << "this is not a database, just enough bytes to look like a header......";
    write(path("locked.sqlite"), {{"A", "a"}}, false);
    // another process holds the lock, as a running browser would
    const LockHolder holder(path("locked.sqlite"));

    struct Case {
        const char *file;
        ProfileError error;
    };
    // A missing file, even in a missing folder, is unreadable. A file that exists but lacks a
    // Profiles table with the expected columns, is not a database, or is locked by another process
    // reads as notAList.
    const Case cases[] = {
        {"missing.sqlite", ProfileError::unreadable},
        {"no-folder/missing.sqlite", ProfileError::unreadable},
        {"other.sqlite", ProfileError::notAList},
        {"columns.sqlite", ProfileError::notAList},
        {"text.sqlite", ProfileError::notAList},
        {"locked.sqlite", ProfileError::notAList},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t openBefore = openFilesInFolder();
        try {
            (void)FirefoxProfiles::groups(path(c.file), root);
            ADD_FAILURE() << "no error";
        } catch (const ProfileReadError &error) {
            EXPECT_EQ(error.error(), c.error);
        }
        EXPECT_EQ(openFilesInFolder(), openBefore);
        // a read-only open never creates a missing database
        if (c.error == ProfileError::unreadable) {
            EXPECT_FALSE(fs::exists(path(c.file)));
        }
    }
}

TEST_F(ProfileGroups, ReadAddsEachGroupsNewProfilesAndSkipsBrokenDatabases)
{
    // Traced: the ini lists Profiles/main, which abc.sqlite renames to "main again" while adding
    // Second. missing.sqlite and broken.sqlite are skipped without failing the read. def.sqlite
    // adds Third, but its row for Profiles/second is dropped as that path is already listed, so
    // the first database's name stays. The ini's profile stays first although its row has the
    // higher id.
    const std::string ini = "[Profile0]\nName=main\nIsRelative=1\nPath=Profiles/main\nStoreID=abc\n";
    const auto first =
        write(path("abc.sqlite"), {{"main again", "Profiles/main"}, {"Second", "Profiles/second"}}, true);
    std::ofstream(path("broken.sqlite")) << "garbage garbage garbage garbage garbage garbage garbage garbage garbage";
    const auto last = write(path("def.sqlite"), {{"Third", "/abs/third"}, {"Second twin", "Profiles/second"}}, false);

    const std::vector<fs::path> databases{path("abc.sqlite"),
        path("missing.sqlite"),
        path("broken.sqlite"),
        path("def.sqlite")};
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/home/u/.mozilla/firefox/Profiles/main", "main again"},
        {"/home/u/.mozilla/firefox/Profiles/second", "Second"},
        {"/abs/third", "Third"},
    };
    EXPECT_EQ(idsAndNames(FirefoxProfiles::read(ini, databases, root)), expected);
}

TEST_F(ProfileGroups, AGroupsProfilesShowTheNamesTheUserChose)
{
    // The group was made from "default-esr"; the user then switched to a second profile and named it "Work".
    // profiles.ini names the group's current profile with the first profile's old name, the database as chosen.
    const std::string ini = "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
                            "[Profile0]\nName=default-esr\nIsRelative=1\nPath=Profiles/x7.work\nDefault=1\n"
                            "StoreID=5f1c\n\n[Install4F96D1932A9F858E]\nDefault=Profiles/x7.work\nLocked=1\n";
    const auto group = write(path("5f1c.sqlite"),
        {{"Personal", "Profiles/a1.default-esr"}, {"Work", "Profiles/x7.work"}, {"Renamed twice", "/elsewhere/x"}},
        true);
    // A profile already in the ini takes its database name and keeps the first place. The
    // database's other profiles follow by ascending id, so "/elsewhere/x" with id 8 precedes
    // "Personal" with id 10.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/home/u/.mozilla/firefox/Profiles/x7.work", "Work"},
        {"/elsewhere/x", "Renamed twice"},
        {"/home/u/.mozilla/firefox/Profiles/a1.default-esr", "Personal"},
    };
    EXPECT_EQ(idsAndNames(FirefoxProfiles::read(ini, {path("5f1c.sqlite")}, root)), expected);
    // without the database, profiles.ini's name is all there is
    EXPECT_EQ(idsAndNames(FirefoxProfiles::read(ini, {}, root)),
        (std::vector<std::pair<std::string, std::string>>{
            {"/home/u/.mozilla/firefox/Profiles/x7.work", "default-esr"}}));
}

} // namespace
} // namespace brantle
