// Tests of Decision's reasons: writing and reading every case, and refusing unreadable forms.
#include "BrantleCore/Decision.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

using namespace brantle;
using nlohmann::json;

namespace
{

// Each Why case must survive a round trip: its name, its JSON form as a single-key object naming
// the case with any payload under "_0", and a read back that compares and hashes equal. Any form
// fromJson cannot read must throw gantrix::DecodingError. ruleId is dereferenced straight from
// parse, so its text must stay a valid identifier or every test here fails at start.
const gantrix::Uuid ruleId = *gantrix::Uuid::parse("6F1D1A6E-0000-4000-8000-000000000001");

} // namespace

TEST(Why, WritesAndReadsEveryCase)
{
    struct Case {
        Why why;
        const char *name;
        const char *stored;
    };
    // The two unanswered entries share one name and differ only in the stored cause, so the name
    // alone does not tell values apart.
    const Case cases[] = {
        {Why{Why::Rule{ruleId}}, "rule", R"({"rule":{"_0":"6F1D1A6E-0000-4000-8000-000000000001"}})"},
        {Why{Why::Fallback{}}, "fallback", R"({"fallback":{}})"},
        {Why{Why::Paused{}}, "paused", R"({"paused":{}})"},
        {Why{Why::MissingTarget{ruleId}},
            "missingTarget",
            R"({"missingTarget":{"_0":"6F1D1A6E-0000-4000-8000-000000000001"}})"},
        {Why{Why::Bounced{"com.google.Chrome"}}, "bounced", R"({"bounced":{"_0":"com.google.Chrome"}})"},
        {Why{Why::Picked{}}, "picked", R"({"picked":{}})"},
        {Why{Why::Unanswered{Why::Unanswered::Cause::nextLink}}, "unanswered", R"({"unanswered":{"_0":"nextLink"}})"},
        {Why{Why::Unanswered{Why::Unanswered::Cause::quit}}, "unanswered", R"({"unanswered":{"_0":"quit"}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.why.name(), c.name);
        EXPECT_EQ(c.why.toJson(), json::parse(c.stored));
        const Why read = Why::fromJson(json::parse(c.stored));
        EXPECT_EQ(read, c.why);
        // Values read back must hash like the originals, as std::hash has to agree with ==.
        EXPECT_EQ(std::hash<Why>{}(read), std::hash<Why>{}(c.why));
    }
}

TEST(Why, ReadsLowerCaseIdentifiersAndIgnoresOtherKeys)
{
    // The identifier in lower case reads as the same value as ruleId, which was parsed from
    // capitals. A key that names no case, such as "note", does not count toward the one-key rule
    // that two case keys break below.
    EXPECT_EQ(Why::fromJson(json::parse(R"({"rule":{"_0":"6f1d1a6e-0000-4000-8000-000000000001"},"note":1})")),
        Why{Why::Rule{ruleId}});
}

TEST(Why, RejectsUnreadableForms)
{
    struct Case {
        const char *stored;
        const char *description; // nullptr: any description
    };
    const Case cases[] = {
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"paused":{},"picked":{}})", "Invalid number of keys found, expected one."},
        {R"({"paused":true})", nullptr},
        {R"({"rule":{}})", nullptr},
        {R"({"rule":{"_0":"not an identifier"}})", nullptr},
        {R"({"bounced":{"_0":7}})", nullptr},
        {R"({"unanswered":{"_0":"later"}})", "Cannot initialize Cause from invalid String value later"},
        {R"("paused")", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        try {
            (void)Why::fromJson(json::parse(c.stored));
            // Reached only if fromJson returned; an exception of another type is not caught and
            // fails the test.
            ADD_FAILURE() << "read without error";
        } catch (const gantrix::DecodingError &error) {
            if (c.description != nullptr) {
                EXPECT_EQ(error.description(), c.description);
            }
        }
    }
}
