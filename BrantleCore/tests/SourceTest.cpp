// Tests of Source: reading, refusing and writing stored forms, the routes and comparing applications.
#include "BrantleCore/Source.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::Source;

TEST(Source, ReadsTheStoredCase)
{
    struct Case {
        std::string_view json;
        Source source;
    };
    // fromJson reads the one key that names a case. For App it reads the "_0" string; the contents
    // of the other cases are not checked, so {"ignored":1} under handoff still reads. A key that
    // names no case is ignored when one case key is present, as "extra" is beside "app".
    const Case cases[] = {
        {R"({"share":{}})", Source{Source::Share{}}},
        {R"({"handoff":{"ignored":1}})", Source{Source::Handoff{}}},
        {R"({"browserExtension":{}})", Source{Source::BrowserExtension{}}},
        {R"({"shortcuts":{}})", Source{Source::Shortcuts{}}},
        {R"({"clipboard":{}})", Source{Source::Clipboard{}}},
        {R"({"unknown":{}})", Source{Source::Unknown{}}},
        {R"({"app":{"_0":"com.Example.App"},"extra":1})", Source{Source::App{"com.Example.App"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Source::fromJson(nlohmann::json::parse(c.json)), c.source);
    }
}

TEST(Source, RefusesBadStoredForms)
{
    struct Case {
        std::string_view json;
        std::optional<std::string_view> description;
    };
    // The first three rows have no case key or two of them, and must give that exact description
    // with kind typeMismatch. The nullopt rows only have to throw a DecodingError: "app" without a
    // string "_0", a case whose value is not an object, and a top level that is not an object.
    const Case cases[] = {
        {R"({"share":{},"handoff":{}})", "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"other":{}})", "Invalid number of keys found, expected one."},
        {R"({"app":{}})", std::nullopt},
        {R"({"app":{"_0":7}})", std::nullopt},
        {R"({"share":true})", std::nullopt},
        {R"("share")", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        try {
            (void)Source::fromJson(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "read without error";
        } catch (const gantrix::DecodingError &error) {
            // Only DecodingError is caught here, so any other exception still reaches the test
            // framework, which reports it as a failure.
            if (c.description) {
                EXPECT_EQ(error.description(), *c.description);
                EXPECT_EQ(error.kind(), gantrix::DecodingError::Kind::typeMismatch);
            }
        }
    }
}

TEST(Source, WritesOneCaseObjectThatReadsBack)
{
    struct Case {
        Source source;
        std::string_view json;
    };
    const Case cases[] = {
        {Source{Source::App{"com.x"}}, R"({"app":{"_0":"com.x"}})"},
        {Source{Source::Unknown{}}, R"({"unknown":{}})"},
        {Source{Source::BrowserExtension{}}, R"({"browserExtension":{}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // Compares parsed JSON values, not text, so key order and spacing in the expected string
        // do not matter.
        EXPECT_EQ(c.source.toJson(), nlohmann::json::parse(c.json));
        // Reading the written form back must give an equal Source.
        EXPECT_EQ(Source::fromJson(c.source.toJson()), c.source);
    }
}

TEST(Source, ListsTheRoutesThatAreNoApplication)
{
    std::vector<std::string_view> names;
    for (const auto &source : Source::routes()) {
        names.push_back(source.name());
    }
    // routes returns the non-application cases in this order and leaves out Unknown; a
    // default-constructed Source is Unknown.
    EXPECT_EQ(names, (std::vector<std::string_view>{"handoff", "share", "browserExtension", "shortcuts", "clipboard"}));
    EXPECT_EQ(Source().name(), "unknown");
}

TEST(Source, ComparesApplicationsExactly)
{
    EXPECT_EQ(Source{Source::App{"com.x"}}.bundleId(), "com.x");
    EXPECT_EQ(Source{Source::Share{}}.bundleId(), std::nullopt);
    // bundleId is only set for App, and applications are compared with letter case, so "com.x" and
    // "com.X" differ.
    EXPECT_NE(Source{Source::App{"com.x"}}, Source{Source::App{"com.X"}});
    EXPECT_NE(Source{Source::Share{}}, Source{Source::Handoff{}});
}

} // namespace
