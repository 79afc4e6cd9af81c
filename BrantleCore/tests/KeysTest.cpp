// Tests of Keys: from event flags, symbols in display order, set behaviour and the stored integer.
#include "BrantleCore/Keys.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/DecodingError.h"

namespace
{

using brantle::Keys;

// Each of five event-flag bits maps to one bit of rawValue, and every other bit is dropped. For
// example, 0x120000 combines the two bits that alone give 1 and 8, so it yields 9. The last case
// sets all five bits and yields 31.
TEST(Keys, ComeFromEventFlags)
{
    struct Case {
        std::uint64_t flags;
        std::int64_t raw;
    };
    const Case cases[] = {
        {0, 0},
        {0x10000, 0}, // caps lock alone
        {0x200000 | 0x400000 | 0xFF, 0}, // numeric pad, help and device bits
        {0x20000, 1},
        {0x40000, 2},
        {0x80000, 4},
        {0x100000, 8},
        {0x800000, 16},
        {0x120000, 9},
        {0x9E0000 | 0x10000 | 0x1, 31},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Keys::fromEventFlags(c.flags).rawValue, c.raw);
    }
}

// symbolText lists members in the order of Keys::all, whose first element is fn and fifth is
// command, so shift|command prints shift before command. Bit 32 lies outside the five members and
// prints nothing.
TEST(Keys, ShowSymbolsInDisplayOrder)
{
    struct Case {
        Keys keys;
        std::string_view text;
    };
    const Case cases[] = {
        {Keys{}, ""},
        {Keys::shift | Keys::command, "\u21E7\u2318"},
        {Keys::control | Keys::fn, "fn\u2303"},
        {Keys{31}, "fn\u2303\u2325\u21E7\u2318"},
        {Keys{32}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.rawValue);
        EXPECT_EQ(c.keys.symbolText(), c.text);
    }
    EXPECT_EQ(Keys::symbol(Keys::option), "\u2325");
    // symbol gives text only for a single member, so a set of two gives the empty string.
    EXPECT_EQ(Keys::symbol(Keys::shift | Keys::command), "");
    EXPECT_EQ(Keys::all[0], Keys::fn);
    EXPECT_EQ(Keys::all[4], Keys::command);
}

// contains asks whether every member of its argument is present. So the empty set is always
// contained, and shift|option is not contained while option is missing.
TEST(Keys, BehaveAsASet)
{
    Keys keys = Keys::shift | Keys::command;
    EXPECT_TRUE(keys.contains(Keys::shift));
    EXPECT_TRUE(keys.contains(Keys{}));
    EXPECT_FALSE(keys.contains(Keys::shift | Keys::option));
    keys.insert(Keys::option);
    keys.remove(Keys::command);
    EXPECT_EQ(keys, Keys::shift | Keys::option);
    EXPECT_EQ(keys & (Keys::option | Keys::fn), Keys::option);
    EXPECT_TRUE(Keys{}.isEmpty());
}

// Only JSON integers decode, and every bit is kept, including -1 and bits that name no key.
// Booleans, strings, null and fractions throw DecodingError, and toJson writes the same integer
// back.
TEST(Keys, ReadAndWriteAnInteger)
{
    struct Case {
        nlohmann::json json;
        std::optional<std::int64_t> raw;
    };
    const Case cases[] = {
        {9, 9},
        {0, 0},
        {1024 + 1, 1025}, // bits without meaning are carried
        {-1, -1},
        {true, std::nullopt},
        {"9", std::nullopt},
        {nullptr, std::nullopt},
        {9.5, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json.dump());
        if (c.raw) {
            EXPECT_EQ(Keys::fromJson(c.json).rawValue, *c.raw);
            EXPECT_EQ(Keys::fromJson(c.json).toJson(), nlohmann::json(*c.raw));
        } else {
            EXPECT_THROW(Keys::fromJson(c.json), gantrix::DecodingError);
        }
    }
}

} // namespace
