// Tests of the widget's configuration: strict state-file reading, the timeline and the settings link.
#include "BrantleWidget/BrantleWidget.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BrantleWidget/tests/WidgetTestSupport.h"
#include "GantrixKit/Bundle.h"

using namespace brantle;
namespace fs = std::filesystem;

TEST(BrantleWidget, ReadsTheStateFileStrictly)
{
    const fs::path folder = test::freshFolder("load");
    const std::string full = R"({"paused":true,"isDefault":false,"fallback":"F","rules":2,"key":"K")";
    struct Case {
        std::string text;
        std::optional<WidgetState> expected;
        const char *why;
    };
    // Every case rewrites the same file. The first two parse; the rest check that a wrongly typed
    // value, a missing or null key, or text that is not a JSON object gives nothing rather than
    // partial defaults.
    const Case cases[] = {
        {full + "}", WidgetState{true, false, "F", 2, "K"}, "the five keys"},
        {full + R"(,"x":0})", WidgetState{true, false, "F", 2, "K"}, "an extra key is ignored"},
        {R"({"paused":false,"isDefault":true,"fallback":"F","rules":"3","key":"K"})", std::nullopt, "rules as text"},
        {R"({"paused":false,"isDefault":true,"fallback":"F","rules":3})", std::nullopt, "no key"},
        {R"({"paused":false,"isDefault":true,"fallback":"F","rules":3,"key":null})", std::nullopt, "a null key"},
        {R"({"paused":0,"isDefault":true,"fallback":"F","rules":3,"key":"K"})", std::nullopt, "a number as a flag"},
        {R"({"paused":false,"isDefault":true,"fallback":"F","rules":3.5,"key":"K"})", std::nullopt, "a fraction"},
        {"not json", std::nullopt, "no JSON"},
        {"[]", std::nullopt, "not an object"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        test::replaceFile(folder / "brantle-widget.json", c.text);
        // With scheme brantle, load reads brantle-widget.json in the folder passed.
        EXPECT_EQ(BrantleWidget::load(folder, "brantle"), c.expected);
    }
    // the file belongs to one scheme; another scheme's widget looks for another file
    test::replaceFile(folder / "brantle-widget.json", full + "}");
    EXPECT_EQ(BrantleWidget::load(folder, "other"), std::nullopt);
    // A folder that does not exist also gives nothing rather than an error.
    EXPECT_EQ(BrantleWidget::load(folder / "missing", "brantle"), std::nullopt);
}

TEST(BrantleWidget, TimelineIsOneEntryOfTheFileOrTheSample)
{
    const fs::path data = test::freshFolder("timeline");
    // XDG_DATA_HOME is pointed at a fresh folder so container() resolves under it. It is unset at
    // the end so later tests see the real value.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // "Safari" in Linux English
    const WidgetState sample{false, true, "your browser", 3, ""};
    EXPECT_EQ(BrantleWidget::sample(), sample);
    EXPECT_EQ(BrantleWidget::container(), data / "GNTX.com.gantrix.quib");

    // no file yet
    EXPECT_EQ(BrantleWidget::Provider::snapshot().state, sample);
    const auto empty = BrantleWidget::Provider::timeline();
    // With no file, the timeline still holds exactly one entry, the sample, and its policy is
    // never.
    ASSERT_EQ(empty.entries.size(), 1U);
    EXPECT_EQ(empty.entries.front().state, sample);
    EXPECT_EQ(empty.policy, BrantleWidget::ReloadPolicy::never);

    fs::create_directories(data / "GNTX.com.gantrix.quib");
    test::replaceFile(data / "GNTX.com.gantrix.quib/brantle-widget.json",
        WidgetState{true, true, "Firefox", 7, "KEY-1"}.encoded());
    EXPECT_EQ(BrantleWidget::Provider::timeline().entries.front().state,
        (WidgetState{true, true, "Firefox", 7, "KEY-1"}));
    // the placeholder never reads the file
    EXPECT_EQ(BrantleWidget::Provider::placeholder().state, sample);

    // the widget's scheme names the file it reads
    gantrix::Bundle::registerMainInfo(nlohmann::json{{"BrantleURLScheme", "other"}});
    EXPECT_EQ(BrantleWidget::Provider::snapshot().state, sample);
    // An empty info object is registered again so later tests see the default scheme.
    gantrix::Bundle::registerMainInfo(nlohmann::json::object());
    unsetenv("XDG_DATA_HOME");
}

TEST(BrantleWidget, SettingsLinkIsTheOwnSchemesSettingsURL)
{
    EXPECT_EQ(BrantleWidget::settingsURL("brantle"), "brantle://settings");
    // The scheme's case is kept as given, and a scheme with a space gives no URL.
    EXPECT_EQ(BrantleWidget::settingsURL("BRANTLE"), "BRANTLE://settings");
    EXPECT_EQ(BrantleWidget::settingsURL("bad scheme"), std::nullopt);
}
