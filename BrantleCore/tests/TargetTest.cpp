// Tests of Target: lenient optional members and the required application.
#include "BrantleCore/Target.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::Target;

TEST(Target, ReadsOptionalMembersLeniently)
{
    struct Case {
        std::string_view json;
        Target target;
        std::string_view written;
    };
    // A member with the wrong type or a null value is read as absent rather than failing: profile
    // becomes nullopt and each flag becomes false. Keys that name no member are dropped. The
    // written form leaves out an absent profile but always writes both flags.
    const Case cases[] = {
        {R"({"app":"x","profile":null,"privateWindow":"yes"})",
            Target{"x", std::nullopt, false, false},
            R"({"app":"x","background":false,"privateWindow":false})"},
        {R"({"app":"x","profile":7,"privateWindow":1,"background":null})",
            Target{"x", std::nullopt, false, false},
            R"({"app":"x","background":false,"privateWindow":false})"},
        {R"({"app":"x","profile":"Default","privateWindow":true,"background":true,"other":1})",
            Target{"x", "Default", true, true},
            R"({"app":"x","profile":"Default","background":true,"privateWindow":true})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Target target = Target::fromJson(nlohmann::json::parse(c.json));
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(target.toJson(), nlohmann::json::parse(c.written));
    }
}

TEST(Target, NeedsAnApplication)
{
    // The app member must be present and a string, and the top level must be an object; a null, a
    // number, a bare string or an array each throws.
    for (const auto bad : {R"({})", R"({"app":null})", R"({"app":1})", R"("x")", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Target::fromJson(nlohmann::json::parse(bad)), gantrix::DecodingError);
    }
}

} // namespace
