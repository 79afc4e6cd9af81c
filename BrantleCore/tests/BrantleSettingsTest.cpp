// Tests of BrantleSettings: the stored form, round trips, strict and lenient reading, and the file store.
#include "BrantleCore/BrantleSettings.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/tests/KitTemporaryHome.h"
#include "GantrixKit/tests/StoreTestFiles.h"

namespace fs = std::filesystem;
using brantle::BrantleSettings;
using brantle::BrowserPrefs;
using brantle::Profile;
using brantle::Rule;
using gantrix::Shortcut;
using namespace gantrix::testing;
using BrantleSettingsStore = KitTemporaryHome;

namespace
{

// This is the exact stored form of a default record. Its keys appear in sorted order at every
// level, it holds one starter rule, and it has no `clipboardShortcut` key because that member is
// unset. Any change to key order, spacing or a default value fails the byte comparison.
constexpr std::string_view defaultBytes =
    R"({"browsers":{"folders":{},"hidden":[],"order":[],"profiles":{},"shown":[]},"cleanTracking":false,)"
    R"("fallbacks":{"web":{"showPicker":true}},"keepHistory":true,"noticeLostDefault":true,"onboarded":false,)"
    R"("paused":false,"previousHandlers":{},"rules":[{"contains":"","destination":{"picker":{}},"fileTypes":[],)"
    R"("hosts":[],"id":"6F1D1A6E-0000-4000-8000-000000000001","keys":4,"kind":"web","on":true,"paths":[],)"
    R"("sources":[]}],"showIcon":true})";

// This is a minimal rule with only id, kind and destination. Reading it must fill every other
// member with its default, so that the result equals `mailRuleValue()`.
constexpr const char *mailRule =
    R"({"id":"00000000-0000-4000-8000-00000000000A","kind":"mail","destination":{"nowhere":{}}})";

// This builds the same rule as reading `mailRule` does. The cases below compare the decoded text
// against this value.
Rule mailRuleValue()
{
    Rule rule;
    rule.id = gantrix::Uuid::parse("00000000-0000-4000-8000-00000000000A").value();
    rule.kind = brantle::LinkKind::mail();
    rule.destination = brantle::Destination{brantle::Destination::Nowhere{}};
    return rule;
}

// This gives the stored text as a string, so tests can compare it byte for byte and search it for
// keys.
std::string stored(const BrantleSettings &settings)
{
    return gantrix::Json::writeStoreJson(settings.toJson());
}

// Parsing comes first and `fromJson` second, so a top-level value that is not an object reaches
// `fromJson`, which throws `DecodingError` as the last loop of the member test shows.
BrantleSettings read(std::string_view text)
{
    return BrantleSettings::fromJson(gantrix::Json::parseJson(text));
}

/// A record with every member away from its default.
BrantleSettings everythingSet()
{
    BrantleSettings settings;
    // The rule is appended after the starter rule, so `rules` holds two items. The reorder check
    // swaps `rules[0]` and `rules[1]` and relies on that.
    settings.rules.push_back(mailRuleValue());
    settings.fallbacks["mail"] = brantle::Fallback{false, brantle::Target{"org.example.Mail", "Work", true, false}};
    settings.paused = true;
    settings.cleanTracking = true;
    settings.keepHistory = false;
    settings.browsers.order = {"org.mozilla.firefox", "com.google.Chrome"};
    settings.browsers.hidden = {"com.apple.Safari"};
    settings.browsers.shown = {"org.chromium.Chromium"};
    // The profile name "Me/You" contains a slash, and it must come back unchanged after the round
    // trip.
    settings.browsers.profiles["com.google.Chrome"] = {{"Default", "Me/You", true, false},
        {"Profile 2", "Work", false, true}};
    // These bytes include 0x00 and 0xFF, so the folder data has to survive the trip through the
    // stored text.
    settings.browsers.folders["com.google.Chrome"] = {0x00, 0xFF, 0x2F};
    settings.clipboardShortcut = Shortcut{9, Shortcut::Modifiers{9}};
    settings.previousHandlers = {{"web", "org.mozilla.firefox"}, {"mail", "org.example.Mail"}};
    settings.showIcon = false;
    settings.onboarded = true;
    settings.noticeLostDefault = false;
    return settings;
}

} // namespace

TEST(BrantleSettings, DefaultRecordHasExactStoredForm)
{
    const BrantleSettings defaults;
    EXPECT_EQ(stored(defaults), defaultBytes);
    EXPECT_EQ(read(defaultBytes), defaults);
    // Every member missing from "{}" takes its default, so an empty object reads as the default
    // record.
    EXPECT_EQ(read("{}"), defaults);
    EXPECT_EQ(defaults.rules, BrantleSettings::starterRules());
    EXPECT_FALSE(defaults.clipboardShortcut.has_value());
}

TEST(BrantleSettings, EveryRecordRoundTripsAndOnlyTheShortcutIsOptional)
{
    const BrantleSettings full = everythingSet();
    const std::string text = stored(full);
    EXPECT_EQ(read(text), full);
    // Writing a record that was read back must reproduce the same text, so the stored form is
    // stable.
    EXPECT_EQ(stored(read(text)), text);

    const auto keys = [](const BrantleSettings &settings) {
        return gantrix::Json::keys(settings.toJson()).size();
    };
    BrantleSettings withoutShortcut = full;
    withoutShortcut.clipboardShortcut.reset();
    // With the shortcut set there are 11 top-level keys, and without it there are 10. Only
    // `clipboardShortcut` is left out when unset; the other ten members are always written.
    EXPECT_EQ(keys(full), 11U);
    EXPECT_EQ(keys(withoutShortcut), 10U);
    EXPECT_EQ(stored(withoutShortcut).find("clipboardShortcut"), std::string::npos);

    // lists keep their order in equality; sets and maps do not depend on it
    BrantleSettings reordered = full;
    std::swap(reordered.rules[0], reordered.rules[1]);
    EXPECT_NE(reordered, full);
    reordered = full;
    std::swap(reordered.browsers.order[0], reordered.browsers.order[1]);
    EXPECT_NE(reordered, full);
    // `hidden` reads as a set, so order and duplicates do not count: ["b","a"] equals
    // ["a","b","a"].
    EXPECT_EQ(read(R"({"browsers":{"hidden":["b","a"]}})"), read(R"({"browsers":{"hidden":["a","b","a"]}})"));
}

TEST(BrantleSettings, ReadsEachMemberInItsOwnAttempt)
{
    using Edit = std::function<void(BrantleSettings &)>;
    struct Case {
        std::string json;
        Edit edit; // applied to the default record
    };
    // Each case reads one text and expects the default record with only the case's edit applied. A
    // member that is damaged or has the wrong type falls back to its default alone.
    const Case cases[] = {
        {R"({"rules":[]})",
            [](auto &s) {
                // An empty array is kept as empty rather than replaced by the starter rule. In
                // contrast, null, an object or a string leave the starter rules in place.
                s.rules.clear();
            }},
        {R"({"rules":null})", [](auto &) {}},
        {R"({"rules":{}})", [](auto &) {}},
        {R"({"rules":"x"})", [](auto &) {}},
        {std::string(R"({"rules":[)") + mailRule + R"(,{"kind":"web"},7,)" + mailRule + "]}",
            [](auto &s) {
                // Elements that cannot be read (a rule lacking id and destination, or a number)
                // are dropped. The readable ones are kept in order, duplicates included.
                s.rules = {mailRuleValue(), mailRuleValue()};
            }},
        {R"({"rules":[{"kind":"web"},null]})",
            [](auto &s) {
                // An array with nothing readable in it still replaces the starter rules, leaving
                // an empty list.
                s.rules.clear();
            }},
        {R"({"paused":1,"keepHistory":"no","showIcon":null,"onboarded":0})", [](auto &) {}},
        {R"({"paused":true,"cleanTracking":true,"keepHistory":false,"showIcon":false,"onboarded":true,)"
         R"("noticeLostDefault":false})",
            [](auto &s) {
                // All six flags are read when they are booleans. In the case before, values of
                // other types (1, "no", null, 0) each keep their default.
                s.paused = s.cleanTracking = s.onboarded = true;
                s.keepHistory = s.showIcon = s.noticeLostDefault = false;
            }},
        {R"({"fallbacks":{"web":{"showPicker":false},"mail":{"showPicker":true,"app":{}}}})", [](auto &) {}},
        {R"({"fallbacks":{"mail":{"showPicker":false}}})",
            [](auto &s) {
                // A given fallbacks map replaces the whole default map, so the default "web" entry
                // is gone, and "mail" without an app reads with no target. In the case before, one
                // bad entry (`"app":{}`) discards the whole map, the valid "web" entry included.
                s.fallbacks = {{"mail", brantle::Fallback{false, std::nullopt}}};
            }},
        {R"({"previousHandlers":{"web":"org.mozilla.firefox","mail":3}})", [](auto &) {}},
        {R"({"previousHandlers":{"web":"org.mozilla.firefox"}})",
            [](auto &s) {
                // As with fallbacks, one non-string value ("mail":3) in the case before discards
                // the whole `previousHandlers` map. A valid map replaces the default.
                s.previousHandlers = {{"web", "org.mozilla.firefox"}};
            }},
        {R"({"browsers":[]})", [](auto &) {}},
        {R"({"browsers":{"order":["a"],"hidden":["h"],"profiles":{"b":[{"id":"x"}]}}})",
            [](auto &s) {
                // A profile lacking name, found and hidden makes the whole `profiles` member keep
                // its default, while the sibling members `order` and `hidden` still apply.
                s.browsers.order = {"a"};
                s.browsers.hidden = {"h"};
            }},
        {R"({"browsers":{"order":["a",1],"shown":"x","folders":{"a":"AAEC"}}})",
            [](auto &s) {
                // An `order` with a non-string element and a `shown` that is not an array both
                // keep their defaults. The folder text "AAEC" decodes to the bytes 0, 1, 2.
                s.browsers.folders = {{"a", {0, 1, 2}}};
            }},
        {R"({"browsers":{"folders":{"a":"AAEC","b":"not base64!"},"profiles":{"b":[]}}})",
            [](auto &s) {
                // One undecodable folder value discards the whole `folders` map, while `profiles`
                // with an empty list for "b" still applies.
                s.browsers.profiles = {{"b", {}}};
            }},
        {R"({"browsers":{"profiles":{"b":[{"id":"x","name":"X","found":1,"hidden":false}]}}})", [](auto &) {}},
        {R"({"clipboardShortcut":{}})", [](auto &) {}},
        {R"({"clipboardShortcut":null})", [](auto &) {}},
        {R"({"clipboardShortcut":{"keyCode":70000,"modifiers":8}})", [](auto &) {}},
        {R"({"clipboardShortcut":{"keyCode":9,"modifiers":24}})",
            [](auto &s) {
                // An empty object, null and a keyCode of 70000 all leave the shortcut unset. A
                // keyCode of 9 with modifiers 24 is taken as given.
                s.clipboardShortcut = Shortcut{9, Shortcut::Modifiers{24}};
            }},
        {R"({"future":{"x":1},"paused":true})",
            [](auto &s) {
                // An unknown key is ignored when reading, and the check below confirms that
                // writing never carries it back.
                s.paused = true;
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        BrantleSettings expected;
        c.edit(expected);
        const BrantleSettings actual = read(c.json);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(stored(actual).find("future"), std::string::npos);
    }

    // Members fail softly, but a top-level value that is not an object makes the whole read throw.
    for (const char *notAnObject : {"[]", "null", "3", R"("settings")"}) {
        SCOPED_TRACE(notAnObject);
        EXPECT_THROW(read(notAnObject), gantrix::DecodingError);
    }
}

// A profile reads strictly: each of its four members is required and must have the right type. An
// extra key is ignored, and the array form is rejected.
TEST(Profile, ReadsStrictly)
{
    struct Case {
        const char *json;
        std::optional<Profile> expected; // nothing: the read fails
    };
    const Case cases[] = {
        {R"({"id":"Default","name":"Me","found":true,"hidden":false})", Profile{"Default", "Me", true, false}},
        {R"({"id":"a","name":"b","found":false,"hidden":true,"extra":1})", Profile{"a", "b", false, true}},
        {R"({"id":"a","name":"b","found":false})", std::nullopt},
        {R"({"id":"a","name":null,"found":false,"hidden":false})", std::nullopt},
        {R"({"id":1,"name":"b","found":false,"hidden":false})", std::nullopt},
        {R"({"id":"a","name":"b","found":"yes","hidden":false})", std::nullopt},
        {R"(["a","b",true,false])", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto json = nlohmann::json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(Profile::fromJson(json), *c.expected);
            // Each accepted profile must also survive a round trip through its own `toJson`.
            EXPECT_EQ(Profile::fromJson(c.expected->toJson()), *c.expected);
        } else {
            EXPECT_THROW(Profile::fromJson(json), gantrix::DecodingError);
        }
    }
    const Profile profile{"Default", "Me", true, false};
    // A copy of a profile must hash to the same value as the original.
    EXPECT_EQ(std::hash<Profile>{}(profile), std::hash<Profile>{}(Profile{profile}));
}

TEST_F(BrantleSettingsStore, KeptThroughTheFileStore)
{
    gantrix::Log::setStderr(false);
    const gantrix::JSONFileStore<BrantleSettings> store{root / "com.gantrix.Brantle" / "settings.json", "test"};

    store.save(BrantleSettings{});
    // Saving writes exactly the default stored form and nothing else.
    EXPECT_EQ(readText(store.url), defaultBytes);
    EXPECT_EQ(store.load(), BrantleSettings{});

    store.save(everythingSet());
    const std::string first = readText(store.url);
    // Saving the same record again rewrites identical bytes.
    store.save(everythingSet());
    EXPECT_EQ(readText(store.url), first);
    EXPECT_EQ(store.load(), everythingSet());

    // a damaged member costs only itself; a file that is no object is moved aside
    writeText(store.url, R"({"paused":1,"onboarded":true})");
    BrantleSettings expected;
    expected.onboarded = true;
    // Loading from the file uses the same lenient member reading: `paused: 1` is dropped while
    // `onboarded` is kept.
    EXPECT_EQ(store.load(), expected);
    writeText(store.url, "[]");
    gantrix::StoreLoadOutcome outcome;
    // For a file that is not an object, load returns nothing, reports `movedAside`, and the file
    // is no longer at its path.
    EXPECT_EQ(store.load(outcome), std::nullopt);
    EXPECT_EQ(outcome.status, gantrix::StoreLoadOutcome::Status::movedAside);
    EXPECT_FALSE(fs::exists(store.url));
}

TEST(Lenient, KeepsReadableElementsInOrder)
{
    using Profiles = brantle::Lenient<Profile>;
    const auto json = nlohmann::json::parse(R"([{"id":"a","name":"A","found":true,"hidden":false},1,null,{"id":"b"},)"
                                            R"({"id":"c","name":"C","found":false,"hidden":true}])");
    // Readable elements are kept in their order, while 1, null and an incomplete profile are
    // dropped. Reading an object instead of an array throws.
    EXPECT_EQ(Profiles::fromJson(json).items, (std::vector<Profile>{{"a", "A", true, false}, {"c", "C", false, true}}));
    EXPECT_TRUE(Profiles::fromJson(nlohmann::json::array()).items.empty());
    EXPECT_THROW(Profiles::fromJson(nlohmann::json::object()), gantrix::DecodingError);
}
