// Tests of Expected: values, errors with their original kind, and results handed on.
#include "GantrixKit/Expected.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

using gantrix::Error;
using gantrix::Expected;

namespace
{

struct Refusal : std::runtime_error {
    explicit Refusal(const std::string &why)
        : std::runtime_error("refused: " + why)
        , reason(why)
    {
    }
    std::string reason;
};

enum class Code {
    missing,
    late,
};

} // namespace

TEST(Expected, ValueOrErrorWithTextAndKind)
{
    struct Case {
        std::string_view name;
        std::function<Expected<int>()> make;
        bool ok;
        int value;
        std::string text;
        bool refusal;
        bool code;
    };
    const Case cases[] = {
        {"value",
            [] {
                return Expected<int>(7);
            },
            true,
            7,
            "",
            false,
            false},
        {"text only",
            [] {
                return Expected<int>(Error("gone"));
            },
            false,
            0,
            "gone",
            false,
            false},
        {"exception kept",
            [] {
                return Expected<int>(Error::of(Refusal("a test run")));
            },
            false,
            0,
            "refused: a test run",
            true,
            false},
        {"enum kind",
            [] {
                return Expected<int>(Error("late", Code::late));
            },
            false,
            0,
            "late",
            false,
            true},
        {"current exception",
            [] {
                try {
                    throw Refusal("busy");
                } catch (...) {
                    return Expected<int>(Error::fromCurrentException());
                }
            },
            false,
            0,
            "refused: busy",
            false,
            false},
        {"foreign exception",
            [] {
                try {
                    throw 3;
                } catch (...) {
                    return Expected<int>(Error::fromCurrentException());
                }
            },
            false,
            0,
            "unknown error",
            false,
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Expected<int> result = c.make();
        ASSERT_EQ(result.hasValue(), c.ok);
        EXPECT_EQ(static_cast<bool>(result), c.ok);
        EXPECT_EQ(result.describe(), c.text);
        if (c.ok) {
            EXPECT_EQ(result.value(), c.value);
            EXPECT_EQ(*result, c.value);
            continue;
        }
        EXPECT_EQ(result.error().message(), c.text);
        EXPECT_EQ(result.error().is<Refusal>(), c.refusal);
        EXPECT_EQ(result.error().is<Code>(), c.code);
        // a kind is found only as the exact type it was stored as
        EXPECT_FALSE(result.error().is<std::runtime_error>());
    }
}

TEST(Expected, KindKeepsTheOriginalsFields)
{
    const Expected<void> refused(Error::of(Refusal("a Debug build")));
    ASSERT_FALSE(refused);
    const Refusal *original = refused.error().kind<Refusal>();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->reason, "a Debug build");
    EXPECT_EQ(refused.error().kind<Code>(), nullptr);
}

TEST(Expected, VoidSucceedsByDefaultAndCopiesKeepTheirSide)
{
    const Expected<void> done;
    EXPECT_TRUE(done.hasValue());
    EXPECT_EQ(done.describe(), "");

    const Expected<void> failed(Error("no such program", Code::missing));
    // completions copy results into queued work: the copy must say the same
    const Expected<void> copy = failed;
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().message(), "no such program");
    ASSERT_NE(copy.error().kind<Code>(), nullptr);
    EXPECT_EQ(*copy.error().kind<Code>(), Code::missing);
    EXPECT_FALSE(failed);

    Expected<std::string> text(std::string("x"));
    ASSERT_TRUE(text);
    text.value() += "y";
    EXPECT_EQ(text->size(), 2u);
}
