// Tests of Fallback: reading and writing its application, and failing whole on bad members.
#include "BrantleCore/Fallback.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::Fallback;
using brantle::Target;

// Fallback holds a showPicker switch, always written, and an optional Target. A missing or null
// app reads as absent and is left out when written. A present app is written with all four Target
// fields, privateWindow and background appearing as false when the input omitted them.
TEST(Fallback, ReadsAndWritesItsApplicationOnlyWhenPresent)
{
    struct Case {
        std::string_view json;
        Fallback fallback;
        std::string_view written;
    };
    const Case cases[] = {
        {R"({"showPicker":true})", Fallback{true, std::nullopt}, R"({"showPicker":true})"},
        {R"({"showPicker":false,"app":null})", Fallback{false, std::nullopt}, R"({"showPicker":false})"},
        {R"({"showPicker":false,"app":{"app":"com.x","profile":"p"}})",
            Fallback{false, Target{"com.x", "p", false, false}},
            R"({"showPicker":false,"app":{"app":"com.x","profile":"p","privateWindow":false,"background":false}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Fallback fallback = Fallback::fromJson(nlohmann::json::parse(c.json));
        EXPECT_EQ(fallback, c.fallback);
        EXPECT_EQ(fallback.toJson(), nlohmann::json::parse(c.written));
    }
}

TEST(Fallback, FailsWholeOnABadApplicationOrSwitch)
{
    // A malformed app, whether an empty object or a bare string, makes the whole read throw
    // instead of dropping that member. So does a missing showPicker or one that is not a boolean.
    for (const auto bad : {R"({"showPicker":true,"app":{}})",
             R"({"showPicker":true,"app":"com.x"})",
             R"({"app":{"app":"com.x"}})",
             R"({"showPicker":1})",
             R"({"showPicker":null})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Fallback::fromJson(nlohmann::json::parse(bad)), gantrix::DecodingError);
    }
}

} // namespace
