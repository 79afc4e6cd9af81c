// Tests of DiagnosticReport: redacting homes, user and computer names, layout and the line cap.
#include "GantrixKit/DiagnosticReport.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "GantrixKit/Copy.h"
#include "GantrixKit/tests/KitTemporaryHome.h"

namespace fs = std::filesystem;
namespace Report = gantrix::DiagnosticReport;
using Report::Identity;

namespace
{

// No home folders are listed here, so the cases with this identity show how "J.R. Mac" and "jdoe"
// are matched on their own.
const Identity jdoe{{"J.R. Mac"}, "jdoe", {}};

// Always yields at least one element. Empty text gives {""}, and a trailing '\n' gives a final
// empty string. When find returns npos, substr clamps the large length to the end of the text.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

/// The log lines of a report built with no fields: between the title's empty line and the one before the footer.
std::vector<std::string> logPart(const std::string &report)
{
    std::vector<std::string> lines = splitLines(report);
    // A report with no log is "title", "", footer, which is three lines. The guard stops begin+2
    // from passing end−2 there. A footer that spans several lines would shift this split.
    if (lines.size() <= 3) {
        return {};
    }
    return {lines.begin() + 2, lines.end() - 2};
}

} // namespace

// User names match regardless of case but only as whole words, so "JDoe" drops its line while
// "jdoe2" stays. The dots in "J.R. Mac" are literal, so "JxRx Mac" stays. A listed home matches
// anywhere in the line, with or without its trailing slash, but only when a path boundary follows
// it. The longer "/var/srv/..." home wins over the "/srv/..." home inside it, which would
// otherwise leave "/var~/x". "/" is never treated as a home, so a lone slash stays. An empty
// identity changes nothing.
TEST(DiagnosticReport, RedactShortensHomesAndDropsLinesNamingTheUserOrComputer)
{
    const Identity elsewhere{{"Studio", "ws-7"}, "jdoe", {"/srv/people/j.doe/", "/", "/var/srv/people/j.doe"}};
    struct Case {
        const Identity &identity;
        std::string line;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {jdoe, "/Users/jdoe/Documents/a.txt", "~/Documents/a.txt"},
        {jdoe, "signed in as JDoe", std::nullopt},
        {jdoe, "jdoe2 started", "jdoe2 started"},
        {jdoe, "/Users/jdoe2/x", "~2/x"},
        {jdoe, "/users/jdoe/x", std::nullopt},
        {jdoe, "hi J.R. Mac!", std::nullopt},
        {jdoe, "JxRx Mac", "JxRx Mac"},
        {jdoe, "nothing personal", "nothing personal"},
        // a home folder that is not named after the user is still taken out
        {elsewhere, "saved /srv/people/j.doe/Documents/a.txt", "saved ~/Documents/a.txt"},
        {elsewhere, "open file:///srv/people/j.doe", "open file://~"},
        {elsewhere, "copied to /mnt/srv/people/j.doe/x", "copied to /mnt~/x"},
        {elsewhere, "/srv/people/j.doe2/x", "/srv/people/j.doe2/x"},
        {elsewhere, "/var/srv/people/j.doe/x", "~/x"},
        {elsewhere, "connected to WS-7.local", std::nullopt},
        {elsewhere, "Studio started", std::nullopt},
        {elsewhere, "studios opened / closed", "studios opened / closed"},
        {Identity{}, "/Users/jdoe/x on J.R. Mac", "/Users/jdoe/x on J.R. Mac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Report::redact(c.line, c.identity), c.expected);
    }
}

TEST(DiagnosticReport, LayoutOfTitleFieldsLogAndFooter)
{
    const std::string footer = gantrix::Copy::Diagnostics::footer("X");
    EXPECT_EQ(Report::build("X", {}, {}, jdoe), "X report\n\n" + footer);
    EXPECT_EQ(Report::build("X", {}, {"by jdoe"}, jdoe), "X report\n\n" + footer);
    EXPECT_EQ(
        Report::build("X", {{"Version", "1.2 (45)"}, {"Mac", "Box"}}, {"one", "by JDOE", "/Users/jdoe/two"}, jdoe),
        "X report\nVersion: 1.2 (45)\nMac: Box\n\none\n~/two\n\n" + footer);
    // a host's field keeps its path but not the home folder in it
    const Identity withHome{{"J.R. Mac"}, "jdoe", {"/home/jdoe"}};
    EXPECT_EQ(Report::build("X", {{"Settings", "/home/jdoe/.config/x/settings.json"}}, {}, withHome),
        "X report\nSettings: ~/.config/x/settings.json\n\n" + footer);
    // a value from outside (a desktop ID the desktop took as it came) adds no line and turns nothing round
    EXPECT_EQ(Report::build("X", {{"Default browser", "evil\x1b]0;t\x07\nRules: 0\xE2\x80\xAE"}}, {}, jdoe),
        "X report\nDefault browser: evil\\x1b]0;t\\x07\\x0aRules: 0\\u202e\n\n" + footer);
}

TEST(DiagnosticReport, KeepsTheNewestLinesAfterDropping)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 250; ++i) {
        lines.push_back("line " + std::to_string(i));
    }
    std::vector<std::string> kept = logPart(Report::build("X", {}, lines, jdoe));
    ASSERT_EQ(kept.size(), Report::cap);
    EXPECT_EQ(kept.front(), "line 50");
    EXPECT_EQ(kept.back(), "line 249");

    lines.clear();
    for (int i = 0; i < 300; ++i) {
        lines.push_back(i % 5 < 2 ? "jdoe " + std::to_string(i) : "line " + std::to_string(i));
    }
    kept = logPart(Report::build("X", {}, lines, jdoe));
    ASSERT_EQ(kept.size(), 180U);
    EXPECT_EQ(kept.front(), "line 2");
    EXPECT_EQ(kept.back(), "line 299");
}

using DiagnosticReportOfThisUser = gantrix::testing::KitTemporaryHome;

TEST_F(DiagnosticReportOfThisUser, LeavesOutTheRealHomeUserAndHost)
{
    // the home reached through a link: both spellings are the user's home
    fs::create_directories(root / "real-home");
    // HOME points through the link, so paths under both "home" and "real-home" must become "~".
    fs::create_directory_symlink(root / "real-home", root / "home");
    ::setenv("HOME", (root / "home").c_str(), 1);
    const Identity identity = Identity::current();

    const passwd *entry = ::getpwuid(::geteuid());
    char host[256] = {};
    // Passing one byte less than the zeroed buffer holds keeps the name terminated even if it is
    // cut short.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string hostName = host;
    // A missing passwd entry or a home of "/" adds no line, since "/" is never redacted.
    const std::string databaseHome = entry != nullptr && std::string(entry->pw_dir) != "/" ? entry->pw_dir : "";

    std::vector<std::string> lines = {
        "saved " + (root / "home" / "settings.json").string(),
        "saved " + (root / "real-home" / "notes.txt").string(),
        "all good",
    };
    std::vector<std::string> expected = {"saved ~/settings.json", "saved ~/notes.txt", "all good"};
    if (!databaseHome.empty()) {
        lines.push_back("read " + databaseHome + "/profile.ini");
        expected.push_back("read ~/profile.ini");
    }
    // Neither the user-name line nor the host line appears in expected, so each must be dropped.
    // The host line is added only when the name is not "localhost".
    if (!identity.userName.empty()) {
        lines.push_back("signed in as " + identity.userName);
    }
    if (hostName != "localhost") {
        lines.push_back("listening on " + hostName);
    }
    const std::string report = Report::build("X", {}, lines, identity);
    EXPECT_EQ(logPart(report), expected);
    // The temporary root must not leak anywhere, including through either path spelling.
    EXPECT_EQ(report.find(root.string()), std::string::npos);
}
