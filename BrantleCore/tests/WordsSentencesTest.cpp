// Tests of the sentences: lists, key and kind names, destinations, rule summaries and reasons.
#include "BrantleCore/WordsSentences.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleCore/Decision.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/tests/WordsFixture.h"
#include "GantrixKit/KeyNames.h"

using brantle::Destination;
using brantle::HostPattern;
using brantle::Keys;
using brantle::LinkKind;
using brantle::Rule;
using brantle::Source;
using brantle::Target;
using brantle::Why;
namespace Words = brantle::Words;

namespace
{

// English texts, with names for a few applications and one profile.
class WordsSentences : public EnglishWords
{
protected:
    // Display names come from two callbacks plus a product name. Ids and profiles the callbacks do
    // not know come back unchanged, so the expected texts show raw ids such as
    // "org.example.Unnamed".
    static Words::Names names()
    {
        Words::Names names;
        names.app = [](const std::string &id) {
            if (id == "com.apple.mail") {
                return std::string("Mail");
            }
            if (id == "com.apple.Safari") {
                return std::string("Safari");
            }
            if (id == "com.google.Chrome") {
                return std::string("Chrome");
            }
            return id;
        };
        // Only Chrome's "Profile 1" is renamed, to "Work"; any other app and profile pair keeps
        // the profile's own text.
        names.profile = [](const std::string &app, const std::string &profile) {
            return app == "com.google.Chrome" && profile == "Profile 1" ? std::string("Work") : profile;
        };
        // The "quit before a choice" reason below expects this product name.
        names.product = "Switchyard";
        return names;
    }
    // The Target's last flag is left false, so these destinations never add "behind other
    // windows".
    static Destination open(std::string app, std::optional<std::string> profile = {}, bool privateWindow = false)
    {
        return Destination{Destination::Open{Target{std::move(app), std::move(profile), privateWindow, false}}};
    }
    static Destination script(std::string path) { return Destination{Destination::Script{std::move(path)}}; }
    // Each rule gets a fresh random id, so the Why cases can find a rule by id. Copies keep the
    // id, which is why first and third, with equal destinations, are still distinct rules.
    static Rule rule(LinkKind kind, Destination destination)
    {
        Rule made;
        made.id = gantrix::Uuid::random();
        made.kind = std::move(kind);
        made.destination = std::move(destination);
        return made;
    }
};

} // namespace

TEST_F(WordsSentences, OrListHasNoSerialComma)
{
    struct Case {
        std::vector<std::string> items;
        std::string expected;
    };
    // orList puts " or " before the last item and ", " between the others, with no serial comma.
    // Empty items keep their slot, so {"a","","c","d"} gives "a, , c or d".
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b"}, "a or b"},
        {{"a", "b", "c"}, "a, b or c"},
        {{"a", "", "c", "d"}, "a, , c or d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Words::orList(c.items), c.expected);
    }
}

TEST_F(WordsSentences, NamesOfKeysAndKinds)
{
    struct KeyCase {
        std::int64_t raw;
        std::string expected;
    };
    // the Linux names of the keys the rules call Control, Option and Command
    const KeyCase keys[] = {{1, "Shift"}, {2, "Super"}, {4, "Alt"}, {8, "Ctrl"}, {16, "Fn"}, {9, "Fn"}, {0, "Fn"}};
    // Each single key has its Linux name. A value with two keys set, such as 9 (8 plus 1), and the
    // empty value 0 both read as "Fn".
    for (const auto &c : keys) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Words::keyName(Keys{c.raw}), c.expected);
    }

    struct KindCase {
        LinkKind kind;
        std::string name;
        std::string subject;
    };
    // Web, mail and file have names of their own. "TEL" is named "Phone numbers" regardless of
    // letter case, but its subject is written as "tel: links". Any other scheme, even an empty
    // one, becomes the scheme followed by ": links". kindName and kind must give the same text.
    const KindCase kinds[] = {
        {LinkKind::web(), "Web links", "Links"},
        {LinkKind::mail(), "Email links", "Email links"},
        {LinkKind::file(), "Files", "Files"},
        {LinkKind("TEL"), "Phone numbers", "tel: links"},
        {LinkKind("ssh"), "ssh: links", "ssh: links"},
        {LinkKind(""), ": links", ": links"},
    };
    for (const auto &c : kinds) {
        SCOPED_TRACE(c.kind.rawValue);
        EXPECT_EQ(Words::kindName(c.kind), c.name);
        EXPECT_EQ(Words::kind(c.kind), c.name);
        EXPECT_EQ(Words::subject(c.kind), c.subject);
    }
}

TEST_F(WordsSentences, TargetsSourcesAndDestinations)
{
    // The text joins the app's display name, "<profile> profile", "private window" and "behind
    // other windows" with ", ". An empty profile string still writes its part, hence the double
    // blank in "Chrome,  profile"; a nullopt profile writes none.
    Target full{"com.google.Chrome", "Profile 1", true, true};
    EXPECT_EQ(Words::target(full, names()), "Chrome, Work profile, private window, behind other windows");
    EXPECT_EQ(Words::target(Target{"com.google.Chrome", "", false, false}, names()), "Chrome,  profile");
    EXPECT_EQ(Words::target(Target{"org.example.Unnamed", std::nullopt, false, true}, names()),
        "org.example.Unnamed, behind other windows");
    // profileOf writes the app before the profile.
    EXPECT_EQ(Words::profileOf("Work", "Chrome"), "Chrome, Work");
    // The subdomain flag adds "and its subdomains"; a stored pattern is shown exactly as stored,
    // with its capitals and trailing blank.
    EXPECT_EQ(Words::host(HostPattern("h.com", true)), "h.com and its subdomains");
    EXPECT_EQ(Words::host(HostPattern::stored("Example.COM ", false)), "Example.COM ");

    struct SourceCase {
        Source source;
        std::string expected;
    };
    // An App source shows the display name from names.app; every other case has a fixed phrase.
    const SourceCase sources[] = {
        {Source{Source::App{"com.apple.mail"}}, "Mail"},
        // in Linux words: nothing here hands over from another device, and sharing is a command
        {Source{Source::Handoff{}}, "another device"},
        {Source{Source::Share{}}, "the share command"},
        {Source{Source::BrowserExtension{}}, "a browser extension"},
        {Source{Source::Shortcuts{}}, "the command line"},
        {Source{Source::Clipboard{}}, "the clipboard shortcut"},
        {Source{Source::Unknown{}}, "an app the system didn't name"},
    };
    for (const auto &c : sources) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Words::source(c.source, names()), c.expected);
    }

    struct DestinationCase {
        Destination destination;
        std::string whereTo;
        std::string clause;
    };
    // whereTo and destinationName must agree. A script shows only the last part of its path, or
    // the last folder's name when the path ends in a slash. Nowhere's clause "aren't opened"
    // carries its own verb instead of "open in" or "run".
    const DestinationCase destinations[] = {
        {open("com.apple.Safari"), "Safari", "open in Safari"},
        {open("com.google.Chrome", "Profile 1", true),
            "Chrome, Work profile, private window",
            "open in Chrome, Work profile, private window"},
        {script("/home/jdoe/Scripts/tidy.sh"), "tidy.sh", "run tidy.sh"},
        {script("tidy.sh"), "tidy.sh", "run tidy.sh"},
        {script("/home/jdoe/Scripts/"), "Scripts", "run Scripts"},
        {Destination{Destination::Picker{}}, "the picker", "show the picker"},
        {Destination{Destination::Nowhere{}}, "nowhere", "aren't opened"},
    };
    for (const auto &c : destinations) {
        SCOPED_TRACE(c.clause);
        EXPECT_EQ(Words::whereTo(c.destination, names()), c.whereTo);
        EXPECT_EQ(Words::destinationName(c.destination, names()), c.whereTo);
        EXPECT_EQ(Words::destination(c.destination, names()), c.clause);
    }
}

TEST_F(WordsSentences, SummaryListsConditionsInFixedOrder)
{
    Rule mailFromMail = rule(LinkKind::mail(), open("com.apple.Safari"));
    mailFromMail.sources = {Source{Source::App{"com.apple.mail"}}};

    // File types are lowercased and given a leading dot, and the contained text is set in curly
    // quotes. With two or more conditions, commas separate them and one comes before the
    // destination; a single condition, as in mailFromMail, takes no comma. Any rewrite adds ",
    // changed first" at the end.
    Rule files = rule(LinkKind::file(), script("/x/tidy.sh"));
    files.fileTypes = {"PDF", "Txt"};
    files.contains = "draft";
    files.rewrite = brantle::Rewrite{"a", "b"};

    Rule hosts = rule(LinkKind::web(), open("com.apple.Safari", std::nullopt, true));
    hosts.hosts = {HostPattern("h.com", true), HostPattern("k.com", false)};
    hosts.sources = {Source{Source::Share{}}};

    // A dot that is already stored is not removed, so ".PDF" is written "..pdf".
    Rule dotted = rule(LinkKind::file(), script("/x/tidy.sh"));
    dotted.fileTypes = {".PDF"};

    // Switching the rule off does not change its summary, and a contained text of one blank is
    // still quoted.
    Rule blank = rule(LinkKind::web(), Destination{Destination::Picker{}});
    blank.contains = " ";
    blank.on = false;

    // A default-constructed Rewrite still counts as a rewrite and adds ", changed first".
    Rule emptyRewrite = rule(LinkKind::web(), Destination{Destination::Picker{}});
    emptyRewrite.rewrite = brantle::Rewrite{};

    // every non-empty field counts, in the fixed order, whatever the kind
    Rule everything = rule(LinkKind("tel"), Destination{Destination::Nowhere{}});
    // Held keys come last among the conditions and read "Ctrl+Shift", as heldKeys writes them.
    everything.keys = Keys::command | Keys::shift;
    everything.sources = {Source{Source::Clipboard{}}, Source{Source::App{"com.apple.mail"}}};
    everything.contains = "x";
    everything.fileTypes = {"doc"};
    // Paths keep their letter case in the summary: "/a or /B".
    everything.paths = {"/a", "/B"};
    everything.hosts = {HostPattern("k.com", false)};

    struct Case {
        std::string name;
        Rule rule;
        std::string expected;
    };
    // summary and ruleSentence must give the same text for every rule.
    const Case cases[] = {
        {"no condition", rule(LinkKind::web(), Destination{Destination::Picker{}}), "Links show the picker"},
        {"one condition", mailFromMail, "Email links from Mail open in Safari"},
        {"two conditions and a rewrite",
            files,
            "Files ending in .pdf or .txt, containing \u201Cdraft\u201D, run tidy.sh, changed first"},
        {"hosts and a source",
            hosts,
            "Links to h.com and its subdomains or k.com, from the share command, open in Safari, private window"},
        {"stored dot kept", dotted, "Files ending in ..pdf run tidy.sh"},
        {"blank contains, rule off", blank, "Links containing \u201C \u201D show the picker"},
        {"empty rewrite", emptyRewrite, "Links show the picker, changed first"},
        {"tel", rule(LinkKind("tel"), Destination{Destination::Picker{}}), "tel: links show the picker"},
        {"every condition",
            everything,
            "tel: links to k.com, with a path starting /a or /B, ending in .doc, containing \u201Cx\u201D, from the "
            "clipboard shortcut or Mail, with Ctrl+Shift held, aren't opened"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Words::summary(c.rule, names()), c.expected);
        EXPECT_EQ(Words::ruleSentence(c.rule, names()), c.expected);
    }
}

TEST_F(WordsSentences, HeldKeysReadAsLinuxWritesThem)
{
    struct Case {
        Keys keys;
        std::string expected;
    };
    // Held keys are joined with "+" in a fixed order: Ctrl, Alt, Shift, Super, Fn. Option reads
    // Alt, command reads Ctrl and control reads Super. 31 sets all five keys, and no keys give an
    // empty string.
    const Case cases[] = {
        {Keys::option, "Alt"},
        {Keys::option | Keys::command, "Ctrl+Alt"},
        {Keys::control | Keys::shift, "Shift+Super"},
        {Keys{31}, "Ctrl+Alt+Shift+Super+Fn"},
        {Keys{}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Words::heldKeys(c.keys), c.expected);
    }
    Rule starter = rule(LinkKind::web(), Destination{Destination::Picker{}});
    starter.keys = Keys::option | Keys::command;
    EXPECT_EQ(Words::summary(starter, names()), "Links with Ctrl+Alt held show the picker");
}

// Uses no English fixture, only the defaults written in the sentence table, and checks that
// joinHeld with those defaults gives the same text as Keys::symbolText.
TEST(WordsHeldKeys, DefaultsRunTheSymbolsTogetherAsKeysShowsThem)
{
    // the table's English defaults, as a table without Linux wording gives them
    std::map<std::string_view, std::string_view> english;
    for (const Words::Entry *entry : Words::sentenceEntries()) {
        english.emplace(entry->key, entry->english);
    }
    // Read by index alongside Keys::symbols, so this list must keep the same order as that table.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"fn", "key.symbol.fn"},
        {"control", "key.symbol.control"},
        {"option", "key.symbol.option"},
        {"shift", "key.symbol.shift"},
        {"command", "key.symbol.command"},
    };
    // The values 0 to 31 cover every combination of the five keys.
    for (std::int64_t raw = 0; raw < 32; ++raw) {
        SCOPED_TRACE(raw);
        const Keys keys{raw};
        std::vector<std::pair<std::string_view, std::string>> held;
        for (std::size_t i = 0; i < Keys::symbols.size(); ++i) {
            if (keys.contains(Keys::symbols[i].first)) {
                held.emplace_back(names[i].first, std::string(english.at(names[i].second)));
            }
        }
        // map::at throws when a key is missing from the defaults, and the test reports that as a
        // failure.
        EXPECT_EQ(gantrix::KeyNames::joinHeld(held, english.at("key.symbol.order"), english.at("key.symbol.separator")),
            keys.symbolText());
    }
}

TEST_F(WordsSentences, WhyExplainsEachReason)
{
    Rule first = rule(LinkKind::web(), open("com.apple.Safari"));
    Rule second = rule(LinkKind::web(), open("com.google.Chrome"));
    Rule third = rule(LinkKind::web(), open("com.apple.Safari"));
    third.hosts = {HostPattern("k.com", false)};
    const std::vector<Rule> rules{first, second, third};
    // A random id that no rule in the list has.
    const gantrix::Uuid gone = gantrix::Uuid::random();
    const Destination safari = open("com.apple.Safari");
    const Destination picker{Destination::Picker{}};
    const Destination nowhere{Destination::Nowhere{}};
    const std::string nowhereText = "No app but Brantle can open it, so it wasn't opened";

    struct Case {
        std::string name;
        Why why;
        Destination destination;
        std::vector<Rule> rules;
        std::string expected;
    };
    // A Rule reason writes "Rule N: " and that rule's summary, where N is the rule's 1-based place
    // in the list; third is "Rule 3". An id not in the list, or an empty list, falls back to the
    // destination's whereTo text. A Nowhere destination gives nowhereText for both a rule reason
    // and a pause. MissingTarget with an unknown id writes "Rule 0". Bounced names the app through
    // names.app.
    const Case cases[] = {
        {"rule", Why{Why::Rule{third.id}}, safari, rules, "Rule 3: Links to k.com open in Safari"},
        {"rule gone", Why{Why::Rule{gone}}, picker, rules, "the picker"},
        {"rule, empty list", Why{Why::Rule{first.id}}, safari, {}, "Safari"},
        {"rule to nowhere", Why{Why::Rule{first.id}}, nowhere, rules, nowhereText},
        {"paused to nowhere", Why{Why::Paused{}}, nowhere, rules, nowhereText},
        {"missing",
            Why{Why::MissingTarget{second.id}},
            safari,
            rules,
            "Rule 2's app isn't on this computer, so Safari"},
        {"missing gone",
            Why{Why::MissingTarget{gone}},
            safari,
            rules,
            "Rule 0's app isn't on this computer, so Safari"},
        {"bounced", Why{Why::Bounced{"com.google.Chrome"}}, safari, rules, "Chrome sent it back, so Safari"},
        {"fallback", Why{Why::Fallback{}}, picker, rules, "No rule matched, so the picker"},
        {"paused", Why{Why::Paused{}}, safari, rules, "Paused, so straight to Safari"},
        {"picked", Why{Why::Picked{}}, script("/x/tidy.sh"), rules, "Chosen in the picker: tidy.sh"},
        {"another link before a choice",
            Why{Why::Unanswered{Why::Unanswered::Cause::nextLink}},
            safari,
            rules,
            "Another link came before a choice, so straight to Safari"},
        {"quit before a choice",
            Why{Why::Unanswered{Why::Unanswered::Cause::quit}},
            safari,
            rules,
            "Switchyard quit before a choice, so straight to Safari"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Words::why(c.why, c.destination, c.rules, names()), c.expected);
    }
}

TEST(WordsNames, DefaultNamesAreTheIdentities)
{
    // Default Names return the id and the profile unchanged.
    const Words::Names names;
    EXPECT_EQ(names.app("com.apple.Safari"), "com.apple.Safari");
    EXPECT_EQ(names.profile("com.google.Chrome", "Profile 1"), "Profile 1");
}
