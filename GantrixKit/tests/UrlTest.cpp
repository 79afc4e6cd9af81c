// Tests of Url: components, rejection, equality, query items, percent-encoding and building.
#include "GantrixKit/Url.h"

#include <gtest/gtest.h>

using gantrix::CharacterSet;
using gantrix::QueryItem;
using gantrix::Url;
using gantrix::UrlComponents;

TEST(Url, ReadsComponentsAndKeepsText)
{
    struct Case {
        std::string text;
        std::string scheme;
        std::optional<std::string> host;
        std::optional<int> port;
        std::string path;
        std::string encodedPath;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
        std::optional<std::string> user;
    };
    // Every case must parse. The host keeps its case, loses IPv6 brackets and has escapes decoded.
    // The path is decoded unless the result is not UTF-8. An empty query or fragment after ? or #
    // is an empty string rather than nullopt.
    const Case cases[] = {
        {"https://www.Example.com:8080/a%20b/c.PDF?x=1&y#frag",
            "https",
            "www.Example.com",
            8080,
            "/a b/c.PDF",
            "/a%20b/c.PDF",
            "x=1&y",
            "frag",
            std::nullopt},
        {"HTTP://[::1]:80/", "HTTP", "::1", 80, "/", "/", std::nullopt, std::nullopt, std::nullopt},
        {"mailto:someone@example.com?subject=Hi",
            "mailto",
            std::nullopt,
            std::nullopt,
            "someone@example.com",
            "someone@example.com",
            "subject=Hi",
            std::nullopt,
            std::nullopt},
        {"file:///tmp/x.tar.gz", "file", std::nullopt, std::nullopt, "/tmp/x.tar.gz", "/tmp/x.tar.gz", {}, {}, {}},
        // the platform reads a host with a port and no scheme as a scheme
        {"example.com:8080", "example.com", std::nullopt, std::nullopt, "8080", "8080", {}, {}, {}},
        {"/relative/path", "", std::nullopt, std::nullopt, "/relative/path", "/relative/path", {}, {}, {}},
        {"https://us%20er:pw@h.com", "https", "h.com", std::nullopt, "", "", {}, {}, "us er"},
        {"https://h.com?", "https", "h.com", std::nullopt, "", "", "", std::nullopt, std::nullopt},
        {"http://ex%41mple.com:/#", "http", "exAmple.com", std::nullopt, "/", "/", std::nullopt, "", std::nullopt},
        {"http://a.com:99999/", "http", "a.com", std::nullopt, "/", "/", {}, {}, {}},
        // a path that does not decode to UTF-8 is given as written
        {"http://a.com/%FF", "http", "a.com", std::nullopt, "/%FF", "/%FF", {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        // absoluteString gives back the input unchanged, so scheme case and escapes survive.
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        // port is nullopt when absent, when the colon has nothing after it, or when the number is
        // too large, as with 99999.
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->percentEncodedPath(), c.encodedPath);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_EQ(url->user(), c.user);
    }
}

TEST(Url, RejectsTextThatIsNoUrl)
{
    // Rejected inputs include a space, raw non-ASCII bytes, an unclosed bracket, a non-numeric
    // port, a bad escape, a scheme that starts with a digit, a second # and an embedded NUL. The
    // last string is built with an explicit length so the NUL is kept.
    for (const std::string &text : std::vector<std::string>{"",
             "http://a b.com",
             "https://ex.com/\xC3\xA4",
             "http://[::1",
             "ht tp://x",
             "http://a.com:port/",
             "%zz",
             "1abc:x",
             "http://a.com/#a#b",
             std::string("http://a.com/\0", 14)}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text));
    }
}

TEST(Url, ComparesByText)
{
    // Equality compares the text as written, so scheme case or a percent escape makes URLs differ
    // even where they name the same thing.
    EXPECT_EQ(Url::parse("http://a.com/"), Url::parse("http://a.com/"));
    EXPECT_NE(Url::parse("HTTP://a.com/"), Url::parse("http://a.com/"));
    EXPECT_NE(Url::parse("http://a.com/%41"), Url::parse("http://a.com/A"));
}

TEST(Url, SplitsQueryItemsAsWritten)
{
    // percentEncodedQueryItems splits on & and on the first = only, keeps escapes and treats +
    // literally. An empty segment between && gives an empty name with no value. queryItems decodes
    // escapes but leaves +. joinQueryItems rebuilds the original query from the encoded items.
    const auto good = Url::parse("https://e.com/?a=1&b&c=&d=x=y&e+f=%20&&UTM%5Fx=%41");
    ASSERT_TRUE(good);
    const std::vector<QueryItem> encoded = {{"a", "1"},
        {"b", std::nullopt},
        {"c", ""},
        {"d", "x=y"},
        {"e+f", "%20"},
        {"", std::nullopt},
        {"UTM%5Fx", "%41"}};
    EXPECT_EQ(good->percentEncodedQueryItems(), encoded);
    const std::vector<QueryItem> decoded =
        {{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"d", "x=y"}, {"e+f", " "}, {"", std::nullopt}, {"UTM_x", "A"}};
    EXPECT_EQ(good->queryItems(), decoded);
    EXPECT_EQ(gantrix::joinQueryItems(encoded), "a=1&b&c=&d=x=y&e+f=%20&&UTM%5Fx=%41");

    // No ? gives nullopt, while a ? with nothing after it gives an empty list, even when a
    // fragment follows.
    EXPECT_EQ(Url::parse("https://e.com/")->percentEncodedQueryItems(), std::nullopt);
    EXPECT_EQ(Url::parse("https://e.com/?")->percentEncodedQueryItems(), std::vector<QueryItem>{});
    EXPECT_EQ(Url::parse("https://e.com/?#x")->queryItems(), std::vector<QueryItem>{});
}

TEST(Url, ReplacesQueryKeepingEveryOtherByte)
{
    struct Case {
        std::string text;
        std::optional<std::string> query;
        std::string expected;
    };
    // Only the query is swapped. nullopt drops the ? as well, an empty string keeps a bare ?, the
    // fragment stays after the query, and scheme and host case are untouched.
    const Case cases[] = {
        {"HTTPS://E.com/p?utm_source=a&id=7#f", "id=7", "HTTPS://E.com/p?id=7#f"},
        {"https://e.com/p?fbclid=x#top", std::nullopt, "https://e.com/p#top"},
        {"https://e.com/p#f", "a=1", "https://e.com/p?a=1#f"},
        {"https://e.com?x", std::nullopt, "https://e.com"},
        {"mailto:a@b.c?subject=x", "", "mailto:a@b.c?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text)->withPercentEncodedQuery(c.query);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.expected);
    }
    // A replacement query containing a space is refused.
    EXPECT_FALSE(Url::parse("https://e.com/")->withPercentEncodedQuery("a b"));
}

TEST(Url, NamesLastPathComponentAndExtension)
{
    struct Case {
        std::string text;
        std::string last;
        std::string extension;
    };
    // The last component is decoded and ignores query and fragment. A root path gives "/" and no
    // path gives "". The extension is the text after the last dot, so a leading-dot name gives the
    // rest of the name and a trailing dot gives "".
    const Case cases[] = {
        {"https://a.com/x/y/", "y", ""},
        {"https://a.com/", "/", ""},
        {"https://a.com", "", ""},
        {"file:///t/x.PDF", "x.PDF", "PDF"},
        {"file:///t/x.tar.gz", "x.tar.gz", "gz"},
        {"file:///t/my%20file.txt?x#y", "my file.txt", "txt"},
        {"file:///t/.hidden", ".hidden", "hidden"},
        {"file:///t/x.", "x.", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->lastPathComponent(), c.last);
        EXPECT_EQ(url->pathExtension(), c.extension);
    }
}

TEST(Url, PercentEncodesAndDecodes)
{
    // The sets differ in what they keep. Unreserved escapes / ? & and =. The query-item set keeps
    // / and ? but escapes & = and +. The query set keeps & and /.
    EXPECT_EQ(gantrix::percentEncode("a b/\xC3\xA4?&=~", CharacterSet::unreserved()), "a%20b%2F%C3%A4%3F%26%3D~");
    EXPECT_EQ(gantrix::percentEncode("a b&c=d+e/f?", CharacterSet::urlQueryItemAllowed()), "a%20b%26c%3Dd%2Be/f?");
    EXPECT_EQ(gantrix::percentEncode("a b&c/", CharacterSet::urlQueryAllowed()), "a%20b&c/");

    struct Case {
        std::string text;
        std::optional<std::string> decoded;
    };
    // Either hex case is accepted and + is left as it is. Cut-short or non-hex escapes fail, as do
    // bytes that do not form valid UTF-8.
    const Case cases[] = {
        {"%C3%a4+x", "\xC3\xA4+x"},
        {"plain", "plain"},
        {"%zz", std::nullopt},
        {"%4", std::nullopt},
        {"%", std::nullopt},
        {"%FF", std::nullopt},
        {"%ED%A0%80", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gantrix::percentDecode(c.text), c.decoded);
    }
}

TEST(Url, ParseEncodingEncodesOnlyWhatAUrlCannotHold)
{
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // Only what a URL cannot hold is escaped: spaces, controls, non-ASCII, brackets outside the
    // host, a % that does not start a valid escape, a second #, and unsafe marks. Valid escapes
    // stay. Broken structure, such as an unclosed bracket, still fails.
    const Case cases[] = {
        {"https://example.com/a b?q=\xC3\xA4#x#y", "https://example.com/a%20b?q=%C3%A4#x%23y"},
        {"http://[::1]/[x]", "http://[::1]/%5Bx%5D"},
        {"https://e.com/%41?a=100%", "https://e.com/%41?a=100%25"},
        {"https://e.com/{x}|\"<>\\^`", "https://e.com/%7Bx%7D%7C%22%3C%3E%5C%5E%60"},
        {"https://e.com/\t\n", "https://e.com/%09%0A"},
        {"https://exa mple.com/", "https://exa%20mple.com/"},
        {"http://[::1/x y", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parseEncoding(c.text);
        ASSERT_EQ(url.has_value(), c.expected.has_value());
        if (url) {
            EXPECT_EQ(url->absoluteString(), *c.expected);
        }
    }
}

TEST(UrlComponents, BuildsEncodedUrls)
{
    UrlComponents mail;
    mail.scheme = "mailto";
    mail.path = "help@example.com";
    // setQueryItems escapes & and = inside names and values, and a nullopt value writes the name
    // alone.
    mail.setQueryItems({{"subject", "Brantle support"}, {"a&b", "c=d"}, {"flag", std::nullopt}});
    ASSERT_TRUE(mail.url());
    EXPECT_EQ(mail.url()->absoluteString(), "mailto:help@example.com?subject=Brantle%20support&a%26b=c%3Dd&flag");
    EXPECT_EQ(mail.url()->queryItems()->front(), (QueryItem{"subject", "Brantle support"}));

    UrlComponents own;
    own.scheme = "brantle";
    own.host = "open";
    // A pre-encoded query is used exactly as given.
    own.percentEncodedQuery = "url=https%3A%2F%2Fa.com&from=share";
    EXPECT_EQ(own.url()->absoluteString(), "brantle://open?url=https%3A%2F%2Fa.com&from=share");
    EXPECT_EQ(own.url()->host(), "open");

    UrlComponents web;
    web.scheme = "https";
    web.user = "a b";
    web.host = "::1";
    web.port = 8443;
    web.path = "/x y";
    web.fragment = "f g";
    // An IPv6 host gets brackets in the string, while host() returns it bare.
    EXPECT_EQ(web.string(), "https://a%20b@[::1]:8443/x%20y#f%20g");
    EXPECT_EQ(web.url()->host(), "::1");

    // A host with a path not starting with /, or a path starting with // and no host, yields no
    // URL.
    UrlComponents bad;
    bad.scheme = "https";
    bad.host = "a.com";
    bad.path = "relative";
    EXPECT_FALSE(bad.url());
    bad.host.reset();
    bad.path = "//x";
    EXPECT_FALSE(bad.url());
}
