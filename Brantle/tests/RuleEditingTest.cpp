// Tests of RuleEditing: rules to texts and back, lists, rewrites, save checks, scripts and destinations.
#include "Brantle/settings/RuleEditing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleCore/HostPattern.h"

using brantle::Destination;
using brantle::HostPattern;
using brantle::Keys;
using brantle::LinkKind;
using brantle::Rule;
using brantle::Source;
using brantle::Target;
using brantle::Browsers::Choice;
namespace RE = brantle::RuleEditing;

namespace
{

Target app(std::string id, std::optional<std::string> profile = std::nullopt)
{
    return Target{std::move(id), std::move(profile), false, false};
}

const std::vector<Choice> browsers{
    {app("org.mozilla.firefox"), "Firefox", "Firefox"},
    {app("org.mozilla.firefox", "abc.work"), "Work", "Firefox"},
    {app("org.chromium.Chromium"), "Chromium", "Chromium"},
};

Rule ruleOf(LinkKind kind, Destination destination = Destination{Destination::Picker{}})
{
    Rule rule;
    rule.kind = std::move(kind);
    rule.destination = std::move(destination);
    return rule;
}

// Fills only the hosts text and leaves every other field at its default, so a case built from it
// tests that one list alone; the three helpers below do the same for paths, types and the
// Find/Replace pair.
RE::Fields hostsF(std::string text)
{
    RE::Fields f;
    f.hosts = std::move(text);
    return f;
}
RE::Fields pathsF(std::string text)
{
    RE::Fields f;
    f.paths = std::move(text);
    return f;
}
RE::Fields typesF(std::string text)
{
    RE::Fields f;
    f.types = std::move(text);
    return f;
}
RE::Fields rewriteF(std::string find, std::string replace)
{
    RE::Fields f;
    f.find = std::move(find);
    f.replace = std::move(replace);
    return f;
}
// Only the destination kind is set, so the kind's own target comes from the rule and the offered
// targets that makeRule is given.
RE::Fields destF(RE::DestKind kind)
{
    RE::Fields f;
    f.destKind = kind;
    return f;
}

// Builds with "org.example.Net" as the id makeRule falls back to; DestinationFollowsTheChosenKind
// shows it taking the place of an empty target list.
Rule built(const Rule &rule, RE::Fields fields, const std::vector<Choice> &targets = browsers)
{
    return RE::makeRule(rule, fields, targets, "org.example.Net");
}

} // namespace

// fill writes a wildcard host with a leading "*." and joins entries with ", "; building from those
// texts must give back an equal rule.
TEST(RuleEditing, FillAndBuildRoundTripHosts)
{
    Rule rule = ruleOf(LinkKind::web());
    rule.hosts = {HostPattern("a.example", true), HostPattern("b.example", false)};
    rule.paths = {"/j/", "/meet/"};
    const RE::Fields fields = RE::fill(rule);
    EXPECT_EQ(fields.hosts, "*.a.example, b.example");
    EXPECT_EQ(fields.paths, "/j/, /meet/");
    EXPECT_EQ(built(rule, fields), rule);
}

TEST(RuleEditing, ListsAreReadAsTyped)
{
    // Each case builds a rule of `kind` from one field and checks all three lists, so a list that
    // the kind does not use must come out empty.
    struct Case {
        const char *what;
        LinkKind kind;
        RE::Fields fields;
        std::vector<std::string> hosts;
        std::vector<std::string> paths;
        std::vector<std::string> types;
    };
    // Worked cases: "j/, /meet/ , , " splits on commas, trims, drops blanks and gains a leading
    // "/" to give {"/j/", "/meet/"}; "*.c.example" keeps "c.example" as its host; a CR LF between
    // hosts leaves no hosts at all, while paths are never split on line breaks.
    const std::vector<Case> cases{
        {"paths trimmed and rooted", LinkKind::web(), pathsF("j/, /meet/ , , "), {}, {"/j/", "/meet/"}, {}},
        {"paths on a mail rule", LinkKind::mail(), pathsF("j/, /meet/ , , "), {}, {}, {}},
        {"types trimmed of blanks and stops", LinkKind::file(), typesF(" .pdf,png."), {}, {}, {"pdf", "png"}},
        {"types keep their case", LinkKind::file(), typesF("PDF"), {}, {}, {"PDF"}},
        {"types on a web rule", LinkKind::web(), typesF("pdf"), {}, {}, {}},
        {"hosts one per line", LinkKind::web(), hostsF("a.example\nb.example"), {"a.example", "b.example"}, {}, {}},
        {"hosts refused are left out",
            LinkKind::web(),
            hostsF("a.example, not a host, *.c.example"),
            {"a.example", "c.example"},
            {},
            {}},
        {"a CR LF does not split hosts", LinkKind::web(), hostsF("a.example\r\nb.example"), {}, {}, {}},
        {"paths one per line stay one", LinkKind::web(), pathsF("/a\n/b"), {}, {"/a\n/b"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Rule rule = built(ruleOf(c.kind), c.fields);
        std::vector<std::string> hosts;
        // Only the host strings are compared here; the wildcard flag of each pattern is not
        // checked.
        for (const HostPattern &pattern : rule.hosts) {
            hosts.push_back(pattern.host);
        }
        EXPECT_EQ(hosts, c.hosts);
        EXPECT_EQ(rule.paths, c.paths);
        EXPECT_EQ(rule.fileTypes, c.types);
    }
}

TEST(RuleEditing, RewriteAndSaveCheck)
{
    const Rule web = ruleOf(LinkKind::web());
    // A Find of "(" is reported by badPattern, and the rule built from it fails canSave.
    const Rule bad = built(web, rewriteF("(", "x"));
    EXPECT_TRUE(RE::badPattern(rewriteF("(", "x")));
    EXPECT_FALSE(RE::canSave(bad));

    // an empty Find means no rewrite, whatever Replace holds
    const Rule none = built(web, rewriteF("", "x"));
    EXPECT_FALSE(none.rewrite);
    EXPECT_TRUE(RE::canSave(none));
    EXPECT_FALSE(RE::badPattern(rewriteF("", "x")));

    // A valid Find gives a rewrite whose Replace text is kept exactly as typed.
    const Rule good = built(web, rewriteF("old\\.example", "new.example"));
    ASSERT_TRUE(good.rewrite);
    EXPECT_EQ(good.rewrite->replace, "new.example");
    EXPECT_TRUE(RE::canSave(good));

    // a script without a file cannot be saved; one with a file can
    const Rule script = built(web, destF(RE::DestKind::script));
    EXPECT_FALSE(RE::canSave(script));
    // A real file in the gtest temp dir; the ofstream is a temporary, so it is closed and flushed
    // at the end of this statement, before the rule uses the path.
    const std::string tidy = (std::filesystem::path(testing::TempDir()) / "tidy.sh").string();
    std::ofstream(tidy) << "true\n";
    // The rule already holds a script, so choosing the script kind keeps that script as its
    // destination.
    const Rule chosen =
        built(ruleOf(LinkKind::web(), Destination{Destination::Script{tidy}}), destF(RE::DestKind::script));
    EXPECT_EQ(chosen.destination, Destination{Destination::Script{tidy}});
    EXPECT_TRUE(RE::canSave(chosen));
}

TEST(RuleEditing, ScriptMustBeAFullPath)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "rule-scripts";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "open.sh") << "true\n";
    struct Case {
        std::string path;
        bool saves;
    };
    // only the path's form counts: a file that is missing or no regular file may be put there later
    const Case cases[] = {
        {(dir / "open.sh").string(), true},
        {"", false},
        {"-c", false},
        {"open.sh", false},
        {"./open.sh", false},
        {dir.string(), true},
        {(dir / "gone.sh").string(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // canSave is asked of the rule directly, without going through the fields.
        const Rule rule = ruleOf(LinkKind::web(), Destination{Destination::Script{c.path}});
        EXPECT_EQ(RE::canSave(rule), c.saves);
    }
}

TEST(RuleEditing, DestinationFollowsTheChosenKind)
{
    const Rule nowhere = ruleOf(LinkKind::web(), Destination{Destination::Nowhere{}});
    // fill shows a Nowhere destination as the picker kind, so building from those fields turns it
    // into Picker.
    EXPECT_EQ(RE::fill(nowhere).destKind, RE::DestKind::picker);
    EXPECT_EQ(built(nowhere, RE::fill(nowhere)).destination, Destination{Destination::Picker{}});

    // open from the picker: the first offered target, else the browser web links fall back to
    const Rule picker = ruleOf(LinkKind::web());
    // With offered targets, the open kind takes the first one, its id without a profile.
    EXPECT_EQ(built(picker, destF(RE::DestKind::open)).destination,
        Destination{Destination::Open{app("org.mozilla.firefox")}});
    EXPECT_EQ(built(picker, destF(RE::DestKind::open), {}).destination,
        Destination{Destination::Open{app("org.example.Net")}});
    // no browser installed at all: the rule names none and can't be saved
    const Rule toNothing = RE::makeRule(picker, destF(RE::DestKind::open), {}, "");
    EXPECT_EQ(toNothing.destination, Destination{Destination::Open{app("")}});
    EXPECT_FALSE(RE::canSave(toNothing));

    // an open rule keeps its target across a change of kind
    Rule open = ruleOf(LinkKind::web(),
        Destination{Destination::Open{Target{"org.chromium.Chromium", "Default", true, false}}});
    open.kind = LinkKind::mail();
    EXPECT_EQ(built(open, RE::fill(open), {}).destination, open.destination);
}

TEST(RuleEditing, ProbeLinks)
{
    // The example link: a file rule with no types uses "txt", otherwise the first listed type
    // trimmed, here "pdf"; mail gives "mailto:x"; any other kind gives "<scheme>:x".
    EXPECT_EQ(RE::probeLink(LinkKind::file(), "").absoluteString(), "file:///tmp/x.txt");
    EXPECT_EQ(RE::probeLink(LinkKind::file(), " pdf , png").absoluteString(), "file:///tmp/x.pdf");
    EXPECT_EQ(RE::probeLink(LinkKind::mail(), "").absoluteString(), "mailto:x");
    EXPECT_EQ(RE::probeLink(LinkKind("ssh"), "").absoluteString(), "ssh:x");
}

TEST(RuleEditing, TargetRowKeepsWhatIsNoLongerOffered)
{
    // The lookup names the one gone id and returns every other id as it is.
    const brantle::Words::Names names{[](const std::string &id) {
        return id == "com.example.Gone" ? std::string("Gone Browser") : id;
    }};
    // a browser that is gone, or a hidden profile, is listed last and labelled by the name lookup
    const Target gone{"com.example.Gone", std::nullopt, true, false};
    // The gone target is not offered, so it is appended as a fourth option with both flags false,
    // even though the target's first flag is set.
    const auto options = RE::targetOptions(gone, browsers);
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options.back(), app("com.example.Gone"));
    EXPECT_EQ(RE::optionLabel(options.back(), browsers, names), "Gone Browser");
    // A profile that is not offered also adds a fourth option; the lookup labels it by its bare
    // id.
    const auto hidden = RE::targetOptions(app("org.mozilla.firefox", "def.secret"), browsers);
    EXPECT_EQ(hidden.size(), 4u);
    EXPECT_EQ(RE::optionLabel(hidden.back(), browsers, names), "org.mozilla.firefox");

    // An offered target adds nothing, so the list stays at the three choices.
    EXPECT_EQ(RE::targetOptions(app("org.mozilla.firefox"), browsers).size(), 3u);
    EXPECT_EQ(RE::optionLabel(options[0], browsers, names), "Firefox");
    EXPECT_EQ(RE::optionLabel(options[1], browsers, names), brantle::Words::profileOf("Work", "Firefox"));

    // choosing another browser keeps both switches
    const Target chosen = RE::chooseOption(Target{"org.mozilla.firefox", std::nullopt, true, true}, options[2]);
    EXPECT_EQ(chosen, (Target{"org.chromium.Chromium", std::nullopt, true, true}));

    // The note applies only to that app id with no profile and the first flag set; the same flag
    // on another app, or that app without the flag, does not bring it in.
    EXPECT_FALSE(RE::safariNoteApplies(Target{"org.chromium.Chromium", "Default", true, false}));
    EXPECT_FALSE(RE::safariNoteApplies(app("com.apple.Safari")));
    EXPECT_TRUE(RE::safariNoteApplies(Target{"com.apple.Safari", std::nullopt, true, false}));
}

TEST(RuleEditing, SourcesAndKeys)
{
    const Source mail{Source::App{"org.gnome.Evolution"}};
    const Source share{Source::Share{}};
    // addSource ignores a source that is already listed; removeSource drops every equal entry, so
    // both copies of `mail` go.
    auto sources = RE::addSource({}, mail);
    sources = RE::addSource(sources, mail);
    sources = RE::addSource(sources, share);
    EXPECT_EQ(sources, (std::vector<Source>{mail, share}));
    EXPECT_EQ(RE::removeSource({mail, share, mail}, mail), std::vector<Source>{share});

    Keys keys;
    // A third argument of false sets the key's bit and true clears it: shift gives 1, adding
    // command gives 9, clearing shift leaves 8, and fn alone gives 16.
    keys = RE::toggleKey(keys, Keys::shift, false);
    EXPECT_EQ(keys.rawValue, 1);
    keys = RE::toggleKey(keys, Keys::command, false);
    EXPECT_EQ(keys.rawValue, 9);
    keys = RE::toggleKey(keys, Keys::shift, true);
    EXPECT_EQ(keys.rawValue, 8);
    EXPECT_EQ(RE::toggleKey(Keys(), Keys::fn, false).rawValue, 16);
}

TEST(RuleEditing, OffersOnlySourcesAndKeysThisDesktopReports)
{
    // nothing here hands links over from another device, and no desktop reports Fn
    EXPECT_FALSE(RE::reportedHere(Source{Source::Handoff{}}));
    EXPECT_TRUE(RE::reportedHere(Source{Source::Share{}}));
    EXPECT_TRUE(RE::reportedHere(Source{Source::App{"org.example.Mail"}}));
    const std::vector<Source> routes = RE::offeredRoutes();
    EXPECT_EQ(std::count(routes.begin(), routes.end(), Source{Source::Handoff{}}), 0);
    // offeredRoutes is Source::routes with exactly the handoff route left out.
    EXPECT_EQ(routes.size(), Source::routes().size() - 1);

    // offeredKeys keeps this order but leaves out fn unless the rule already holds it, so a stored
    // fn can still be cleared.
    const std::vector<Keys> order{Keys::fn, Keys::control, Keys::option, Keys::shift, Keys::command};
    struct Case {
        const char *label;
        Keys held;
        std::vector<Keys> offered;
    };
    const Case cases[] = {
        {"nothing held", Keys(), {Keys::control, Keys::option, Keys::shift, Keys::command}},
        {"a stored rule holding Fn keeps its chip to clear it", Keys(Keys::fn.rawValue | Keys::shift.rawValue), order},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RE::offeredKeys(order, c.held), c.offered);
    }
    EXPECT_FALSE(RE::reportedHere(Keys::fn));
    EXPECT_TRUE(RE::reportedHere(Keys::command));
}

TEST(RuleEditing, RunningAppsOfferedInCodePointOrder)
{
    using RE::RunningApp;
    // From this list the test expects 16, 13, 10, 18, 11: the own id and the id extending it (12,
    // 17), the app with no id (14) and the one flagged false (15) are dropped; the rest go by name
    // code point, with no name first, "Mail" < "Zed" < "apple", and the two equal Zed entries in
    // their input order.
    const std::vector<RunningApp> running{
        {10, "dev.zed.Zed", "Zed", true},
        {11, "com.example.apple", "apple", true},
        {12, "com.gantrix.Brantle", "Brantle", true},
        {13, "org.gnome.Evolution", "Mail", true},
        {14, std::nullopt, "No Id", true},
        {15, "com.example.tray", "Tray Helper", false},
        {16, "com.example.nameless", std::nullopt, true},
        {17, "com.gantrix.Brantle.debug", "Brantle Debug", true},
        {18, "dev.zed.Zed", "Zed", true},
    };
    std::vector<int> pids;
    for (const RunningApp &app : RE::offeredRunning(running, "com.gantrix.Brantle")) {
        pids.push_back(app.pid);
    }
    EXPECT_EQ(pids, (std::vector<int>{16, 13, 10, 18, 11}));
}
