// Tests of AppContext: version and build texts, state built from arguments, defaults suite, current.
#include "GantrixKit/AppContext.h"

#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/Bundle.h"
#include "SeamTestSupport.h"
#include "testsupport/MainInfo.h"

using namespace gantrix;
using testsupport::MainInfo;

namespace
{

OwnerConfig config(const nlohmann::json &dictionary)
{
    // Lets each test write the owner config as a JSON literal.
    return OwnerConfig::fromDictionary(dictionary);
}

} // namespace

// version and build are read from the main bundle's info on every call, so each case's info takes
// effect without building a new context. A missing key or a non-text value gives version "1.0" and
// an empty build.
TEST(AppContext, ReadsVersionAndBuildFromTheMainBundleEachTime)
{
    struct Case {
        const char *name;
        nlohmann::json info;
        std::string version;
        std::string build;
    };
    const Case cases[] = {
        {"both set", {{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "41"}}, "2.3", "41"},
        {"both missing", nlohmann::json::object(), "1.0", ""},
        {"not text", {{"CFBundleShortVersionString", 2}, {"CFBundleVersion", 41}}, "1.0", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's info applies only until this object goes out of scope at the end of the loop
        // turn.
        const MainInfo info(c.info);
        EXPECT_EQ(AppContext::version(), c.version);
        EXPECT_EQ(AppContext::build(), c.build);
    }
}

TEST(AppContext, BuildsItsStateOnceFromItsArguments)
{
    const SeamTestSupport::TempHome home;
    // The last argument is false, so this is a normal run.
    const AppContext context("com.gantrix.Brantle",
        AccentPair::brantle(),
        config({{"CFBundleName", "Brantle"}, {"GXQuibName", "PLACEHOLDER"}, {"CFBundleVersion", 7}}),
        {"/usr/bin/brantle", "--state-dir", "/tmp/ignored"},
        false);
    EXPECT_EQ(context.bundleId(), "com.gantrix.Brantle");
    EXPECT_EQ(context.product(), (Product{"Brantle", "?"}));
    EXPECT_EQ(context.config().value("CFBundleName"), "Brantle");
    EXPECT_EQ(context.accent(), AccentPair::brantle());
    // a normal run ignores "--state-dir": the user's folders, the standard defaults
    EXPECT_EQ(context.folders().app, home.configHome() / "com.gantrix.Brantle");
    EXPECT_FALSE(context.folders().defaultsSuite);
    EXPECT_EQ(context.defaults(), UserDefaults::standard("com.gantrix.Brantle"));
}

TEST(AppContext, UsesTheScriptedRunsDefaultsSuite)
{
    const SeamTestSupport::TempHome home;
    const auto state = home.root() / "state";
    const AppContext context("com.gantrix.Brantle",
        AccentPair::brantle(),
        {},
        {"brantle", "--state-dir", state.string()},
        true);
    EXPECT_EQ(context.folders().app, state / "com.gantrix.Brantle");
    ASSERT_TRUE(context.folders().defaultsSuite);
    EXPECT_EQ(context.defaults(), *UserDefaults::suite(*context.folders().defaultsSuite));
    // An empty config gives "?" for both parts of the product.
    EXPECT_EQ(context.product(), (Product{"?", "?"}));
}

TEST(AppContext, CurrentIsTheLatestLivingContext)
{
    const SeamTestSupport::TempHome home;
    // No context exists before the first one is built.
    EXPECT_EQ(AppContext::current(), nullptr);
    auto first = std::make_unique<AppContext>("a.first",
        AccentPair::standard(),
        OwnerConfig{},
        std::vector<std::string>{},
        false);
    EXPECT_EQ(AppContext::current(), first.get());
    {
        const AppContext second("a.second", AccentPair::standard(), OwnerConfig{}, {}, false);
        EXPECT_EQ(AppContext::current(), &second);
        first.reset();
        // releasing an older context leaves the latest in place
        EXPECT_EQ(AppContext::current(), &second);
    }
    // Both contexts are gone by now, so current returns null rather than a dangling pointer.
    EXPECT_EQ(AppContext::current(), nullptr);
}
