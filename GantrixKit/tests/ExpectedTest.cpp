// Tests of Expected: values, errors with their kind and detail, results handed on, and the unread-error check.
#include "GantrixKit/Expected.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

using gantrix::Error;
using gantrix::ErrorKind;
using gantrix::Expected;

TEST(Expected, ValueOrErrorWithTextAndKind)
{
    struct Case {
        std::string_view name;
        std::function<Expected<int>()> make;
        bool ok;
        int value;
        std::string text;
        ErrorKind kind;
    };
    // Each case makes a result: the plain message form keeps the kind other, and
    // fromCurrentException takes the text of a std::exception but gives "unknown error" for
    // anything else thrown.
    const Case cases[] = {
        {"value",
            [] {
                return Expected<int>(7);
            },
            true,
            7,
            "",
            ErrorKind::other},
        {"text only",
            [] {
                return Expected<int>(Error("gone"));
            },
            false,
            0,
            "gone",
            ErrorKind::other},
        {"kind",
            [] {
                return Expected<int>(Error(ErrorKind::tooLong, "late"));
            },
            false,
            0,
            "late",
            ErrorKind::tooLong},
        {"current exception",
            [] {
                try {
                    throw std::runtime_error("refused: busy");
                } catch (...) {
                    return Expected<int>(Error::fromCurrentException());
                }
            },
            false,
            0,
            "refused: busy",
            ErrorKind::other},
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
            ErrorKind::other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Expected<int> result = c.make();
        // ASSERT so that a case whose side is wrong stops here, before value() is called on an
        // error.
        ASSERT_EQ(result.hasValue(), c.ok);
        EXPECT_EQ(static_cast<bool>(result), c.ok);
        // describe gives an empty string for a value and the message for an error.
        EXPECT_EQ(result.describe(), c.text);
        if (c.ok) {
            EXPECT_EQ(result.value(), c.value);
            EXPECT_EQ(*result, c.value);
            continue;
        }
        EXPECT_EQ(result.error().message(), c.text);
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_TRUE(result.error().is(c.kind));
        // is is true only for the error's own kind.
        EXPECT_FALSE(result.error().is(ErrorKind::io));
    }
}

TEST(Expected, ErrorKeepsItsDetailAndKindName)
{
    // The third argument is the detail, kept apart from the message; without a fourth argument,
    // code() converts to false.
    const Expected<void> refused(Error(ErrorKind::refused, "not asked: a Debug build", "a Debug build"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().detail(), "a Debug build");
    EXPECT_FALSE(refused.error().code());

    const Error io(ErrorKind::io, "cannot read x", "/tmp/x", std::make_error_code(std::errc::permission_denied));
    // The stored std::error_code compares equal to the errc value through the standard
    // error-condition comparison.
    EXPECT_EQ(io.code(), std::errc::permission_denied);
    EXPECT_EQ(io.detail(), "/tmp/x");

    // the names the debug log writes
    EXPECT_EQ(gantrix::toString(ErrorKind::missing), "missing");
    EXPECT_EQ(gantrix::toString(ErrorKind::notHandedOff), "notHandedOff");
    EXPECT_EQ(gantrix::toString(ErrorKind::needsAccess), "needsAccess");
}

TEST(Expected, VoidSucceedsByDefaultAndCopiesKeepTheirSide)
{
    // A default-made Expected<void> is a success with an empty description.
    const Expected<void> done;
    EXPECT_TRUE(done.hasValue());
    EXPECT_EQ(done.describe(), "");

    const Expected<void> failed(Error(ErrorKind::missing, "no such program"));
    // completions copy results into queued work: the copy must say the same
    const Expected<void> copy = failed;
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().message(), "no such program");
    EXPECT_EQ(copy.error().kind(), ErrorKind::missing);
    EXPECT_FALSE(failed);

    Expected<std::string> text(std::string("x"));
    ASSERT_TRUE(text);
    // value() gives a reference to the stored string, so += changes it in place, and -> reaches
    // its members.
    text.value() += "y";
    EXPECT_EQ(text->size(), 2u);
}

#ifndef NDEBUG
TEST(ExpectedDeathTest, AnErrorDroppedUnreadStopsTheProgram)
{
    // The threadsafe style runs the death test in a fresh run of the test program, so the test
    // does not depend on the parent's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An error that is destroyed without ever being asked about stops the program with this
    // message.
    EXPECT_DEATH({ const Expected<void> dropped(Error("nobody asks")); }, "an error was dropped unread");
    // asked, ignored on purpose or read: none of these stops it
    {
        const Expected<void> asked(Error("asked"));
        // Converting to bool counts as asking, so this error ends its life without stopping
        // anything.
        EXPECT_FALSE(asked);
    }
    {
        const Expected<int> ignored(Error("ignored"));
        // ignore() marks the error as read without reading it.
        ignored.ignore();
    }
}
#else
#error "the unread-error check must run in tests: build them with assertions"
#endif
