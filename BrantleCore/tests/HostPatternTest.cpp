// Tests of HostPattern: typed and clicked hosts, normalising, subdomain matching and international names.
#include "BrantleCore/HostPattern.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::HostPattern;

// HostPattern pairs a host with a flag for also matching its subdomains. parse turns typed text
// into a pattern or nothing, remembering derives a subdomain pattern from a clicked host, and
// normalize and hasBadCharacter clean and vet host text. comparable gives a link host in the form
// matches compares, and fromJson and toJson keep the host exactly as stored. The constructor
// normalizes its host while stored keeps it as given, so a stored pattern in capitals never
// matches.
TEST(HostPattern, ParsesTypedEntries)
{
    struct Case {
        std::string_view typed;
        std::optional<HostPattern> pattern;
    };
    // parse trims blanks, including no-break space and line separators, and a leading "*." sets
    // subdomains. After a scheme, the port, path and query are dropped; case is lowered and
    // trailing dots removed. A port without a scheme, a single label other than localhost,
    // underscores, spaces, empty labels, IPv6 literals, mailto and invalid UTF-8 give nothing.
    // Non-ASCII letters are kept as typed.
    const Case cases[] = {
        {"example.com", HostPattern("example.com", false)},
        {" *.Example.COM. ", HostPattern("example.com", true)},
        {"\n\t example.com \r\n", HostPattern("example.com", false)},
        {"\u00A0example.com\u2028", HostPattern("example.com", false)},
        {"https://www.example.com/x", HostPattern("www.example.com", false)},
        {"*.https://Example.com:8080/x?y", HostPattern("example.com", true)},
        {"example.com/path/more", HostPattern("example.com", false)},
        {"//example.com/path", HostPattern("example.com", false)},
        {"localhost", HostPattern("localhost", false)},
        {"b\u00FCcher.de", HostPattern("b\u00FCcher.de", false)},
        {"https://b\u00FCcher.de/", HostPattern("b\u00FCcher.de", false)},
        {"\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444", HostPattern("пример.рф", false)},
        {"EXAMPLE.com...", HostPattern("example.com", false)},
        {"example.com:8080", std::nullopt},
        {"foo", std::nullopt},
        {"a_b.com", std::nullopt},
        {"a b.com", std::nullopt},
        {".example.com", std::nullopt},
        {"*..com", std::nullopt},
        {"*.", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/", std::nullopt},
        {"mailto:a@b.com", std::nullopt},
        {"https://[::1]/", std::nullopt},
        {"\xFF\xFE.com", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(HostPattern::parse(c.typed), c.pattern);
    }
}

TEST(HostPattern, RemembersAClickedHost)
{
    struct Case {
        std::string_view host;
        std::string_view remembered;
    };
    const Case cases[] = {
        {"www.example.com", "example.com"},
        {"WWW.Example.COM.", "example.com"},
        {"www.example", "www.example"},
        {"www.www.example.com", "www.example.com"},
        {"news.example.com", "news.example.com"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        const HostPattern pattern = HostPattern::remembering(c.host);
        EXPECT_EQ(pattern.host, c.remembered);
        EXPECT_TRUE(pattern.subdomains);
    }
}

TEST(HostPattern, NormalizesAndChecksHostText)
{
    // normalize trims spaces and tabs, drops trailing dots and lowers case, non-ASCII letters
    // included.
    EXPECT_EQ(HostPattern::normalize(" \tExample.COM.. "), "example.com");
    // line breaks are no blanks here
    EXPECT_EQ(HostPattern::normalize("a.com\n"), "a.com\n");
    EXPECT_EQ(HostPattern::normalize("\u00C4.DE"), "\u00E4.de");
    EXPECT_EQ(HostPattern("  A.Example.COM.", true).host, "a.example.com");

    struct Case {
        std::string_view text;
        bool bad;
    };
    // Letters, marks and digits of any script pass, as do hyphen and dot, and empty text is fine.
    // Underscore, colon, space, no-break space and invalid UTF-8 are flagged.
    const Case cases[] = {
        {"", false},
        {"a-b.c0m", false},
        {"\u00E9\u0301\u0660", false}, // letter, mark, digit of other scripts
        {"a_b", true},
        {"a:b", true},
        {"a b", true},
        {"a\u00A0b", true},
        {"\xC3", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HostPattern::hasBadCharacter(c.text), c.bad);
    }
}

TEST(HostPattern, MatchesItsHostAndWithSubdomainsWholeLabelsBelow)
{
    struct Case {
        HostPattern pattern;
        std::string_view host;
        bool matches;
    };
    const HostPattern plain("example.com", false);
    const HostPattern below("example.com", true);
    // A plain pattern matches only its own host. With subdomains it also matches hosts ending in a
    // dot plus the host, so whole labels must match and "badexample.com" fails. matches does not
    // lower case, so the stored capitals miss.
    const Case cases[] = {
        {plain, "example.com", true},
        {plain, "a.example.com", false},
        {below, "example.com", true},
        {below, "a.example.com", true},
        {below, "a.b.example.com", true},
        {below, "badexample.com", false},
        {below, "example.com.evil.net", false},
        {below, "com", false},
        {HostPattern::stored("Example.com", false), "example.com", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.pattern.subdomains ? " below " : " at ") + c.pattern.host);
        EXPECT_EQ(c.pattern.matches(c.host), c.matches);
    }
}

TEST(HostPattern, ComparesInternationalHostsInTheirAsciiForm)
{
    // "bücher.de", and "pаypal.com" whose second letter is Cyrillic
    const std::string buecher = "b\u00FCcher.de";
    const std::string mixed = "p\u0430ypal.com";
    struct Case {
        std::string_view what;
        HostPattern pattern;
        std::string linkHost;
        bool matches;
    };
    // comparable turns a non-ASCII host into its IDNA ASCII form and leaves ASCII untouched,
    // capitals included. Names IDNA refuses are left as typed. The pattern side is compared in its
    // ASCII form too, so either form matches either side. A mixed-script name has its own ASCII
    // form, distinct from the Latin look-alike.
    const Case cases[] = {
        {"typed form, link in ASCII form", HostPattern(buecher, false), "xn--bcher-kva.de", true},
        {"ASCII form, link typed", HostPattern("xn--bcher-kva.de", false), buecher, true},
        {"typed form both sides", HostPattern(buecher, false), buecher, true},
        {"subdomain in ASCII form", HostPattern(buecher, true), "shop.xn--bcher-kva.de", true},
        {"subdomain typed", HostPattern("xn--bcher-kva.de", true), "shop." + buecher, true},
        {"read from settings",
            HostPattern::fromJson({{"host", buecher}, {"subdomains", false}}),
            "xn--bcher-kva.de",
            true},
        {"other name", HostPattern(buecher, false), "xn--bcher-kva.com", false},
        {"mixed script, ASCII form", HostPattern(mixed, false), "xn--pypal-4ve.com", true},
        {"mixed script is not the Latin name", HostPattern("paypal.com", true), mixed, false},
        {"Latin name is not the mixed script", HostPattern(mixed, false), "paypal.com", false},
        // a label may not start with a combining mark: IDNA refuses it, so it is compared as typed
        {"refused name as typed", HostPattern("\u0301a.com", false), "\u0301a.com", true},
        {"refused name has no other form", HostPattern("\u0301a.com", false), "xn--a-ssa.com", false},
        // ASCII is never converted: a pattern stored in capitals stays unmatched
        {"stored in capitals", HostPattern::stored("XN--BCHER-KVA.DE", false), "xn--bcher-kva.de", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pattern.matches(HostPattern::comparable(c.linkHost)), c.matches);
    }
    EXPECT_EQ(HostPattern::comparable(buecher), "xn--bcher-kva.de");
    EXPECT_EQ(HostPattern::comparable("Example.COM"), "Example.COM");
    EXPECT_EQ(HostPattern::comparable("\u0301a.com"), "\u0301a.com");

    // a host changed after the pattern was made is compared in its own form, never the one made before
    HostPattern changed(buecher, false);
    changed.host = "example.com";
    EXPECT_TRUE(changed.matches("example.com"));
    EXPECT_FALSE(changed.matches("xn--bcher-kva.de"));
    changed.host = "m\u00FCller.de";
    EXPECT_TRUE(changed.matches("xn--mller-kva.de"));
    // Equality with a freshly made pattern shows that the first host leaves no trace in ==.
    EXPECT_EQ(changed, HostPattern("m\u00FCller.de", false));
}

TEST(HostPattern, ReadsAndWritesTheHostAsStored)
{
    // fromJson neither trims, lowers nor drops the trailing dot, and toJson writes the text back
    // unchanged.
    const auto pattern = HostPattern::fromJson(nlohmann::json::parse(R"({"host":"Example.COM.","subdomains":true})"));
    EXPECT_EQ(pattern.host, "Example.COM.");
    EXPECT_TRUE(pattern.subdomains);
    EXPECT_EQ(pattern.toJson(), nlohmann::json::parse(R"({"host":"Example.COM.","subdomains":true})"));

    // Both keys are required, host must be a string and subdomains a boolean, and a non-object
    // fails.
    for (const auto bad : {R"({"host":"a.com"})",
             R"({"subdomains":false})",
             R"({"host":"a.com","subdomains":1})",
             R"({"host":null,"subdomains":false})",
             R"(["a.com"])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(HostPattern::fromJson(nlohmann::json::parse(bad)), gantrix::DecodingError);
    }
}

} // namespace
