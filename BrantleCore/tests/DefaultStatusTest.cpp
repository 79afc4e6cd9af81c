// Tests of DefaultStatus and SafetyNet: whether this program handles web links, and the net's choice.
#include "BrantleCore/DefaultStatus.h"

#include <gtest/gtest.h>

#include "BrantleCore/LinkKind.h"

namespace brantle
{
namespace
{

// DefaultStatus, given the http and https handlers, tells whether this program handles both and
// which other handler is set. SafetyNet::pick chooses a handler for a link kind that is never this
// program. self is this program's identifier, and both treat self with ".debug" appended as self
// too.
const std::string self = "com.gantrix.Brantle";

TEST(DefaultStatus, TellsWhetherThisAppHandlesWebLinks)
{
    struct Case {
        const char *name;
        std::optional<std::string> http;
        std::optional<std::string> https;
        bool isBrantle;
        std::optional<std::string> other;
    };
    // Traced from the cases: isBrantle holds only when both handlers are self. other gives http's
    // handler when it is not self, else https's, so "A" and "B" yield "A". An absent handler makes
    // isBrantle false but gives no other.
    const Case cases[] = {
        {"both self", self, self, true, std::nullopt},
        {"debug build counts as self", self + ".debug", self, true, std::nullopt},
        {"https absent", self, std::nullopt, false, std::nullopt},
        {"both absent", std::nullopt, std::nullopt, false, std::nullopt},
        {"http another browser", "org.mozilla.firefox", self, false, "org.mozilla.firefox"},
        {"https another browser", self, "com.google.Chrome", false, "com.google.Chrome"},
        {"both others: http first", "A", "B", false, "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DefaultStatus status{c.http, c.https, self};
        EXPECT_EQ(status.isBrantle(), c.isBrantle);
        EXPECT_EQ(status.other(), c.other);
    }
}

TEST(SafetyNet, PrefersPreviousHandlerThenFirstOtherCandidate)
{
    struct Case {
        const char *name;
        LinkKind kind;
        std::optional<std::string> previous;
        std::vector<std::string> candidates;
        std::optional<std::string> expected;
    };
    // pick returns previous when it is still a candidate and not self, otherwise the first
    // candidate that is not self, otherwise nothing. Web links follow the same rule, with no case
    // of their own.
    const Case cases[] = {
        {"previous still a candidate", LinkKind("tel"), "B", {self, "A", "B"}, "B"},
        {"previous gone", LinkKind("tel"), "C", {self, "A", "B"}, "A"},
        {"no previous", LinkKind::mail(), std::nullopt, {self + ".debug", "A"}, "A"},
        {"only self", LinkKind("tel"), std::nullopt, {self}, std::nullopt},
        {"previous is self", LinkKind("tel"), self, {self, "A"}, "A"},
        {"web follows the same rule",
            LinkKind::web(),
            "org.mozilla.firefox",
            {"com.google.Chrome", "org.mozilla.firefox"},
            "org.mozilla.firefox"},
        {"web without a previous handler",
            LinkKind::web(),
            std::nullopt,
            {self, "com.google.Chrome"},
            "com.google.Chrome"},
        {"web without candidates", LinkKind::web(), std::nullopt, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafetyNet::pick(c.kind, c.previous, c.candidates, self), c.expected);
    }
}

} // namespace
} // namespace brantle
