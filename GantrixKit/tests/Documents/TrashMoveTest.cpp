// Tests of TrashMove: free names, never replacing, put back, file systems and the Trash's records.
#include "GantrixKit/Documents/TrashMove.h"

#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GantrixKit/FileIO.h"
#include "GantrixKit/tests/KitTemporaryHome.h"

namespace gantrix
{
namespace
{

namespace fs = std::filesystem;
using Failure = TrashMove::Failure;

// Adds a Docs folder and a Bin folder under root, to move items between.
class TrashMoveTest : public testing::KitTemporaryHome
{
protected:
    void SetUp() override
    {
        gantrix::testing::KitTemporaryHome::SetUp();
        docs = root / "Docs";
        bin = root / "Bin";
        fs::create_directories(docs);
        fs::create_directories(bin);
    }

    // Fails if move returns normally; a Failure is compared with the expected one and its name
    // printed on a mismatch. Any other exception type passes through and fails the test.
    static void expectFailure(const std::function<void()> &move, const Failure &expected)
    {
        try {
            move();
            ADD_FAILURE() << "no failure";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure, expected) << failure.name();
        }
    }

    static std::string content(const fs::path &path)
    {
        std::error_code error;
        return readFile(path, error);
    }

    fs::path docs;
    fs::path bin;
};

TEST(TrashMove, FreeNameNumbersBeforeTheExtension)
{
    // The predicate looks only at file names, so the folder "/f" never has to exist.
    const auto taken = [](std::set<std::string> names) {
        return [names = std::move(names)](const fs::path &path) {
            return names.contains(path.filename().string());
        };
    };
    struct Case {
        const char *name;
        std::set<std::string> taken;
        const char *expected;
    };
    // The number goes before the last extension only, so archive.tar.gz gives archive.tar 2.gz. A
    // leading dot or a trailing dot counts as no extension, and the number goes at the end.
    const Case cases[] = {
        {"Report.pdf", {}, "Report.pdf"},
        {"Report.pdf", {"Report.pdf"}, "Report 2.pdf"},
        {"Report.pdf", {"Report.pdf", "Report 2.pdf"}, "Report 3.pdf"},
        {"Notes", {"Notes"}, "Notes 2"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
        {".bashrc", {".bashrc"}, ".bashrc 2"},
        {"name.", {"name."}, "name. 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrashMove::freeName(c.name, "/f", taken(c.taken)), fs::path("/f") / c.expected);
    }
}

// Failures are equal only when they are the same case with the same number; name() gives the
// case's name.
TEST(TrashMove, FailuresAreEqualBySameCaseAndNumber)
{
    EXPECT_EQ(Failure(Failure::Failed{5}), Failure(Failure::Failed{5}));
    EXPECT_NE(Failure(Failure::Failed{5}), Failure(Failure::Failed{6}));
    EXPECT_NE(Failure(Failure::Occupied{}), Failure(Failure::OtherVolume{}));
    EXPECT_EQ(Failure(Failure::NoTrash{}), Failure(Failure::NoTrash{}));
    EXPECT_EQ(Failure(Failure::NoTrash{}).name(), "noTrash");
}

TEST_F(TrashMoveTest, ToFolderNeverReplacesAndPutBackRestores)
{
    writeFileAtomically(docs / "Report.pdf", "mine");
    writeFileAtomically(bin / "Report.pdf", "old");
    writeFileAtomically(bin / "Report 2.pdf", "older");
    // Report.pdf and Report 2.pdf already exist in bin and keep their text, so the move takes
    // Report 3.pdf.
    const fs::path moved = TrashMove::toFolder(docs / "Report.pdf", bin);
    EXPECT_EQ(moved, bin / "Report 3.pdf");
    EXPECT_EQ(content(moved), "mine");
    EXPECT_EQ(content(bin / "Report.pdf"), "old");
    EXPECT_FALSE(TrashMove::lexists(docs / "Report.pdf"));

    fs::create_directories(docs / "Photos" / "inner");
    fs::create_directories(bin / "Photos");
    // The trailing slash still yields the name Photos. That name is taken, so the folder goes to
    // Photos 2 with its contents.
    EXPECT_EQ(TrashMove::toFolder(docs / "Photos/", bin), bin / "Photos 2");
    EXPECT_TRUE(fs::is_directory(bin / "Photos 2" / "inner"));

    // back into a parent folder that has gone meanwhile
    fs::remove_all(docs);
    // putBack first recreates the missing Docs folder, then renames the item back.
    TrashMove::putBack(moved, docs / "Report.pdf");
    EXPECT_EQ(content(docs / "Report.pdf"), "mine");
    EXPECT_FALSE(TrashMove::lexists(moved));
}

TEST_F(TrashMoveTest, PutBackRefusesATakenPlaceEvenADanglingLink)
{
    writeFileAtomically(bin / "Report.pdf", "mine");
    fs::create_symlink(root / "nowhere", docs / "Report.pdf");
    EXPECT_TRUE(TrashMove::lexists(docs / "Report.pdf"));
    // A dangling link still counts as a taken place, so putBack refuses with Occupied and the item
    // stays in bin.
    expectFailure(
        [&] {
            TrashMove::putBack(bin / "Report.pdf", docs / "Report.pdf");
        },
        Failure(Failure::Occupied{}));
    EXPECT_EQ(content(bin / "Report.pdf"), "mine");
    // a missing item is a rename failure with the system's number
    expectFailure(
        [&] {
            TrashMove::putBack(bin / "Gone.pdf", docs / "Gone.pdf");
        },
        Failure(Failure::Failed{ENOENT}));
    // a parent folder that cannot be made is the system's own error
    writeFileAtomically(root / "file", "");
    EXPECT_THROW(TrashMove::putBack(bin / "Report.pdf", root / "file" / "sub" / "Report.pdf"), fs::filesystem_error);
}

TEST_F(TrashMoveTest, OtherFileSystemsAreRefused)
{
    // /dev/shm and /proc sit on file systems of their own on Linux
    const fs::path shm = "/dev/shm";
    struct stat here {
    };
    struct stat there {
    };
    writeFileAtomically(docs / "Report.pdf", "mine");
    // sameVolume is false for /proc, for which these checks expect another device, and false for a
    // missing item.
    EXPECT_FALSE(TrashMove::sameVolume(docs / "Report.pdf", "/proc"));
    EXPECT_TRUE(TrashMove::sameVolume(docs / "Report.pdf", bin));
    EXPECT_FALSE(TrashMove::sameVolume(docs / "Missing.pdf", bin));
    // toFolder checks the volume before moving, so the item stays in place.
    expectFailure(
        [&] {
            (void)TrashMove::toFolder(docs / "Report.pdf", "/proc");
        },
        Failure(Failure::OtherVolume{}));
    EXPECT_EQ(content(docs / "Report.pdf"), "mine");
    if (::stat(shm.c_str(), &there) != 0 || ::stat(root.c_str(), &here) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second writable file system";
    }
    // putBack has no volume check of its own: the rename reports the other file system
    const fs::path elsewhere = shm / ("trash-move-test-" + root.filename().string());
    // The rename fails across file systems and is reported as OtherVolume. The item stays, and
    // nothing is made at elsewhere.
    expectFailure(
        [&] {
            TrashMove::putBack(docs / "Report.pdf", elsewhere);
        },
        Failure(Failure::OtherVolume{}));
    EXPECT_EQ(content(docs / "Report.pdf"), "mine");
    EXPECT_FALSE(TrashMove::lexists(elsewhere));
}

TEST_F(TrashMoveTest, SystemTrashKeepsARecordFileManagersRestoreFrom)
{
    writeFileAtomically(docs / "My Report.pdf", "first");
    // By this point the home Trash exists under root/data/Trash with mode 0700.
    ASSERT_TRUE(TrashMove::hasSystemTrash(docs / "My Report.pdf"));
    const fs::path trash = root / "data" / "Trash";
    struct stat status {
    };
    ASSERT_EQ(::stat(trash.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const fs::path first = TrashMove::toSystemTrash(docs / "My Report.pdf");
    EXPECT_EQ(first, trash / "files" / "My Report.pdf");
    EXPECT_EQ(content(first), "first");
    const std::string record = content(trash / "info" / "My Report.pdf.trashinfo");
    // The path is absolute and its space is written as %20.
    const std::string encoded = "Path=" + (docs.string() + "/My%20Report.pdf") + "\n";
    EXPECT_TRUE(record.starts_with("[Trash Info]\n" + encoded)) << record;
    EXPECT_NE(record.find("\nDeletionDate="), std::string::npos);
    // The 33 bytes are "DeletionDate=" (13), a date and time of the form YYYY-MM-DDThh:mm:ss (19)
    // and the closing newline (1).
    EXPECT_EQ(record.size(), std::string("[Trash Info]\n").size() + encoded.size() + 33);

    // the same name again, and a stray item without a record, take the next free names
    writeFileAtomically(docs / "My Report.pdf", "second");
    // A stray item in files with no record still makes its name taken, so the next move goes to My
    // Report 3.pdf.
    writeFileAtomically(trash / "files" / "My Report 2.pdf", "stray");
    EXPECT_EQ(TrashMove::toSystemTrash(docs / "My Report.pdf"), trash / "files" / "My Report 3.pdf");
    // No record is made for the stray.
    EXPECT_FALSE(TrashMove::lexists(trash / "info" / "My Report 2.pdf.trashinfo"));
    EXPECT_TRUE(TrashMove::lexists(trash / "info" / "My Report 3.pdf.trashinfo"));

    // a folder goes in whole; a missing item leaves no record behind
    fs::create_directories(docs / "Folder" / "inner");
    // A folder is moved whole, and its name is free, so it takes no number.
    EXPECT_EQ(TrashMove::toSystemTrash(docs / "Folder"), trash / "files" / "Folder");
    expectFailure(
        [&] {
            (void)TrashMove::toSystemTrash(docs / "Missing");
        },
        Failure(Failure::Failed{ENOENT}));
    // A move that fails leaves no record in info.
    EXPECT_FALSE(TrashMove::lexists(trash / "info" / "Missing.trashinfo"));
}

TEST_F(TrashMoveTest, NoSystemTrashWhereNoneCanBeMade)
{
    // /proc takes no Trash folder of its own, and the home Trash is on another file system
    EXPECT_FALSE(TrashMove::hasSystemTrash("/proc/version"));
    // With no Trash for /proc's file system, the move fails with NoTrash.
    expectFailure(
        [] {
            (void)TrashMove::toSystemTrash("/proc/version");
        },
        Failure(Failure::NoTrash{}));
    // The home Trash was not created as a side effect of the failed attempt.
    EXPECT_FALSE(TrashMove::lexists(root / "data" / "Trash"));
}

TEST_F(TrashMoveTest, ItemsOnAnotherFileSystemGoToThatVolumesTrash)
{
    const fs::path shm = "/dev/shm";
    struct stat here {
    };
    struct stat there {
    };
    if (::stat(shm.c_str(), &there) != 0 || ::stat(root.c_str(), &here) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second writable file system";
    }
    const fs::path folder = shm / ("trash-move-test-" + root.filename().string());
    fs::create_directories(folder);
    writeFileAtomically(folder / "On Stick.txt", "stick");
    // On the other volume, the Trash is the .Trash-<uid> folder at the top of /dev/shm.
    const fs::path trash = shm / (".Trash-" + std::to_string(::getuid()));
    // Remembered so that cleanup removes the volume's Trash only when this test created it.
    const bool hadTrash = TrashMove::lexists(trash);

    const fs::path moved = TrashMove::toSystemTrash(folder / "On Stick.txt");
    const fs::path info = trash / "info" / (moved.filename().string() + ".trashinfo");
    const std::string record = content(info);
    // Cleanup runs before the checks and ignores errors, so a failed expectation still leaves
    // nothing on /dev/shm.
    std::error_code ignored;
    fs::remove(moved, ignored);
    fs::remove(info, ignored);
    fs::remove(folder, ignored);
    if (!hadTrash) {
        fs::remove(trash / "files", ignored);
        fs::remove(trash / "info", ignored);
        fs::remove(trash, ignored);
    }
    EXPECT_EQ(moved.parent_path(), trash / "files");
    // relative to the volume's top, so that it restores wherever the volume is mounted
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=" + folder.filename().string() + "/On%20Stick.txt\n")) << record;
    // The home Trash stays unmade, because an item on another volume never goes there.
    EXPECT_FALSE(TrashMove::lexists(root / "data" / "Trash"));
}

} // namespace
} // namespace gantrix

namespace gantrix
{
namespace
{

TEST_F(TrashMoveTest, DotDotIsWhatTheFileSystemMeans)
{
    struct Case {
        const char *given;
        const char *trashed;
    };
    // keep/lnk leads to deep/inner/victim: its ".." is deep/inner, never keep
    const Case cases[] = {
        {"keep/lnk/..", "deep/inner"},
        {"keep/lnk/../victim", "deep/inner/victim"},
        {"keep/lnk/./", "deep/inner/victim"},
        {"keep/lnk", "keep/lnk"},
        {"keep/./file.txt", "keep/file.txt"},
    };
    // Each case rebuilds the tree and empties the Trash. The given path's ".." and "." are
    // resolved through the link as the file system resolves them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        const fs::path t = root / "t";
        fs::remove_all(t);
        fs::remove_all(root / "data" / "Trash");
        writeFileAtomically(t / "keep" / "file.txt", "the user's file");
        writeFileAtomically(t / "deep" / "inner" / "victim" / "inside.txt", "inside");
        // A link given as the last part is trashed itself, while "lnk/./" follows it and trashes
        // the folder it points to.
        fs::create_symlink(t / "deep" / "inner" / "victim", t / "keep" / "lnk");

        const fs::path moved = TrashMove::toSystemTrash(t / c.given);
        EXPECT_EQ(moved.filename(), fs::path(c.trashed).filename());
        EXPECT_FALSE(TrashMove::lexists(t / c.trashed));
        // keep must survive every case.
        EXPECT_TRUE(TrashMove::lexists(t / "keep"));
        const std::string record =
            content(root / "data" / "Trash" / "info" / (moved.filename().string() + ".trashinfo"));
        // The record holds the resolved path, not the path as given.
        EXPECT_NE(record.find("Path=" + (t / c.trashed).string() + "\n"), std::string::npos) << record;
    }
}

TEST_F(TrashMoveTest, LongestNamesAreShortenedInTheTrashAndRecordedWhole)
{
    const fs::path trash = root / "data" / "Trash";
    struct Case {
        std::string name;
        std::string trashed;
    };
    const std::string base(251, 'a');
    // a name that ends in a long multi-byte character is cut before it, never through it
    std::string accented = std::string(240, 'b');
    for (int i = 0; i < 5; ++i) {
        accented += "\xc3\xa9";
    }
    accented += ".pdf";
    // The files name is cut to at most 245 bytes, so the record's name, 245 plus the 10 bytes of
    // .trashinfo, stays within 255. For example, 251 a's plus .txt makes 255 bytes, which becomes
    // 241 a's plus .txt; the second copy needs room for " 2", so it keeps only 239 a's.
    const Case cases[] = {
        {base + ".txt", std::string(241, 'a') + ".txt"},
        {base + ".txt", std::string(239, 'a') + " 2.txt"},
        {std::string(255, 'c'), std::string(245, 'c')},
        {std::string(10, 'd') + "." + std::string(244, 'e'), std::string(10, 'd') + "." + std::string(234, 'e')},
        {accented, std::string(240, 'b') + ".pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trashed);
        writeFileAtomically(docs / c.name, "long");
        const fs::path moved = TrashMove::toSystemTrash(docs / c.name);
        EXPECT_EQ(moved, trash / "files" / c.trashed);
        EXPECT_EQ(content(moved), "long");
        const std::string record = content(trash / "info" / (c.trashed + ".trashinfo"));
        EXPECT_NE(record.find("Path=" + docs.string() + "/"), std::string::npos) << record;
        // Only the first 200 bytes are checked, since every name's first 200 bytes are plain
        // letters and so appear in the record as written.
        EXPECT_NE(record.find(c.name.substr(0, 200)), std::string::npos);
    }
}

TEST_F(TrashMoveTest, ARenameRefusedAsInvalidSaysSo)
{
    fs::create_directories(docs / "Folder" / "inner");
    // Renaming a folder into its own subfolder fails with EINVAL, which comes back as
    // Failed{EINVAL}, and the folder stays where it was.
    expectFailure(
        [&] {
            (void)TrashMove::toFolder(docs / "Folder", docs / "Folder" / "inner");
        },
        Failure(Failure::Failed{EINVAL}));
    EXPECT_TRUE(fs::is_directory(docs / "Folder" / "inner"));
}

} // namespace
} // namespace gantrix
