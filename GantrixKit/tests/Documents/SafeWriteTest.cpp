// Tests of SafeWrite: free names, failures leaving no strays, taken names and scratch folders.
#include "GantrixKit/Documents/SafeWrite.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GantrixKit/FileIO.h"
#include "GantrixKit/tests/KitTemporaryHome.h"

namespace gantrix
{
namespace
{

namespace fs = std::filesystem;

// Each test gets its own TMPDIR under root, plus a Docs folder holding Report.pdf with the text
// "original" that every write must leave untouched.
class SafeWriteTest : public testing::KitTemporaryHome
{
protected:
    void SetUp() override
    {
        gantrix::testing::KitTemporaryHome::SetUp();
        // a temporary folder of this test's own, so that tests running side by side never see each other's scratch
        if (const char *tmpdir = std::getenv("TMPDIR")) {
            // The earlier value is saved so that TearDown can put it back. Without it, later tests
            // in the same process would keep pointing at this test's folder.
            savedTmpdir = tmpdir;
        }
        // The folder must exist before TMPDIR names it, since scratch folders are made inside it.
        fs::create_directories(root / "tmp");
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        docs = root / "Docs";
        fs::create_directories(docs);
        writeFileAtomically(docs / "Report.pdf", "original");
    }

    void TearDown() override
    {
        // When there was no TMPDIR before, it is unset, so the environment ends as it began.
        if (savedTmpdir) {
            ::setenv("TMPDIR", savedTmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        gantrix::testing::KitTemporaryHome::TearDown();
    }

    /// Every name in a folder.
    static std::set<std::string> names(const fs::path &folder)
    {
        std::set<std::string> found;
        for (const auto &entry : fs::directory_iterator(folder)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

    // Returns the file's text for comparison; the error code is not looked at.
    static std::string content(const fs::path &path)
    {
        std::error_code error;
        return readFile(path, error);
    }

    /// The scratch folders left behind where this test's scratch folders can be made.
    std::set<std::string> leftScratch() const
    {
        std::set<std::string> found;
        for (const fs::path &folder : {root / "tmp", root / "cache", docs}) {
            // The error_code overload yields an empty range for a folder that was never made, such
            // as cache, instead of throwing.
            std::error_code error;
            for (const auto &entry : fs::directory_iterator(folder, error)) {
                const std::string name = entry.path().filename().string();
                // A substring search, so hidden scratch folders whose names start with a dot are
                // found as well.
                if (name.find("gantrix-scratch-") != std::string::npos) {
                    found.insert(entry.path().string());
                }
            }
        }
        return found;
    }

    // Makes a Body that writes fixed text. The text is moved into the lambda, so it lives as long
    // as the Body does.
    static SafeWrite::Body writing(std::string text)
    {
        return [text = std::move(text)](const fs::path &path) {
            writeFileAtomically(path, text);
        };
    }

    fs::path docs;
    std::optional<std::string> savedTmpdir;
};

// The body writes out.pdf inside a scratch folder outside docs, and the result is then moved
// beside the source. Report.pdf is taken, so the first free name is Report 2.pdf.
TEST_F(SafeWriteTest, StoresBesideTheSourceUnderAFreeName)
{
    fs::path written;
    const fs::path stored =
        SafeWrite::writeNear(docs / "Report.pdf", "pdf", std::nullopt, std::nullopt, [&written](const fs::path &path) {
            written = path;
            writeFileAtomically(path, "smaller");
        });
    EXPECT_EQ(stored, docs / "Report 2.pdf");
    EXPECT_EQ(written.filename(), "out.pdf");
    EXPECT_NE(written.parent_path(), docs);
    EXPECT_EQ(content(stored), "smaller");
    EXPECT_EQ(content(docs / "Report.pdf"), "original");
    EXPECT_EQ(SafeWrite::writeNear(docs / "Report.pdf", "pdf", "small", std::nullopt, writing("s")),
        docs / "Report small.pdf");
    // With Report 2.pdf taken, the next plain copy is numbered 3; the suffixed copy written in
    // between does not count toward the numbers.
    EXPECT_EQ(SafeWrite::writeNear(docs / "Report.pdf", "pdf", std::nullopt, std::nullopt, writing("3")),
        docs / "Report 3.pdf");
    EXPECT_EQ(names(docs), (std::set<std::string>{"Report.pdf", "Report 2.pdf", "Report 3.pdf", "Report small.pdf"}));
    EXPECT_TRUE(leftScratch().empty());
}

// writeNamed creates the missing folders. The first file takes the bare name, and later ones take
// 2 and then 3.
TEST_F(SafeWriteTest, CreatesAMissingDestinationAndCountsNamedFiles)
{
    const fs::path out = root / "new" / "folder";
    EXPECT_EQ(SafeWrite::writeNamed("Scan", "png", out, writing("1")), out / "Scan.png");
    EXPECT_EQ(SafeWrite::writeNamed("Scan", "png", out, writing("2")), out / "Scan 2.png");
    EXPECT_EQ(SafeWrite::writeNamed("Scan", "png", out, writing("3")), out / "Scan 3.png");
    EXPECT_EQ(content(out / "Scan.png"), "1");
    EXPECT_EQ(content(out / "Scan 3.png"), "3");
    // Given a destination folder, writeNear keeps the source's stem with the new extension.
    // Nothing of that name is there yet, so no number is added.
    EXPECT_EQ(SafeWrite::writeNear(docs / "Report.pdf", "txt", std::nullopt, root / "elsewhere", writing("t")),
        root / "elsewhere" / "Report.txt");
}

// Every failure below must leave Report.pdf unchanged, add no names to docs or root, and leave no
// scratch folder behind.
TEST_F(SafeWriteTest, FailuresLeaveTheOriginalAndNoStrayFiles)
{
    const auto near = [this](const SafeWrite::Body &body) {
        return SafeWrite::writeNear(docs / "Report.pdf", "pdf", std::nullopt, std::nullopt, body);
    };
    // the body's own error comes through unchanged
    EXPECT_THROW(near([](const fs::path &path) {
        writeFileAtomically(path, "half");
        throw std::invalid_argument("body failed");
    }),
        std::invalid_argument);
    // a body that writes nothing
    EXPECT_THROW(near([](const fs::path &) {}), SafeWriteError);
    // the destination folder cannot be made: a file stands where a folder would go
    EXPECT_THROW(SafeWrite::writeNamed("Scan", "png", docs / "Report.pdf" / "sub", writing("x")), SafeWriteError);
    // a name that would leave the folder
    const std::pair<const char *, const char *> escaping[] =
        {{"../Escaped", "pdf"}, {"a/b", "pdf"}, {"..", ""}, {".", ""}, {"Scan", "x/.."}, {"Scan", ".."}};
    // Each name or extension that contains a slash, or that is only dots, is rejected with
    // SafeWriteError.
    for (const auto &[name, ext] : escaping) {
        SCOPED_TRACE(std::string(name) + " " + ext);
        EXPECT_THROW(SafeWrite::writeNamed(name, ext, docs, writing("x")), SafeWriteError);
    }
    // an extension that is not part of a name, beside a source that names its folder
    EXPECT_THROW(SafeWrite::writeNear(docs / ".", "x/..", std::nullopt, std::nullopt, writing("x")), SafeWriteError);
    // root still holds only Docs and tmp, so none of the failing calls created a destination
    // folder or a cache folder.
    EXPECT_EQ(names(docs), std::set<std::string>{"Report.pdf"});
    EXPECT_EQ(names(root), (std::set<std::string>{"Docs", "tmp"}));
    EXPECT_EQ(content(docs / "Report.pdf"), "original");
    EXPECT_TRUE(leftScratch().empty());
}

TEST_F(SafeWriteTest, ANameTakenJustBeforeTheMoveGoesToTheNextNumber)
{
    // the first look finds the name free; by the move another writer has taken it
    bool firstLook = true;
    const auto staleThenTrue = [&firstLook](const fs::path &path) {
        if (firstLook && path.filename() == "Scan.png") {
            firstLook = false;
            return false;
        }
        struct stat status {
        };
        // lstat rather than stat, so a symbolic link counts as taken even when it points nowhere.
        return ::lstat(path.c_str(), &status) == 0;
    };
    writeFileAtomically(docs / "Scan.png", "theirs");
    const fs::path stored = SafeWrite::detail::write(
        docs,
        [this](const OutputNaming::Exists &exists) {
            return OutputNaming::named("Scan", "png", docs, exists);
        },
        writing("ours"),
        staleThenTrue);
    // The move does not replace the file that appeared, and the retry lands on Scan 2.png.
    EXPECT_EQ(stored, docs / "Scan 2.png");
    EXPECT_EQ(content(docs / "Scan.png"), "theirs");
    EXPECT_EQ(content(stored), "ours");
}

TEST_F(SafeWriteTest, ADanglingLinkIsATakenName)
{
    fs::create_symlink(root / "nowhere", docs / "Scan.png");
    // The dangling link makes Scan.png taken, so the write goes to Scan 2.png and the link is left
    // in place.
    EXPECT_EQ(SafeWrite::writeNamed("Scan", "png", docs, writing("x")), docs / "Scan 2.png");
    EXPECT_TRUE(fs::is_symlink(docs / "Scan.png"));
}

TEST_F(SafeWriteTest, WritesOntoAFileSystemWithoutATemporaryFolder)
{
    // like a removable disk: no temporary or cache folder shares /dev/shm's file system
    struct stat shm {
    };
    struct stat here {
    };
    // Skips unless /dev/shm exists and has a different device number from root.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(root.c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "no second writable file system";
    }
    const fs::path out = fs::path("/dev/shm") / ("safe-write-test-" + root.filename().string());
    fs::path stored;
    fs::path written;
    // /dev/shm is outside root, so a failure removes the folder by hand and rethrows, which still
    // fails the test.
    try {
        stored = SafeWrite::writeNamed("Scan", "png", out, [&written](const fs::path &path) {
            written = path;
            writeFileAtomically(path, "png");
        });
    } catch (...) {
        fs::remove_all(out);
        throw;
    }
    // The names are read before the folder is removed, and checked only after cleanup, so a failed
    // expectation leaves nothing on /dev/shm.
    const std::set<std::string> left = names(out);
    fs::remove_all(out);
    EXPECT_EQ(stored, out / "Scan.png");
    // the scratch folder was a hidden one beside the destination (its nearest existing folder), and is gone
    EXPECT_TRUE(written.parent_path().filename().string().starts_with(".gantrix-scratch-")) << written;
    EXPECT_FALSE(fs::exists(written.parent_path()));
    EXPECT_EQ(left, std::set<std::string>{"Scan.png"});
}

TEST_F(SafeWriteTest, ScratchFolderIsPrivateAndOnTheDestinationsFileSystem)
{
    // The destination does not exist yet, so the scratch folder goes on the file system of docs,
    // its nearest existing folder. The checks require mode 0700 and the same device as docs.
    const fs::path scratch = SafeWrite::scratch(docs / "not yet" / "made");
    struct stat folder {
    };
    struct stat destination {
    };
    ASSERT_EQ(::stat(scratch.c_str(), &folder), 0);
    ASSERT_EQ(::stat(docs.c_str(), &destination), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_dev, destination.st_dev);
    // Each call makes a new folder, so two calls never share one.
    const fs::path another = SafeWrite::scratch(docs);
    EXPECT_NE(another, scratch);
    // Scratch folders made directly are not removed by SafeWrite, so the test removes them itself.
    fs::remove_all(scratch);
    fs::remove_all(another);
}

} // namespace
} // namespace gantrix
