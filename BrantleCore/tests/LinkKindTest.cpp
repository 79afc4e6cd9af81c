// Tests of LinkKind: from schemes and links, lower-case values, default-handler schemes and JSON.
#include "BrantleCore/LinkKind.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/Url.h"

namespace
{

using brantle::LinkKind;

// fromScheme lower-cases the scheme, maps http and https to web and mailto to mail. Any other
// scheme, including an empty one, is kept lower-cased as the raw value.
TEST(LinkKind, ComesFromTheScheme)
{
    struct Case {
        std::string_view scheme;
        std::string_view raw;
    };
    const Case cases[] = {
        {"http", "web"},
        {"HTTPS", "web"},
        {"Https", "web"},
        {"MAILTO", "mail"},
        {"FILE", "file"},
        {"TEL", "tel"},
        {"webcal", "webcal"},
        {"x-Custom+1", "x-custom+1"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(LinkKind::fromScheme(c.scheme).rawValue, c.raw);
    }
    EXPECT_EQ(LinkKind::fromScheme("https"), LinkKind::web());
    EXPECT_EQ(LinkKind::fromScheme("mailto"), LinkKind::mail());
    EXPECT_EQ(LinkKind::fromScheme("File"), LinkKind::file());
}

// of uses the link's scheme, so a link without one, such as "//example.com/path", yields the empty
// kind.
TEST(LinkKind, ComesFromALink)
{
    struct Case {
        std::string_view link;
        std::string_view raw;
    };
    const Case cases[] = {
        {"HTTPS://example.com/", "web"},
        {"mailto:a@b.c", "mail"},
        {"file:///tmp/x.pdf", "file"},
        {"Tel:+1", "tel"},
        {"//example.com/path", ""},
        {"relative/path", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(LinkKind::of(gantrix::Url::parse(c.link).value()).rawValue, c.raw);
    }
}

// The constructor also lower-cases, including non-ASCII letters, so LinkKind("Web") equals web().
TEST(LinkKind, RawValueIsAlwaysLowerCase)
{
    EXPECT_EQ(LinkKind("Web"), LinkKind::web());
    EXPECT_EQ(LinkKind("TEL").rawValue, "tel");
    EXPECT_EQ(LinkKind("\u00C9X").rawValue, "\u00E9x");
    EXPECT_EQ(LinkKind().rawValue, "");
}

// scheme names the scheme a default handler is looked up by. Web uses http, file has none, and
// other kinds use their own raw value.
TEST(LinkKind, NamesTheSchemeOfItsDefaultHandler)
{
    EXPECT_EQ(LinkKind::web().scheme(), "http");
    EXPECT_EQ(LinkKind::mail().scheme(), "mailto");
    EXPECT_EQ(LinkKind::file().scheme(), std::nullopt);
    EXPECT_EQ(LinkKind("tel").scheme(), "tel");
}

// probeLink builds the scheme followed by ":x". Kinds without a scheme, here file and the empty
// kind, give none.
TEST(LinkKind, ProbesWithALinkOfItsScheme)
{
    struct Case {
        LinkKind kind;
        std::optional<std::string> probe;
    };
    const Case cases[] = {
        {LinkKind::web(), "http:x"},
        {LinkKind::mail(), "mailto:x"},
        {LinkKind("tel"), "tel:x"},
        {LinkKind::file(), std::nullopt},
        {LinkKind(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.rawValue);
        const auto probe = c.kind.probeLink();
        EXPECT_EQ(probe ? std::optional(probe->absoluteString()) : std::nullopt, c.probe);
    }
}

// fromJson accepts any JSON string and lower-cases it. Null, booleans, numbers and arrays throw
// DecodingError.
TEST(LinkKind, ReadsAndWritesAString)
{
    EXPECT_EQ(LinkKind::fromJson("Mail"), LinkKind::mail());
    EXPECT_EQ(LinkKind::fromJson("anything at all").rawValue, "anything at all");
    EXPECT_EQ(LinkKind::web().toJson(), nlohmann::json("web"));
    for (const auto &bad :
        {nlohmann::json(nullptr), nlohmann::json(true), nlohmann::json(1), nlohmann::json::array()}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(LinkKind::fromJson(bad), gantrix::DecodingError);
    }
}

} // namespace
