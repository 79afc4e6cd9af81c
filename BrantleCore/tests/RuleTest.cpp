// Tests of Rule matching: kind, hosts, international hosts, paths, file types, sources, keys and probes.
#include "BrantleCore/Rule.h"

#include <functional>

#include <gtest/gtest.h>

#include "BrantleCore/Request.h"

namespace
{

using brantle::HostPattern;
using brantle::Keys;
using brantle::LinkKind;
using brantle::Request;
using brantle::Rule;
using brantle::Source;

// Builds a rule of one kind and lets a case change it; with no edit the rule has no conditions at
// all.
Rule ruleOf(const LinkKind &kind, const std::function<void(Rule &)> &edit = {})
{
    Rule rule;
    rule.kind = kind;
    if (edit) {
        edit(rule);
    }
    return rule;
}

// The link must parse, since value() is taken without a check; source and keys default to empty.
Request requestOf(std::string_view link, Source source = {}, Keys keys = {})
{
    return Request{gantrix::Url::parse(link).value(), std::move(source), keys};
}

struct MatchCase {
    std::string_view what;
    Rule rule;
    Request request;
    bool matches;
};

// Each trace names the case and the parsed link's absolute form, so a failure points at the case
// that broke.
void expectMatches(const std::vector<MatchCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.request.url.absoluteString());
        EXPECT_EQ(c.rule.matches(c.request), c.matches);
    }
}

TEST(Rule, MatchesOnlyWhenOnAndOfTheLinksKind)
{
    const Rule web = ruleOf(LinkKind::web());
    // Case in the scheme is ignored, and a rule with an empty LinkKind matches a link that has no
    // scheme.
    expectMatches({
        {"any web link", web, requestOf("https://example.com/"), true},
        {"upper-case scheme", web, requestOf("HTTP://example.com/"), true},
        {"off",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.on = false;
                }),
            requestOf("https://example.com/"),
            false},
        {"other kind", web, requestOf("mailto:a@b.c"), false},
        {"tel rule", ruleOf(LinkKind("tel")), requestOf("TEL:+1"), true},
        {"no scheme", ruleOf(LinkKind()), requestOf("//example.com/"), true},
    });
}

TEST(Rule, MatchesHostsOfWebLinks)
{
    const Rule hosts = ruleOf(LinkKind::web(), [](Rule &r) {
        r.hosts = {HostPattern("example.com", true), HostPattern("other.org", false)};
    });
    // stored keeps the text as given, so its capitals never match the lowered host of a link.
    const Rule stored = ruleOf(LinkKind::web(), [](Rule &r) {
        r.hosts = {HostPattern::stored("Example.com", false)};
    });
    // A pattern with subdomains matches the host itself and any host ending in a dot followed by
    // the pattern, so badexample.com fails; capitals and a trailing dot in the link are normalised
    // and percent-escapes decoded before comparing.
    expectMatches({
        {"own host", hosts, requestOf("https://example.com/x"), true},
        {"subdomain", hosts, requestOf("https://a.example.com/"), true},
        {"capitals and trailing dot", hosts, requestOf("https://A.Example.COM./"), true},
        {"percent-encoded host", hosts, requestOf("https://other%2Eorg/"), true},
        {"second pattern without subdomains", hosts, requestOf("https://www.other.org/"), false},
        {"same letters without a dot", hosts, requestOf("https://badexample.com/"), false},
        {"no host", hosts, requestOf("https:/path"), false},
        {"empty host", hosts, requestOf("https:///path"), false},
        {"stored in capitals", stored, requestOf("https://example.com/"), false},
        {"no host condition", ruleOf(LinkKind::web()), requestOf("https:/path"), true},
        {"hosts ignored outside web",
            ruleOf(LinkKind::mail(),
                [](Rule &r) {
                    // Host patterns only count for web rules, so this mail rule matches even
                    // though the mailto link has no host.
                    r.hosts = {HostPattern("example.com", false)};
                }),
            requestOf("mailto:a@b.c"),
            true},
    });
}

TEST(Rule, MatchesInternationalHostsWhicheverFormTheLinkCarries)
{
    // The rule is built from text as a user would type it, so how parse handles Unicode and a
    // leading *. is part of what these cases test.
    const auto site = [](std::string_view typed) {
        return ruleOf(LinkKind::web(), [typed](Rule &r) {
            r.hosts = {HostPattern::parse(typed).value()};
        });
    };
    const auto link = [](std::string_view text) {
        // parseEncoding is used so that links can carry non-ASCII hosts as typed.
        return Request{gantrix::Url::parseEncoding(text).value(), Source{}, Keys{}};
    };
    expectMatches({
        {"typed rule, ASCII link", site("b\u00FCcher.de"), link("https://xn--bcher-kva.de/"), true},
        {"ASCII rule, typed link", site("xn--bcher-kva.de"), link("https://b\u00FCcher.de/x"), true},
        {"capitals in the typed link", site("*.xn--bcher-kva.de"), link("https://SHOP.B\u00DCCHER.DE/"), true},
        {"mixed script is another site", site("paypal.com"), link("https://p\u0430ypal.com/"), false},
        {"mixed-script rule", site("p\u0430ypal.com"), link("https://xn--pypal-4ve.com/"), true},
    });
}

TEST(Rule, MatchesPathPrefixesOfWebLinks)
{
    const auto paths = [](std::vector<std::string> entries) {
        return ruleOf(LinkKind::web(), [&](Rule &r) {
            r.paths = entries;
        });
    };
    // Entries compare without case against the decoded path, as prefixes; escapes in an entry are
    // not decoded and entries are not trimmed; empty entries are skipped, yet a list of only empty
    // entries matches nothing; a link with an empty path does not count as /.
    expectMatches({
        {"prefix", paths({"/docs"}), requestOf("https://e.com/docs/a"), true},
        {"entry in capitals", paths({"/DOCS"}), requestOf("https://e.com/docs"), true},
        {"path in capitals", paths({"/docs"}), requestOf("https://e.com/Docs/A"), true},
        {"decoded path", paths({"/a b"}), requestOf("https://e.com/a%20b/c"), true},
        {"escaped entry", paths({"/a%20b"}), requestOf("https://e.com/a%20b/c"), false},
        {"not a prefix", paths({"/docs"}), requestOf("https://e.com/x/docs"), false},
        {"second entry", paths({"/x", "/y"}), requestOf("https://e.com/y"), true},
        {"empty entry only", paths({""}), requestOf("https://e.com/docs"), false},
        {"empty entry skipped", paths({"", "/d"}), requestOf("https://e.com/docs"), true},
        {"no path", paths({"/"}), requestOf("https://e.com"), false},
        {"root path", paths({"/"}), requestOf("https://e.com/"), true},
        {"untrimmed entry", paths({" /docs"}), requestOf("https://e.com/docs"), false},
        {"trailing slash kept", paths({"/docs/"}), requestOf("https://e.com/docs/"), true},
        {"paths ignored outside web",
            ruleOf(LinkKind::file(),
                [](Rule &r) {
                    // Paths only count for web rules, so this file rule matches despite its path.
                    r.paths = {"/nothing"};
                }),
            requestOf("file:///tmp/x.pdf"),
            true},
    });
}

TEST(Rule, MatchesTheLastExtensionOfFileLinks)
{
    const auto types = [](std::vector<std::string> entries) {
        return ruleOf(LinkKind::file(), [&](Rule &r) {
            r.fileTypes = entries;
        });
    };
    // Entries are trimmed, a leading dot dropped and case ignored, then compared only with the
    // link's last extension, so tar.gz can never match and a name without a dot has no extension.
    expectMatches({
        {"same", types({"pdf"}), requestOf("file:///t/x.pdf"), true},
        {"capitals, dot and blanks", types({" .PDF "}), requestOf("file:///t/x.Pdf"), true},
        {"one of several", types({"txt", "pdf"}), requestOf("file:///t/x.pdf"), true},
        {"inner dot", types({"tar.gz"}), requestOf("file:///t/x.tar.gz"), false},
        {"last extension", types({"gz"}), requestOf("file:///t/x.tar.gz"), true},
        {"other", types({"pdf"}), requestOf("file:///t/x.pdfx"), false},
        {"none", types({"pdf"}), requestOf("file:///t/pdf"), false},
        {"types ignored outside file",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    // File types only count for file rules, so this web rule ignores them.
                    r.fileTypes = {"pdf"};
                }),
            requestOf("https://e.com/x.html"),
            true},
    });
}

TEST(Rule, MatchesContainedTextSourcesAndKeys)
{
    const Rule contains = ruleOf(LinkKind::web(), [](Rule &r) {
        r.contains = "Meet";
    });
    const Rule blank = ruleOf(LinkKind::web(), [](Rule &r) {
        r.contains = "a b";
    });
    const Rule fromApp = ruleOf(LinkKind::web(), [](Rule &r) {
        r.sources = {Source{Source::App{"com.Chat"}}, Source{Source::Clipboard{}}};
    });
    const Rule shift = ruleOf(LinkKind::web(), [](Rule &r) {
        r.keys = Keys::shift;
    });
    const Rule shiftCommand = ruleOf(LinkKind::web(), [](Rule &r) {
        r.keys = Keys::shift | Keys::command;
    });
    // Contained text is sought without case in the link's encoded text, host included, so a blank
    // never matches %20; source app ids compare with case; every key the rule names must be held,
    // and extra held keys do no harm.
    expectMatches({
        {"contains ignoring case", contains, requestOf("https://e.com/?x=MEETING"), true},
        {"contains in the host", contains, requestOf("https://meet.e.com/"), true},
        {"not contained", contains, requestOf("https://e.com/"), false},
        {"blank against encoded blank", blank, requestOf("https://e.com/a%20b"), false},
        {"source app", fromApp, requestOf("https://e.com/", Source{Source::App{"com.Chat"}}), true},
        {"source app in other case", fromApp, requestOf("https://e.com/", Source{Source::App{"com.chat"}}), false},
        {"source route", fromApp, requestOf("https://e.com/", Source{Source::Clipboard{}}), true},
        {"unlisted source", fromApp, requestOf("https://e.com/", Source{Source::Unknown{}}), false},
        {"shift with more held", shift, requestOf("https://e.com/", {}, Keys::shift | Keys::command), true},
        {"shift missing", shift, requestOf("https://e.com/", {}, Keys::command), false},
        {"shift and command, shift held", shiftCommand, requestOf("https://e.com/", {}, Keys::shift), false},
        {"no key needed", ruleOf(LinkKind::web()), requestOf("https://e.com/", {}, Keys::fn), true},
    });
}

TEST(Rule, AnswersAProbeAsItsRequest)
{
    // one probe asked by many rules in turn, as the router does
    const std::vector<Rule> rules{
        ruleOf(LinkKind::web(),
            [](Rule &r) {
                r.hosts = {HostPattern("example.com", true)};
            }),
        ruleOf(LinkKind::web(),
            [](Rule &r) {
                r.paths = {"/Docs"};
            }),
        ruleOf(LinkKind::web(),
            [](Rule &r) {
                r.hosts = {HostPattern("other.org", false)};
                r.paths = {"/docs"};
            }),
        ruleOf(LinkKind::file(),
            [](Rule &r) {
                r.fileTypes = {"PDF"};
            }),
        ruleOf(LinkKind::web(),
            [](Rule &r) {
                r.contains = "q=1";
            }),
        ruleOf(LinkKind::web(),
            [](Rule &r) {
                r.on = false;
            }),
        ruleOf(LinkKind::web(),
            [](Rule &r) {
                r.keys = Keys::option;
            }),
    };
    // Between them the requests reach each rule's condition: a www subdomain with capitals and a
    // trailing dot, a path in another case with Option held, a link without a host, a file link
    // and a mail link.
    const std::vector<Request> requests{
        requestOf("https://www.Example.com./docs/a?q=1"),
        requestOf("https://other.org/DOCS", {}, Keys::option),
        requestOf("https:/docs"),
        requestOf("file:///a/b.pdf"),
        requestOf("mailto:a@example.com"),
    };
    for (const Request &request : requests) {
        SCOPED_TRACE(request.url.absoluteString());
        // One probe is built per request and asked by every rule, so whatever it works out in
        // advance must give each rule the same answer as the request itself.
        const Rule::Probe probe(request);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rules[i].matches(probe), rules[i].matches(request));
        }
    }
    // The probe holds the host lowered and without its trailing dot, the path lowered and the last
    // extension, and no host for a link that lacks one.
    const Rule::Probe probe(requestOf("https://www.Example.com./Docs/Read.ME"));
    EXPECT_EQ(probe.host(), "www.example.com");
    EXPECT_EQ(probe.path(), "/docs/read.me");
    EXPECT_EQ(probe.extension(), "me");
    EXPECT_EQ(Rule::Probe(requestOf("https:/x")).host(), std::nullopt);
}

TEST(Rule, TellsWhenItHasNoCondition)
{
    struct Case {
        std::string_view what;
        Rule rule;
        bool none;
    };
    // Only conditions that apply to the rule's kind count: file types on a web rule do not, and a
    // rewrite changes a link but is no condition.
    const Case cases[] = {
        {"kind and destination only", ruleOf(LinkKind::web()), true},
        {"host",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.hosts = {HostPattern("a.com", false)};
                }),
            false},
        {"path",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.paths = {"/"};
                }),
            false},
        {"contains",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.contains = "x";
                }),
            false},
        {"source",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.sources = {Source{Source::Share{}}};
                }),
            false},
        {"keys",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.keys = Keys::fn;
                }),
            false},
        {"file type of a file rule",
            ruleOf(LinkKind::file(),
                [](Rule &r) {
                    r.fileTypes = {"pdf"};
                }),
            false},
        {"file type of a web rule",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.fileTypes = {"pdf"};
                }),
            true},
        {"rewrite is no condition",
            ruleOf(LinkKind::web(),
                [](Rule &r) {
                    r.rewrite = brantle::Rewrite{"a", "b"};
                }),
            true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rule.hasNoCondition(), c.none);
    }
}

} // namespace

TEST(Rule, CanFireUnlessItNeedsKeysTheSessionCannotRead)
{
    struct Case {
        std::string_view what;
        Rule rule;
        bool heldKeysKnown;
        bool fires;
    };
    // withKeys also sets on, so the last cases can show whether canFire looks at it.
    const auto withKeys = [](Keys keys, bool on = true) {
        return ruleOf(LinkKind::web(), [keys, on](Rule &r) {
            r.keys = keys;
            r.on = on;
        });
    };
    // A rule that needs any held key cannot fire when the session cannot read held keys, while one
    // needing no keys always can; being switched off changes neither answer.
    const Case cases[] = {
        {"no keys, keys known", withKeys(Keys{}), true, true},
        {"no keys, keys unknown", withKeys(Keys{}), false, true},
        {"Alt, keys known", withKeys(Keys::option), true, true},
        {"Alt, keys unknown", withKeys(Keys::option), false, false},
        {"Ctrl and Shift, keys unknown", withKeys(Keys::control | Keys::shift), false, false},
        // switched off is the user's choice, not the session's: it says what switching it on would give
        {"off, no keys, keys unknown", withKeys(Keys{}, false), false, true},
        {"off, Alt, keys unknown", withKeys(Keys::option, false), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rule.canFire(c.heldKeysKnown), c.fires);
    }
}
