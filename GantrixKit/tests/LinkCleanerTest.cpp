// Tests of LinkCleaner: tracking names, removing them, and leaving clean links untouched.
#include "GantrixKit/LinkCleaner.h"

#include <gtest/gtest.h>

namespace
{

using gantrix::Url;
namespace LinkCleaner = gantrix::LinkCleaner;

// Checks LinkCleaner on links parsed by this helper. isTracking is checked on single names and on
// every entry of LinkCleaner::names. clean and trackingCount are checked together on each input,
// and links without tracking items must come back equal and unchanged in text. A link that fails
// to parse is reported here, and the helper returns an empty Url so the remaining cases still run.
Url link(std::string_view text)
{
    auto url = Url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url.value_or(Url());
}

TEST(LinkCleaner, TellsTrackingNames)
{
    struct Case {
        std::string_view name;
        bool tracking;
    };
    // Only utm_ works as a prefix; the other names must match whole. Case is ignored for all of
    // them, and a percent-encoded name is not decoded before comparing.
    const Case cases[] = {
        {"utm_source", true},
        {"UTM_Source", true},
        {"utm_anything", true},
        {"utm_", true},
        {"FBCLID", true},
        {"gclid", true},
        {"srsltid", true},
        {"_hsenc", true},
        {"M\u212AT_TOK", true}, // the Kelvin sign lower-cases to "k"
        {"utm", false},
        {"utmsource", false},
        {"xutm_source", false},
        {"fbclid_x", false},
        {"utm%5Fsource", false},
        {"id", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkCleaner::isTracking(c.name), c.tracking);
    }
    for (const auto name : LinkCleaner::names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LinkCleaner::isTracking(name));
    }
}

TEST(LinkCleaner, RemovesTrackingItemsAndKeepsTheRest)
{
    struct Case {
        std::string_view input;
        std::string_view cleaned;
        std::size_t count;
    };
    // Each repeated tracking item counts. When no item remains the '?' goes as well, while a
    // fragment stays.
    const Case cases[] = {
        {"https://e.com/p?utm_source=a&id=7", "https://e.com/p?id=7", 1},
        {"https://e.com/p?utm_source=a&id=7#f", "https://e.com/p?id=7#f", 1},
        {"https://e.com/?fbclid=x", "https://e.com/", 1},
        {"https://e.com/?fbclid=x#top", "https://e.com/#top", 1},
        {"https://e.com/a?Utm_Campaign=x&gclid=y&q=1#top", "https://e.com/a?q=1#top", 2},
        {"https://e.com/?a=1&fbclid=2&fbclid=3", "https://e.com/?a=1", 2},
        {"https://e.com/?utm_anything=1&utmsource=1&xutm_source=1&fbclid_x=1",
            "https://e.com/?utmsource=1&xutm_source=1&fbclid_x=1",
            1},
        // kept items keep their encoding, order and form
        {"https://e.com/?z=%2F%20x&fbclid=1&a&b=&c=x+y&utm%5Fsource=2",
            "https://e.com/?z=%2F%20x&a&b=&c=x+y&utm%5Fsource=2",
            1},
        {"https://user@e.com:8080/p/q.html?gclid=1&k=v", "https://user@e.com:8080/p/q.html?k=v", 1},
        {"mailto:someone@e.com?subject=hi&utm_medium=mail", "mailto:someone@e.com?subject=hi", 1},
        {"/p?fbclid=1", "/p", 1},
        // nothing would be left, which is no link: it comes back as it was
        {"?utm_source=1", "?utm_source=1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const Url url = link(c.input);
        EXPECT_EQ(LinkCleaner::clean(url).absoluteString(), c.cleaned);
        // The count is taken on the original link, so the last case counts 1 even though clean
        // returns it unchanged.
        EXPECT_EQ(LinkCleaner::trackingCount(url), c.count);
    }
}

TEST(LinkCleaner, LeavesLinksWithoutTrackingByteIdentical)
{
    // Text after '#' or after a ';' in the path is not part of the query, so the tracking names
    // there are left alone. A bare '?', an empty item and repeated items are also kept.
    const std::string_view inputs[] = {
        "https://e.com",
        "https://e.com/path",
        "https://e.com/?",
        "https://e.com/?#frag",
        "HTTPS://E.COM/%7Euser/?q=a+b%20c&x=%2f&&y#f?utm_source=1",
        "https://e.com/?a=1&a=1&b",
        "https://e.com/p;utm_source=1?x=1",
        "file:///tmp/a%20b.pdf",
        "tel:+123456",
        "urn:isbn:0451450523",
    };
    for (const auto input : inputs) {
        SCOPED_TRACE(input);
        const Url url = link(input);
        EXPECT_EQ(LinkCleaner::clean(url), url);
        // The text is compared too, so case and percent-encoding must come back exactly as given.
        EXPECT_EQ(LinkCleaner::clean(url).absoluteString(), input);
        EXPECT_EQ(LinkCleaner::trackingCount(url), 0u);
    }
    // An empty Url passes through unchanged with a count of 0.
    EXPECT_EQ(LinkCleaner::clean(Url()), Url());
    EXPECT_EQ(LinkCleaner::trackingCount(Url()), 0u);
}

} // namespace
