// Tests of ChromiumProfiles: reading "Local State" files, order and names, and refusing other text.
#include "BrantleCore/ChromiumProfiles.h"

#include <gtest/gtest.h>

#include "BrantleCore/Profiles.h"
#include "BrantleCore/tests/ProfilesTestSupport.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/Text.h"

namespace brantle
{
namespace
{

using testing::idsAndNames;

// The expected pairs are (folder id, shown name) in the order parse returns them. The ASSERT stops
// the test if the fixture read came back empty.
TEST(ChromiumProfiles, ReadsARealLocalStateFile)
{
    const std::string bytes = testing::profileFixture("Local State");
    ASSERT_FALSE(bytes.empty());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Profile 2", "Work"},
        {"Default", "Person 1"},
        {"Profile 3", "Profile 3"},
        {"Profile 10", "Later"},
    };
    EXPECT_EQ(idsAndNames(ChromiumProfiles::parse(bytes)), expected);
}

// parse reads profiles from profile.info_cache and leaves out "System Profile" and "Guest
// Profile". Ids in profiles_order come first, in that order, skipping names absent from
// info_cache; the rest follow by precedes. A profiles_order that isn't a list of strings is
// ignored entirely: ["B",1] yields Default before B. A missing, empty or non-string name falls
// back to the folder id. A leading UTF-8 byte order mark is skipped.
TEST(ChromiumProfiles, OrdersAndNamesProfiles)
{
    struct Case {
        const char *name;
        const char *json;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {"stored order first, system and guest left out",
            R"({"profile":{"info_cache":{"Default":{},"Profile 1":{},"Profile 3":{},"System Profile":{},
                "Guest Profile":{}},"profiles_order":["Profile 3","Default"]}})",
            {{"Profile 3", "Profile 3"}, {"Default", "Default"}, {"Profile 1", "Profile 1"}}},
        {"no stored order: Default first, numbers by value",
            R"({"profile":{"info_cache":{"Profile 10":{},"Profile 2":{},"Default":{},"Alpha":{}}}})",
            {{"Default", "Default"}, {"Alpha", "Alpha"}, {"Profile 2", "Profile 2"}, {"Profile 10", "Profile 10"}}},
        {"stored order naming unknown folders",
            R"({"profile":{"info_cache":{"Default":{"name":"Me"}},"profiles_order":["Gone","Default"]}})",
            {{"Default", "Me"}}},
        {"stored order of the wrong type counts as absent",
            R"({"profile":{"info_cache":{"B":{},"Default":{}},"profiles_order":["B",1]}})",
            {{"Default", "Default"}, {"B", "B"}}},
        {"stored order that is no list",
            R"({"profile":{"info_cache":{"B":{},"Default":{}},"profiles_order":"B"}})",
            {{"Default", "Default"}, {"B", "B"}}},
        {"unusable names give the id",
            R"({"profile":{"info_cache":{"A":{"name":""},"B":{"name":7},"C":[],"D":{"name":"Dee"}}}})",
            {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "Dee"}}},
        {"empty list", R"({"profile":{"info_cache":{}}})", {}},
        {"byte order mark", "\xEF\xBB\xBF{\"profile\":{\"info_cache\":{\"Default\":{}}}}", {{"Default", "Default"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsAndNames(ChromiumProfiles::parse(c.json)), c.expected);
    }
}

// Rows marked notJson, including a bare number and invalid UTF-8, make parse throw
// gantrix::DecodingError. Well-formed JSON lacking an object at profile.info_cache throws
// ProfileReadError instead.
TEST(ChromiumProfiles, FailsOnTextThatIsNoProfileList)
{
    struct Case {
        const char *name;
        std::string json;
        bool notJson;
    };
    const Case cases[] = {
        {"no JSON", "{\"profile\":", true},
        {"empty file", "", true},
        {"a bare number", "5", true},
        {"invalid UTF-8 in a text", "{\"profile\":\"\xFF\"}", true},
        {"a list", "[]", false},
        {"no profile", "{}", false},
        {"profile is no object", R"({"profile":[]})", false},
        {"no info_cache", R"({"profile":{"profiles_order":[]}})", false},
        {"info_cache is no object", R"({"profile":{"info_cache":["Default"]}})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.notJson) {
            EXPECT_THROW((void)ChromiumProfiles::parse(c.json), gantrix::DecodingError);
            continue;
        }
        // try/catch is used rather than EXPECT_THROW so the error code can be checked too. Any
        // other exception type escapes the catch and fails the test.
        try {
            (void)ChromiumProfiles::parse(c.json);
            ADD_FAILURE() << "no error";
        } catch (const ProfileReadError &error) {
            EXPECT_EQ(error.error(), ProfileError::notAList);
        }
    }
}

// precedes is a strict ordering: Default comes before any other id but not before itself. Other
// ids compare ignoring case, with digit runs read by value. Equal ids give false, as a sort
// comparator requires.
TEST(ChromiumProfiles, PrecedesPutsDefaultFirstThenFileBrowserOrder)
{
    // a fixed locale: the order follows the user's language
    gantrix::Text::setCollationLocale("en_US");
    struct Case {
        const char *a;
        const char *b;
        bool precedes;
    };
    const Case cases[] = {
        {"Default", "Alpha", true},
        {"Alpha", "Default", false},
        {"Default", "Default", false},
        {"Profile 2", "Profile 10", true},
        {"Profile 10", "Profile 2", false},
        {"alpha", "Beta", true},
        {"Profile 1", "Profile 1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ChromiumProfiles::precedes(c.a, c.b), c.precedes);
    }
    // Sets the collation locale back so later tests don't inherit en_US.
    gantrix::Text::setCollationLocale("");
}

} // namespace
} // namespace brantle
