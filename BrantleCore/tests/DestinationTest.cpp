// Tests of Destination: its one-case JSON form read back, and the target of an open case.
#include "BrantleCore/Destination.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::Destination;
using brantle::Target;

// Destination is written as a single-key object naming one of four cases, with any payload under
// "_0", and must read back equal. fromJson throws gantrix::DecodingError unless exactly one case
// key with a well-formed payload is present. target() yields a Target only for the open case, and
// a default-made Destination is the picker.
TEST(Destination, WritesOneCaseThatReadsBack)
{
    struct Case {
        Destination destination;
        std::string_view json;
    };
    const Case cases[] = {
        {Destination{Destination::Picker{}}, R"({"picker":{}})"},
        {Destination{Destination::Nowhere{}}, R"({"nowhere":{}})"},
        {Destination{Destination::Script{"/home/u/bin/open.sh"}}, R"({"script":{"_0":"/home/u/bin/open.sh"}})"},
        {Destination{Destination::Open{Target{"org.mozilla.firefox", "work", true, false}}},
            R"({"open":{"_0":{"app":"org.mozilla.firefox","profile":"work","privateWindow":true,"background":false}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.destination.toJson(), nlohmann::json::parse(c.json));
        EXPECT_EQ(Destination::fromJson(nlohmann::json::parse(c.json)), c.destination);
    }
}

TEST(Destination, ReadsExactlyOneCase)
{
    struct Case {
        std::string_view json;
        std::optional<std::string_view> name;
        std::optional<std::string_view> description = std::nullopt;
    };
    // Extra keys that name no case, like "x", are ignored, as is a payload under a case that takes
    // none. Two case keys, or only an unknown key, fail with the key-count message. A wrong
    // payload type, an open target without "app", or a non-object fail with any description.
    const Case cases[] = {
        {R"({"picker":{},"x":1})", "picker"},
        {R"({"nowhere":{"_0":"ignored"}})", "nowhere"},
        {R"({"open":{"_0":{"app":"a"}},"picker":{}})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({"other":{}})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({"picker":true})", std::nullopt},
        {R"({"open":{"_0":{"profile":"p"}}})", std::nullopt},
        {R"({"open":{}})", std::nullopt},
        {R"({"script":{"_0":null}})", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto json = nlohmann::json::parse(c.json);
        // Cases with a name must read and give that case; every other case must throw
        // DecodingError.
        if (c.name) {
            EXPECT_EQ(Destination::fromJson(json).name(), *c.name);
            continue;
        }
        try {
            (void)Destination::fromJson(json);
            ADD_FAILURE() << "read without error";
        } catch (const gantrix::DecodingError &error) {
            if (c.description) {
                EXPECT_EQ(error.description(), *c.description);
            }
        }
    }
}

TEST(Destination, GivesTheTargetOfAnOpenCaseOnly)
{
    const Target target{"com.x", std::nullopt, false, false};
    // target() returns an optional, empty for every case but open.
    EXPECT_EQ(Destination{Destination::Open{target}}.target(), target);
    EXPECT_EQ(Destination{Destination::Script{"/x"}}.target(), std::nullopt);
    EXPECT_EQ(Destination{}.name(), "picker");
}

} // namespace
