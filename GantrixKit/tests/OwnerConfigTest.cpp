// Tests of OwnerConfig: text entries, placeholders, product names, addresses and update keys.
#include "GantrixKit/OwnerConfig.h"

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BuildPaths.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Copy.h"
#include "GantrixKit/QuibCatalog.h"

using gantrix::OwnerConfig;
using gantrix::Product;
using Info = std::map<std::string, std::string, std::less<>>;

TEST(OwnerConfig, KeepsOnlyTextEntriesOfTheDictionary)
{
    const auto dictionary = nlohmann::json::parse(R"({
        "CFBundleName": "Brantle", "count": 3, "flag": true, "list": ["a"], "nested": {"a": "b"}, "none": null,
        "empty": ""
    })");
    // Only string values survive, the empty string included. Numbers, booleans, arrays, objects
    // and null are dropped, and a JSON array yields an empty info.
    EXPECT_EQ(OwnerConfig::fromDictionary(dictionary).info, (Info{{"CFBundleName", "Brantle"}, {"empty", ""}}));
    EXPECT_TRUE(OwnerConfig::fromDictionary(nlohmann::json::array()).info.empty());
}

TEST(OwnerConfig, ValueTreatsMissingEmptyAndPlaceholderAsAbsent)
{
    const OwnerConfig config{{
        {"plain", "support@example.com"},
        {"empty", ""},
        {"marker", "PLACEHOLDER"},
        {"inside", "my PLACEHOLDER name"},
        {"lower", "placeholder"},
        {"blanks", "   "},
        {"padded", " a "},
    }};
    struct Case {
        const char *key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"plain", "support@example.com"},
        {"missing", std::nullopt},
        {"empty", std::nullopt},
        {"marker", std::nullopt},
        {"inside", std::nullopt},
        {"lower", "placeholder"},
        {"blanks", "   "},
        {"padded", " a "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // value treats a missing key, an empty string or any text containing the uppercase
        // PLACEHOLDER marker as absent. The marker check is case-sensitive, so lowercase passes.
        // Whitespace is neither trimmed nor counted as empty.
        EXPECT_EQ(config.value(c.key), c.expected);
    }
}

TEST(OwnerConfig, ProductFallsBackFromDisplayNameToBundleNameToQuestionMark)
{
    struct Case {
        const char *name;
        Info info;
        Product expected;
    };
    const Case cases[] = {
        {"display name first",
            {{"CFBundleDisplayName", "Shown"}, {"CFBundleName", "Bundle"}, {"GXQuibName", "Quib"}},
            {"Shown", "Quib"}},
        {"bundle name second", {{"CFBundleName", "Bundle"}}, {"Bundle", "?"}},
        {"placeholders", {{"CFBundleDisplayName", "PLACEHOLDER"}, {"CFBundleName", "PLACEHOLDER"}}, {"?", "?"}},
        {"placeholder display name",
            {{"CFBundleDisplayName", "PLACEHOLDER"}, {"CFBundleName", "Bundle"}},
            {"Bundle", "?"}},
        {"suite placeholder in words", {{"CFBundleName", "B"}, {"GXQuibName", "the PLACEHOLDER suite"}}, {"B", "?"}},
        {"nothing", {}, {"?", "?"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The product name tries CFBundleDisplayName, then CFBundleName, then "?". A placeholder
        // value counts as absent and falls through to the next key. quibName comes only from
        // GXQuibName and is "?" without it.
        EXPECT_EQ(OwnerConfig{c.info}.product(), c.expected);
    }
}

TEST(OwnerConfig, AddressesAndReleaseDayParseOrStayAbsent)
{
    const OwnerConfig config{{
        {"GXSiteURL", "not a url"},
        {"GXQuibAppsURL", "https://apps.example.com/quib-apps.json"},
        {"GXVaribinURL", "relative/page"},
        {"GXSupportEmail", "help@example.org"},
        {"GXReleaseDate", "2024-01-05"},
    }};
    EXPECT_EQ(config.value("GXSiteURL"), "not a url");
    // value still returns the raw text, but siteURL gives nothing because the text does not parse
    // as an address.
    EXPECT_EQ(config.siteURL(), std::nullopt);
    ASSERT_TRUE(config.quibAppsURL().has_value());
    EXPECT_EQ(config.quibAppsURL()->absoluteString(), "https://apps.example.com/quib-apps.json");
    ASSERT_TRUE(config.varibinURL().has_value());
    // A relative reference is accepted and kept exactly as written.
    EXPECT_EQ(config.varibinURL()->absoluteString(), "relative/page");
    EXPECT_EQ(config.supportEmail(), "help@example.org");
    // Release days parse only a four-digit year with two-digit month and day. An impossible
    // calendar day, unpadded fields, a placeholder or an empty value give none.
    EXPECT_EQ(config.releaseDay(), gantrix::ReleaseDay{19727});

    for (const char *date : {"2023-02-30", "2024-1-5", "PLACEHOLDER", ""}) {
        SCOPED_TRACE(date);
        EXPECT_EQ((OwnerConfig{{{"GXReleaseDate", date}}}.releaseDay()), std::nullopt);
    }
}

TEST(OwnerConfig, UpdatesNeedBothFeedAndKey)
{
    const std::string feed(OwnerConfig::feedUrlKey);
    const std::string key(OwnerConfig::publicKeyKey);
    struct Case {
        const char *name;
        Info info;
        bool configured;
    };
    const Case cases[] = {
        {"both set", {{feed, "https://example.com/appcast.xml"}, {key, "abc="}}, true},
        {"any text counts", {{feed, "x"}, {key, " "}}, true},
        {"no key", {{feed, "https://example.com/appcast.xml"}}, false},
        {"no feed", {{key, "abc="}}, false},
        {"empty feed", {{feed, ""}, {key, "abc="}}, false},
        {"placeholder key", {{feed, "https://example.com/appcast.xml"}, {key, "PLACEHOLDER"}}, false},
        {"placeholder feed", {{feed, "https://PLACEHOLDER/appcast.xml"}, {key, "abc="}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Updates need both the feed address and the public key to pass value's rules. Any other
        // text counts, even one space. A placeholder anywhere, even inside the feed's host, turns
        // updates off.
        EXPECT_EQ(OwnerConfig{c.info}.updatesConfigured(), c.configured);
    }
}

TEST(OwnerConfig, DebugOverridesChangeNothing)
{
    const OwnerConfig config{{{"CFBundleName", "Brantle"}}};
    // With these arguments, and with none, debugOverrides returns a config equal to the original
    // whichever way the flag is set.
    EXPECT_EQ(config.debugOverrides({"prog", "--state-dir", "/tmp/x", "--render"}, true), config);
    EXPECT_EQ(config.debugOverrides({}, false), config);
}

TEST(OwnerConfig, MainReadsTheRegisteredInfo)
{
    // The main bundle info is shared by the whole process. The test saves it and restores it
    // afterwards, so later tests see the original. EXPECT does not abort, so the restore runs even
    // on failure.
    const nlohmann::json saved = gantrix::Bundle::mainInfo();
    gantrix::Bundle::registerMainInfo(nlohmann::json{{"CFBundleDisplayName", "Shown"}, {"CFBundleVersion", 7}});
    // main() applies the same filtering as fromDictionary, so the numeric CFBundleVersion is
    // dropped.
    EXPECT_EQ(OwnerConfig::main().info, (Info{{"CFBundleDisplayName", "Shown"}}));
    gantrix::Bundle::registerMainInfo(saved);
}

TEST(OwnerConfig, ShippedIdentityNamesNoPlaceholder)
{
    // the application's information as the build configured it, and everything About, the report and the catalog
    // show from it and from the built-in catalog
    std::ifstream in(std::string(BRANTLE_BUILD_DIR) + "/Brantle/main/Info.json");
    // ASSERT ends the test here if the build output is missing, since every later check reads it.
    ASSERT_TRUE(in.good()) << "the build writes the application's Info.json when it is configured";
    const nlohmann::json info = nlohmann::json::parse(in);
    const OwnerConfig config = OwnerConfig::fromDictionary(info);
    EXPECT_EQ(config.value("CFBundleIdentifier"), "com.gantrix.Brantle");
    EXPECT_EQ(config.value("BrantleURLScheme"), "brantle");
    EXPECT_EQ(config.product().name, "Brantle");
    EXPECT_NE(config.product().quibName, "?");
    EXPECT_TRUE(config.releaseDay().has_value());
    // the version is the project's, with a build number beside it
    EXPECT_TRUE(
        std::regex_match(config.value("CFBundleShortVersionString").value_or(""), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_TRUE(std::regex_match(config.value("CFBundleVersion").value_or(""), std::regex(R"([1-9]\d*)")));

    // An absent address becomes empty text, so it still joins the scan without matching.
    const auto text = [](const std::optional<gantrix::Url> &url) {
        return url ? url->absoluteString() : std::string();
    };
    const std::string support = config.supportEmail().value_or("");
    struct Case {
        std::string label;
        std::string text;
    };
    std::vector<Case> cases{
        {"information", info.dump()},
        {"support address", support},
        {"support line", support.empty() ? std::string() : gantrix::Copy::Settings::supportLine(support)},
        {"report caption",
            support.empty() ? std::string() : gantrix::Copy::Diagnostics::caption(support, config.product())},
        {"site", text(config.siteURL())},
        {"catalog address", text(config.quibAppsURL())},
        {"suite offer", text(config.varibinURL())},
    };
    std::ifstream catalog(std::string(BRANTLE_SOURCE_DIR) + "/GantrixKit/Resources/quib-apps.json");
    ASSERT_TRUE(catalog.good());
    cases.push_back({"built-in catalog", nlohmann::json::parse(catalog).dump()});
    // Each bundled catalog row adds its name, line and address, joined by spaces, as one scanned
    // text.
    for (const gantrix::QuibCatalog::App &app : gantrix::QuibCatalog::bundled("")) {
        cases.push_back({"catalog row " + app.id, app.name + " " + app.line + " " + app.url.absoluteString()});
    }
    // The pattern flags reserved example domains as whole words, and a PLACEHOLDER@ address,
    // ignoring case. Every gathered text must contain neither.
    static const std::regex placeholder(R"(\bexample\.(com|org|net)\b|PLACEHOLDER@)", std::regex::icase);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label + ": " + c.text);
        EXPECT_FALSE(std::regex_search(c.text, placeholder));
    }
}
