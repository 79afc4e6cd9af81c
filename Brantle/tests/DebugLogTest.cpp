// Tests of DebugLog: the texts of sources, reasons, destinations and errors, and the appended log lines.
#include "Brantle/model/DebugLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Brantle/model/Opener.h"
#include "BrantleCore/Decision.h"
#include "BrantleCore/Destination.h"
#include "BrantleCore/Source.h"

using namespace brantle;
namespace fs = std::filesystem;

namespace
{

// The expected reason texts show describe printing this UUID in the same uppercase form it was
// parsed from.
const gantrix::Uuid starter = *gantrix::Uuid::parse("6F1D1A6E-0000-4000-8000-000000000001");

// Reads in binary mode so the newline bytes are counted exactly as append wrote them.
std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(DebugLog, DescribesSourcesAndReasonsPlainly)
{
    struct Case {
        Source source;
        std::string plain;
        std::string key;
    };
    // describe and sourceKey differ in only two rows. For App, describe quotes the id and the key
    // is the bare id. For BrowserExtension, the key shortens to "extension".
    const std::vector<Case> cases{
        {Source{Source::App{"com.example.Chat"}}, R"(app("com.example.Chat"))", "com.example.Chat"},
        {Source{Source::Handoff{}}, "handoff", "handoff"},
        {Source{Source::Share{}}, "share", "share"},
        {Source{Source::BrowserExtension{}}, "browserExtension", "extension"},
        {Source{Source::Shortcuts{}}, "shortcuts", "shortcuts"},
        {Source{Source::Clipboard{}}, "clipboard", "clipboard"},
        {Source{Source::Unknown{}}, "unknown", "unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(DebugLog::describe(c.source), c.plain);
        EXPECT_EQ(DebugLog::sourceKey(c.source), c.key);
    }

    struct WhyCase {
        Why why;
        std::string plain;
    };
    // rule and missingTarget wrap the bare UUID, while bounced wraps a quoted app id, as App does
    // above.
    const std::vector<WhyCase> reasons{
        {Why{Why::Rule{starter}}, "rule(6F1D1A6E-0000-4000-8000-000000000001)"},
        {Why{Why::MissingTarget{starter}}, "missingTarget(6F1D1A6E-0000-4000-8000-000000000001)"},
        {Why{Why::Bounced{"org.mozilla.firefox"}}, R"(bounced("org.mozilla.firefox"))"},
        {Why{Why::Fallback{}}, "fallback"},
        {Why{Why::Paused{}}, "paused"},
        {Why{Why::Picked{}}, "picked"},
    };
    for (const auto &c : reasons) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(DebugLog::describe(c.why), c.plain);
    }
}

TEST(DebugLog, NamesDestinationsAndErrors)
{
    struct Case {
        Destination destination;
        std::string key;
    };
    // An Open destination is keyed by its target's app id alone, and the profile and flags are
    // dropped. A script path is prefixed with "script:" and keeps its spaces as they are.
    const std::vector<Case> cases{
        {Destination{Destination::Open{Target{"com.google.Chrome", "Profile 1", true, false}}}, "com.google.Chrome"},
        {Destination{Destination::Script{"/home/u/bin/route me.sh"}}, "script:/home/u/bin/route me.sh"},
        {Destination{Destination::Picker{}}, "picker"},
        {Destination{Destination::Nowhere{}}, "nowhere"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(DebugLog::appKey(c.destination), c.key);
    }

    struct ErrorCase {
        gantrix::Expected<void> result;
        std::string text;
    };
    // A success describes as an empty string. The three errors built by openError are told by
    // their kind's name, and every other kind by its message.
    const std::vector<ErrorCase> errors{
        {{}, ""},
        {openError(gantrix::ErrorKind::missing), "missing"},
        {openError(gantrix::ErrorKind::notHandedOff), "notHandedOff"},
        {openError(gantrix::ErrorKind::needsAccess), "needsAccess"},
        {gantrix::Error{gantrix::ErrorKind::platform, "Failed to execute child process"},
            "Failed to execute child process"},
        // every other kind is told by its text
        {gantrix::Error{gantrix::ErrorKind::tooLong, "an argument of 9 bytes is longer"},
            "an argument of 9 bytes is longer"},
    };
    for (const auto &c : errors) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DebugLog::describe(c.result), c.text);
    }
}

TEST(DebugLog, AppendsOneSortedLinePerEventToAPrivateFile)
{
    // The folder name carries the process id so concurrent runs do not share a file; remove_all
    // first clears anything left by an earlier run with the same id.
    const fs::path folder = fs::temp_directory_path() / ("debuglog-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "links.jsonl";

    // The expected text shows each event written on one line with its keys sorted, slashes escaped
    // as \/, and 20.0 written as 20.
    DebugLog::append(file, {{"event", "link"}, {"link", "https://a.test/x"}, {"decideMs", 1.5}, {"cold", true}});
    DebugLog::append(file, {{"event", "handed"}, {"ms", 20.0}, {"error", ""}, {"app", "org.mozilla.firefox"}});

    EXPECT_EQ(readText(file),
        "{\"cold\":true,\"decideMs\":1.5,\"event\":\"link\",\"link\":\"https:\\/\\/a.test\\/x\"}\n"
        "{\"app\":\"org.mozilla.firefox\",\"error\":\"\",\"event\":\"handed\",\"ms\":20}\n");
    // Only owner read and write remain once the mode bits are masked with perms::all, so no group
    // or other access.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // an event that has no JSON form and a folder that is not there are dropped without a word
    DebugLog::append(file, {{"link", std::string("\xff\xfe")}});
    DebugLog::append(folder / "missing" / "links.jsonl", {{"event", "link"}});
    const std::string text = readText(file);
    // Still two lines after both calls, so neither the bad event nor the missing folder added a
    // line, and neither call threw.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // append does not create missing parent folders.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    fs::remove_all(folder);
}
