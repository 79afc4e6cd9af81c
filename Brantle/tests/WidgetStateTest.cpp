// Tests of the widget state and its file: keys read and written, when it is written, and its privacy.
#include "BrantleCore/WidgetState.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Brantle/tests/ModelFixture.h"
#include "BrantleCore/WidgetFile.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Log.h"

using namespace brantle;
using brantle::test::ModelFixture;
namespace fs = std::filesystem;

namespace
{

// Returns where the widget's file should be: the model's shared folder joined with a name built
// from the model's scheme (the scheme "brantle-beta" gives "brantle-beta-widget.json", as a later
// test checks).
fs::path widgetFile(const BrantleModel &model)
{
    return *model.context().folders().shared / WidgetFile::name(model.scheme());
}

// Treats empty text as no state, so a test can ASSERT_TRUE on the result instead of handing an
// empty string to the JSON parser, which would throw.
std::optional<WidgetState> readWidget(const BrantleModel &model)
{
    const std::string text = ModelFixture::readFile(widgetFile(model));
    if (text.empty()) {
        return std::nullopt;
    }
    return WidgetState::fromJson(nlohmann::json::parse(text));
}

// Builds a rule with an empty destination whose only meaningful setting is whether it is on, so
// tests can control the widget's count of rules.
Rule ruleOn(bool on)
{
    Rule rule;
    rule.on = on;
    rule.destination = Destination{};
    return rule;
}

} // namespace

TEST(WidgetState, WritesAndReadsItsFiveKeys)
{
    // The state holds five fields: paused, isDefault, the fallback's name, the number of rules and
    // the key.
    const WidgetState state{true, false, "Firefox", 2, "6F1D1A6E-0000-4000-8000-000000000001"};
    const nlohmann::json json = state.toJson();
    EXPECT_EQ(json.size(), 5U);
    EXPECT_EQ(json, nlohmann::json::parse(R"({"paused":true,"isDefault":false,"fallback":"Firefox","rules":2,
        "key":"6F1D1A6E-0000-4000-8000-000000000001"})"));
    // The encoded form must be a single compact line, with no space or newline anywhere.
    EXPECT_EQ(state.encoded().find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(WidgetState::fromJson(nlohmann::json::parse(state.encoded())), state);

    // A key that the state does not know is ignored when reading, not rejected.
    nlohmann::json more = json;
    more["extra"] = 1;
    EXPECT_EQ(WidgetState::fromJson(more), state);
}

TEST(WidgetState, RefusesMissingOrMistypedKeys)
{
    const nlohmann::json good = WidgetState{false, true, "Safari", 1, "K"}.toJson();
    struct Case {
        const char *key;
        std::optional<nlohmann::json> value; ///< none removes the key
    };
    // Each case breaks one key of an otherwise valid object, either by removing it or by giving it
    // the wrong JSON type. A fractional number where a count is expected, and null where a string
    // is expected, both count as the wrong type.
    const std::vector<Case> cases{
        {"paused", std::nullopt},
        {"key", std::nullopt},
        {"paused", 1},
        {"isDefault", "true"},
        {"fallback", nullptr},
        {"rules", true},
        {"rules", 1.5},
        {"key", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.value ? c.value->dump() : "missing"));
        nlohmann::json bad = good;
        if (c.value) {
            bad[c.key] = *c.value;
        } else {
            bad.erase(c.key);
        }
        // EXPECT_THROW passes only for gantrix::DecodingError or a type derived from it, so any
        // other exception from parsing fails the case.
        EXPECT_THROW(WidgetState::fromJson(bad), gantrix::DecodingError);
    }
    // A top-level value that is not an object is refused as well.
    EXPECT_THROW(WidgetState::fromJson(nlohmann::json::array()), gantrix::DecodingError);
}

TEST(WidgetFile, WrittenWhenTheStateChangesOnly)
{
    ModelFixture fx;
    BrantleModel &model = fx.makeModel();
    model.editSettings([](BrantleSettings &settings) {
        // With the rules on, off and on, the widget counts two: only rules that are on are
        // counted.
        settings.rules = {ruleOn(true), ruleOn(false), ruleOn(true)};
    });
    model.widget().refreshWidget();
    const auto first = readWidget(model);
    ASSERT_TRUE(first);
    // The settings name no fallback browser and the fixture registers no default handlers, so this
    // expects the picker and isDefault false.
    EXPECT_EQ(*first, (WidgetState{false, false, "the picker", 2, model.widgetKey()}));
    // the key that pauses routing is for this user only
    EXPECT_EQ(fs::status(widgetFile(model)).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);

    // the same state is not written again
    fs::remove(widgetFile(model));
    // The file was deleted, but the state is unchanged, so refreshing writes nothing. The
    // comparison is with the last state written, not with what is on disk.
    model.widget().refreshWidget();
    EXPECT_FALSE(fs::exists(widgetFile(model)));

    model.editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    // Pausing changes the state, so this refresh writes again, and the rule count carries over
    // unchanged.
    model.widget().refreshWidget();
    const auto paused = readWidget(model);
    ASSERT_TRUE(paused);
    EXPECT_TRUE(paused->paused);
    EXPECT_EQ(paused->rules, 2);
}

TEST(WidgetFile, NamesTheBrowserThatTakesUnclaimedLinks)
{
    struct Case {
        const char *label;
        bool showPicker;
        std::optional<std::string> fallbackApp;
        bool paused;
        bool otherBrowserInstalled;
        std::string expected; ///< what "<n> rules, then <expected>." or "...straight to <expected>." names
    };
    const std::vector<Case> cases{
        {"installed fallback browser", false, "org.example.Fast", false, true, "Fast Browser"},
        {"fallback not installed: its known name", false, "org.mozilla.firefox", false, false, "Firefox"},
        {"the picker, a browser chosen for paused links", true, "org.example.Fast", false, true, "the picker"},
        {"the picker, with a browser to fall back on", true, std::nullopt, false, true, "the picker"},
        {"paused: the picker is passed by", true, "org.example.Fast", true, true, "Fast Browser"},
        {"paused, with a browser to fall back on", true, std::nullopt, true, true, "Fast Browser"},
        {"paused, nothing installed", true, std::nullopt, true, false, "No browser"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh fixture, so apps installed and settings made in one case do not
        // leak into the next.
        ModelFixture fx;
        if (c.otherBrowserInstalled) {
            fx.addApp("org.example.Fast", "Fast Browser");
        }
        BrantleModel &model = fx.makeModel();
        model.editSettings([&c](BrantleSettings &settings) {
            Fallback fallback;
            fallback.showPicker = c.showPicker;
            if (c.fallbackApp) {
                fallback.app = Target{*c.fallbackApp, std::nullopt, false, false};
            }
            settings.fallbacks["web"] = fallback;
            settings.paused = c.paused;
        });
        model.widget().refreshWidget();
        const auto state = readWidget(model);
        ASSERT_TRUE(state);
        // Paused routing passes by the picker. With no fallback app set, it names the one browser
        // that is installed, or "No browser" when there is none. A fallback that is not installed
        // is named by its known name.
        EXPECT_EQ(state->fallback, c.expected);
    }
}

TEST(WidgetFile, DefaultOnlyWithBothWebSchemes)
{
    struct Case {
        const char *label;
        std::optional<std::string> http;
        std::optional<std::string> https;
        bool expected;
    };
    const std::vector<Case> cases{
        {"both", "com.gantrix.Brantle.desktop", "com.gantrix.Brantle.desktop", true},
        {"http only", "com.gantrix.Brantle.desktop", "org.example.Fast.desktop", false},
        {"https missing", "com.gantrix.Brantle.desktop", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ModelFixture fx;
        // Here isDefault is true only when both http and https resolve to this program's own
        // desktop entry.
        fx.addApp(ModelFixture::selfID, "Brantle");
        fx.addApp("org.example.Fast", "Fast Browser");
        if (c.http) {
            fx.registry.defaults["http"] = *c.http;
        }
        if (c.https) {
            fx.registry.defaults["https"] = *c.https;
        }
        BrantleModel &model = fx.makeModel();
        model.widget().refreshWidget();
        const auto state = readWidget(model);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->isDefault, c.expected);
    }
}

TEST(WidgetFile, NamedAfterTheOwnScheme)
{
    // The bundle info is global, so it is saved here and restored after the scope. The inner scope
    // ends the fixture before the restore, and EXPECT (unlike ASSERT) does not return early, so
    // the restore always runs.
    const nlohmann::json saved = gantrix::Bundle::mainInfo();
    gantrix::Bundle::registerMainInfo({{"BrantleURLScheme", "brantle-beta"}});
    {
        ModelFixture fx;
        BrantleModel &model = fx.makeModel();
        model.widget().refreshWidget();
        EXPECT_TRUE(fs::exists(*model.context().folders().shared / "brantle-beta-widget.json"));
    }
    gantrix::Bundle::registerMainInfo(saved);
}

TEST(WidgetFile, TheKeyNeverLiesWhereOthersCanReadIt)
{
    ModelFixture fx;
    BrantleModel &model = fx.makeModel();
    const fs::path folder = *model.context().folders().shared;
    // a folder that is already there, open to everyone
    fs::create_directories(folder);
    // Makes the shared folder readable by others. The refresh must then narrow it to the owner
    // alone before it writes the key.
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
    model.widget().refreshWidget();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(widgetFile(model)).permissions() & fs::perms::all, gantrix::secretFileMode);

    // a folder of another user cannot be closed: nothing is written into it, and the log says why
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user needs root";
    }
    // Removed so that the later check for the file's absence means nothing new was written.
    fs::remove(widgetFile(model));
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
    // Clearing the log means the search below sees only entries from this refresh.
    gantrix::Log::clearRecent();
    // Pausing makes the state differ from the last one written. Without it, the refresh would skip
    // writing for that reason alone, and the absence of the file would prove nothing.
    model.editSettings([](BrantleSettings &settings) {
        settings.paused = true;
    });
    model.widget().refreshWidget();
    EXPECT_FALSE(fs::exists(widgetFile(model)));
    bool logged = false;
    // The refusal is looked for as a substring in any recent log entry.
    for (const auto &entry : gantrix::Log::recentEntries()) {
        logged = logged || entry.message.find("belongs to another user") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}
