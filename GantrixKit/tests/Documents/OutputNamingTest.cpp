// Tests of OutputNaming: names after the source, numbered series and refused extensions.
#include "GantrixKit/Documents/OutputNaming.h"

#include <set>

#include <gtest/gtest.h>

namespace gantrix
{
namespace
{

namespace fs = std::filesystem;

/// An `exists` test that answers from a list of taken paths.
OutputNaming::Exists takenAre(std::set<std::string> taken)
{
    // The set is moved into the lambda, so the returned test owns its own copy; each probe matches
    // the path's string form exactly, so a path spelled with "." or ".." parts would not match its
    // plain spelling.
    return [taken = std::move(taken)](const fs::path &path) {
        return taken.contains(path.string());
    };
}

// With no folder the result lands beside the source, so the source's own name counts as taken and
// numbering starts at " 2"; a suffix follows a space and is numbered only when taken; only the
// last extension is replaced; the source path is kept as written, not normalized.
TEST(OutputNaming, NamesAfterTheSourceAndSkipsIt)
{
    struct Case {
        const char *source;
        const char *ext;
        // No suffix and an empty suffix differ: an empty one still adds the space, giving "Report
        // .pdf".
        std::optional<std::string> suffix;
        // A folder other than the source's own leaves the bare name free, so "/Out/Report.pdf"
        // gets no number.
        std::optional<fs::path> folder;
        // Exact path strings the `exists` test answers true for.
        std::set<std::string> taken;
        const char *expected;
    };
    // An empty extension leaves no dot, and a source without an extension simply gains one.
    const Case cases[] = {
        {"/Docs/Report.pdf", "pdf", std::nullopt, std::nullopt, {}, "/Docs/Report 2.pdf"},
        {"/Docs/Report.pdf", "pdf", "small", std::nullopt, {}, "/Docs/Report small.pdf"},
        {"/Docs/Report.pdf", "pdf", "small", std::nullopt, {"/Docs/Report small.pdf"}, "/Docs/Report small 2.pdf"},
        {"/Docs/Report.pdf",
            "pdf",
            "small",
            std::nullopt,
            {"/Docs/Report small.pdf", "/Docs/Report small 2.pdf"},
            "/Docs/Report small 3.pdf"},
        {"/Docs/report.PDF", "pdf", std::nullopt, std::nullopt, {}, "/Docs/report 2.pdf"},
        {"/Docs/./sub/../Report.pdf", "pdf", std::nullopt, std::nullopt, {}, "/Docs/./sub/../Report 2.pdf"},
        {"/Docs/Report.pdf", "pdf", "", std::nullopt, {}, "/Docs/Report .pdf"},
        {"/Docs/Report.pdf", "pdf", std::nullopt, fs::path("/Out"), {}, "/Out/Report.pdf"},
        {"/Docs/Report.pdf", "png", std::nullopt, std::nullopt, {"/Docs/Report.png"}, "/Docs/Report 2.png"},
        {"/Docs/archive.tar.gz", "zip", std::nullopt, std::nullopt, {}, "/Docs/archive.tar.zip"},
        {"/Docs/Notes", "txt", std::nullopt, std::nullopt, {}, "/Docs/Notes.txt"},
        {"/Docs/Report.pdf", "", std::nullopt, std::nullopt, {}, "/Docs/Report"},
    };
    for (const Case &c : cases) {
        // The expected path names the case in a failure message.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(OutputNaming::url(c.source, c.ext, c.suffix, c.folder, takenAre(c.taken)), fs::path(c.expected));
    }
}

// `named` takes a bare name and a folder and returns the first free one of "name", "name 2", "name
// 3" and so on.
TEST(OutputNaming, NamedCountsUpFromTheName)
{
    EXPECT_EQ(OutputNaming::named("Scan", "png", "/Out", takenAre({})), fs::path("/Out/Scan.png"));
    // With "Scan.png" and "Scan 2.png" taken, the count moves on to 3.
    EXPECT_EQ(OutputNaming::named("Scan", "png", "/Out", takenAre({"/Out/Scan.png", "/Out/Scan 2.png"})),
        fs::path("/Out/Scan 3.png"));
}

} // namespace
} // namespace gantrix

namespace gantrix
{
namespace
{

// An extension holding a path separator, or equal to "." or "..", is refused with
// `std::invalid_argument` by both `url` and `named`; "..." is an ordinary extension.
TEST(OutputNaming, ExtensionsThatAreNoPartOfANameAreRefused)
{
    struct Case {
        const char *source;
        const char *ext;
        bool refused;
    };
    const Case cases[] = {
        {"/tmp/real/.", "x/..", true},
        {"/Docs/Report.pdf", "/", true},
        {"/Docs/Report.pdf", "a/b", true},
        {"/Docs/Report.pdf", ".", true},
        {"/Docs/Report.pdf", "..", true},
        {"/tmp/real/.", "x", false},
        {"/tmp/real/..", "", false},
        {"/", "", false},
        {"/Docs/Report.pdf", "...", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.ext);
        if (c.refused) {
            EXPECT_THROW((void)OutputNaming::url(c.source, c.ext, std::nullopt, std::nullopt, takenAre({})),
                std::invalid_argument);
            // The refusal must still come when a suffix and a folder are given too.
            EXPECT_THROW((void)OutputNaming::url(c.source, c.ext, "s/..", fs::path("/Out"), takenAre({})),
                std::invalid_argument);
            EXPECT_THROW((void)OutputNaming::named("Scan", c.ext, "/Out", takenAre({})), std::invalid_argument);
        } else {
            // every other input ends, and never on the source itself
            const fs::path named = OutputNaming::url(c.source, c.ext, std::nullopt, std::nullopt, takenAre({}));
            // Accepted inputs, even sources ending in "." or ".." or the root, must produce a path
            // that differs from the source after lexical normalization, so the output can never be
            // the input.
            EXPECT_NE(named.lexically_normal(), fs::path(c.source).lexically_normal());
        }
    }
}

} // namespace
} // namespace gantrix
