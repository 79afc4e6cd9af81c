#include "GantrixKit/FileIO.h"

#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GantrixKit/tests/KitTemporaryHome.h"
#include "GantrixKit/tests/StoreTestFiles.h"

namespace fs = std::filesystem;

using namespace gantrix::testing;
using FileIO = KitTemporaryHome;

TEST_F(FileIO, WriteCreatesFoldersAndReplacesWholeFile)
{
    const fs::path file = root / "a" / "b" / "c.json";
    gantrix::writeFileAtomically(file, "first, longer content");
    EXPECT_EQ(readText(file), "first, longer content");

    gantrix::writeFileAtomically(file, "second");
    EXPECT_EQ(readText(file), "second");
    EXPECT_EQ(fileNames(file.parent_path()), std::set<std::string>{"c.json"});

    gantrix::writeFileAtomically(file, "");
    EXPECT_EQ(readText(file), "");
}

TEST_F(FileIO, FailedWriteLeavesNoTraces)
{
    // a folder in place of the file: the final rename fails, whoever runs the test
    const fs::path blocked = root / "blocked.json";
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(gantrix::writeFileAtomically(blocked, "new"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(fileNames(root), std::set<std::string>{"blocked.json"});

    // a file where a folder of the chain should be
    writeText(root / "plain", "keep");
    EXPECT_THROW(gantrix::writeFileAtomically(root / "plain" / "x.json", "new"), fs::filesystem_error);
    EXPECT_EQ(readText(root / "plain"), "keep");
}

TEST_F(FileIO, MoveNeverReplaces)
{
    writeText(root / "from", "moved");
    gantrix::moveWithoutReplacing(root / "from", root / "to");
    EXPECT_FALSE(fs::exists(root / "from"));
    EXPECT_EQ(readText(root / "to"), "moved");

    writeText(root / "other", "other");
    std::error_code error;
    gantrix::moveWithoutReplacing(root / "other", root / "to", error);
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(readText(root / "other"), "other");
    EXPECT_EQ(readText(root / "to"), "moved");
    EXPECT_THROW(gantrix::moveWithoutReplacing(root / "other", root / "to"), fs::filesystem_error);

    gantrix::moveWithoutReplacing(root / "absent", root / "elsewhere", error);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileIO, ReadTellsMissingFromUnreadable)
{
    writeText(root / "file", "text");
    std::string large(200000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>('a' + i % 26);
    }
    writeText(root / "large", large);
    writeText(root / "empty", "");
    fs::create_directory(root / "folder");
    writeText(root / "locked", "secret");
    fs::permissions(root / "locked", fs::perms::none);
    const bool permissionsBite = ::geteuid() != 0;

    struct Case {
        fs::path path;
        std::string content;
        bool failed;
        bool missing;
    };
    const Case cases[] = {
        {root / "file", "text", false, false},
        {root / "large", large, false, false},
        {root / "empty", "", false, false},
        {root / "absent", "", true, true},
        {root / "file" / "below", "", true, true},
        {root / "folder", "", true, false},
        {root / "locked", permissionsBite ? "" : "secret", permissionsBite, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.string());
        std::error_code error;
        EXPECT_EQ(gantrix::readFile(c.path, error), c.content);
        EXPECT_EQ(static_cast<bool>(error), c.failed);
        EXPECT_EQ(gantrix::isMissingFileError(error), c.missing);
    }
}
