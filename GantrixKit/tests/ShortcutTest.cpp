// Tests of Shortcut: stored form, modifier masks, system hot keys, recording and display texts.
#include "GantrixKit/Shortcut.h"

#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixKit/Copy.h"
#include "GantrixKit/DecodingError.h"
#include "GantrixKit/Json.h"

using gantrix::Shortcut;
using Modifiers = Shortcut::Modifiers;
using Recording = Shortcut::Recording;

namespace
{

// Single modifiers for the tables; the stored form below shows command as 8 and option | command
// as 10.
constexpr Modifiers none{};
constexpr Modifiers control = Modifiers::control;
constexpr Modifiers option = Modifiers::option;
constexpr Modifiers shift = Modifiers::shift;
constexpr Modifiers command = Modifiers::command;

} // namespace

// fromJson needs both keyCode and modifiers. keyCode must be a whole number from 0 to 65535, with
// 40.0 accepted, while modifiers keep any integer, including -1 and unknown bits such as 24. Extra
// keys are ignored, while null, strings, bools and arrays throw DecodingError.
TEST(Shortcut, ReadsStoredFormStrictly)
{
    struct Case {
        const char *json;
        std::optional<Shortcut> expected; // nothing: the read fails
    };
    const Case cases[] = {
        {R"({"keyCode":40,"modifiers":10})", Shortcut{40, option | command}},
        {R"({"modifiers":24,"keyCode":0,"extra":1})", Shortcut{0, Modifiers{24}}},
        {R"({"keyCode":65535,"modifiers":-1})", Shortcut{65535, Modifiers{-1}}},
        {R"({"keyCode":40.0,"modifiers":8})", Shortcut{40, command}},
        {R"({"keyCode":70000,"modifiers":0})", std::nullopt},
        {R"({"keyCode":-1,"modifiers":0})", std::nullopt},
        {R"({"keyCode":1.5,"modifiers":0})", std::nullopt},
        {R"({"keyCode":1})", std::nullopt},
        {R"({"modifiers":8})", std::nullopt},
        {R"({"keyCode":true,"modifiers":0})", std::nullopt},
        {R"({"keyCode":1,"modifiers":"8"})", std::nullopt},
        {R"({"keyCode":1,"modifiers":null})", std::nullopt},
        {R"([40,10])", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto json = nlohmann::json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(Shortcut::fromJson(json), *c.expected);
        } else {
            EXPECT_THROW(Shortcut::fromJson(json), gantrix::DecodingError);
        }
    }
}

TEST(Shortcut, WritesBothMembersAndKeepsUnknownBits)
{
    // writeStoreJson writes exactly the two members, keyCode first.
    EXPECT_EQ(gantrix::Json::writeStoreJson(Shortcut{40, option | command}.toJson()),
        R"({"keyCode":40,"modifiers":10})");

    // Unknown bits survive a round trip and keep odd unequal to plain, and out of a set holding
    // plain, though both show the same text and carbon mask.
    const Shortcut odd{40, Modifiers{24}};
    const Shortcut plain{40, command};
    EXPECT_EQ(Shortcut::fromJson(odd.toJson()), odd);
    EXPECT_NE(odd, plain);
    EXPECT_EQ(odd.display(), plain.display());
    EXPECT_EQ(odd.modifiers.carbon(), plain.modifiers.carbon());
    const std::unordered_set<Shortcut> set{plain};
    EXPECT_TRUE(set.contains(plain));
    EXPECT_FALSE(set.contains(odd));
}

TEST(ShortcutModifiers, ConvertsMasksAndShowsSymbols)
{
    const Modifiers all = control | option | shift | command;
    // Traced from the cases, carbon masks are 0x100 for command, 0x200 for shift, 0x800 for option
    // and 0x1000 for control, summing to 0x1B00. Other bits are dropped both ways, so
    // Modifiers{24} keeps only command's 0x100 and fromCarbon(-1) gives all four.
    EXPECT_EQ(all.carbon(), 0x1B00U);
    EXPECT_EQ(none.carbon(), 0U);
    EXPECT_EQ(Modifiers{24}.carbon(), 0x100U);

    struct Case {
        const char *name;
        Modifiers actual;
        Modifiers expected;
    };
    const Case cases[] = {
        {"carbon control+command", Modifiers::fromCarbon(0x1100), control | command},
        {"carbon other bits ignored", Modifiers::fromCarbon(0x00FF | 0x0200), shift},
        {"carbon every bit", Modifiers::fromCarbon(-1), all},
        {"event flags", Modifiers::fromEventFlags(0x100000 | 0x20000), command | shift},
        {"caps lock, fn, keypad, help ignored",
            Modifiers::fromEventFlags(0x10000 | 0x800000 | 0x200000 | 0x400000),
            none},
        {"event control+option", Modifiers::fromEventFlags(0x40000 | 0x80000), control | option},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }

    // Linux writes the keys as words, in its own order, joined by "+"
    EXPECT_EQ((command | shift | control | option).symbols(), "Ctrl+Alt+Shift+Super");
    // An unknown bit adds no word.
    EXPECT_EQ(Modifiers{control | Modifiers{16}}.symbols(), "Super");
    EXPECT_EQ(none.symbols(), "");
    // insert and remove edit the value in place.
    Modifiers edited = command;
    edited.insert(shift);
    edited.remove(command);
    EXPECT_EQ(edited, shift);
    EXPECT_TRUE(all.contains(control | command));
}

// fromSystem refuses key codes outside 0 to 65534, so 65535 fails here though the stored form
// accepts it. The mask is read as carbon, where 256 is command.
TEST(Shortcut, FromSystemHotKey)
{
    struct Case {
        std::int64_t keyCode;
        std::int64_t mask;
        std::optional<Shortcut> expected;
    };
    const Case cases[] = {
        {65535, 256, std::nullopt},
        {-1, 256, std::nullopt},
        {70000, 256, std::nullopt},
        {49, 256, Shortcut{49, command}},
        {65534, 0x1100, Shortcut{65534, control | command}},
        {0, 0, Shortcut{0, none}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(Shortcut::fromSystem(c.keyCode, c.mask), c.expected);
    }
}

// A shortcut is usable with control, option or command. Shift alone, no modifier or an unknown bit
// is not enough, except for key codes such as 96 and 90, which pass with no modifier or only
// shift.
TEST(Shortcut, UsableWithCommandLikeModifierOrFunctionKey)
{
    struct Case {
        Shortcut shortcut;
        bool usable;
    };
    const Case cases[] = {
        {{0, control}, true},
        {{0, option}, true},
        {{0, command}, true},
        {{0, shift}, false},
        {{0, none}, false},
        {{0, Modifiers{16}}, false},
        {{96, none}, true},
        {{90, shift}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shortcut.display());
        EXPECT_EQ(c.shortcut.isUsable(), c.usable);
    }
}

// Key codes 55, 56 and 63 leave the recording waiting whatever else is set, and 53 cancels unless
// a modifier comes with it. 51 alone, and 117 alone with allowAny, clear. A key without a usable
// modifier needs one unless allowAny, an unknown bit never counts as one, and 96 sets on its own.
TEST(ShortcutRecording, JudgesEachKeyPress)
{
    const auto set = [](std::uint16_t key, Modifiers modifiers) {
        return Recording{Recording::Set{{key, modifiers}}};
    };
    struct Case {
        std::uint16_t keyCode;
        Modifiers modifiers;
        bool allowAny;
        Recording expected;
    };
    const Case cases[] = {
        {55, none, false, {Recording::Waiting{}}},
        {56, command, false, {Recording::Waiting{}}},
        {63, control, true, {Recording::Waiting{}}},
        {53, none, false, {Recording::Cancel{}}},
        {53, none, true, {Recording::Cancel{}}},
        {53, command, false, set(53, command)},
        {51, none, false, {Recording::Clear{}}},
        {117, none, true, {Recording::Clear{}}},
        {51, shift, false, {Recording::NeedsModifier{}}},
        {51, shift, true, set(51, shift)},
        {0, shift, false, {Recording::NeedsModifier{}}},
        {0, none, false, {Recording::NeedsModifier{}}},
        {0, none, true, set(0, none)},
        {96, none, false, set(96, none)},
        {40, command | shift, false, set(40, command | shift)},
        {40, Modifiers{16}, false, {Recording::NeedsModifier{}}},
    };
    for (const auto &c : cases) {
        // The trace prints the raw modifier bits so an unknown bit shows in a failure.
        SCOPED_TRACE(testing::Message() << c.keyCode << " mods " << c.modifiers.rawValue << " any " << c.allowAny);
        const Recording actual = Shortcut::record(c.keyCode, c.modifiers, c.allowAny);
        EXPECT_EQ(actual, c.expected) << actual.name();
    }
}

// display puts modifier words before the key name, joined by "+". Key 12 takes its name from the
// characters "q" as "Q", and a key code without a name shows as "#" and its number.
TEST(Shortcut, DisplaysSymbolsThenKeyName)
{
    struct Case {
        Shortcut shortcut;
        std::optional<std::string_view> characters;
        std::string expected;
    };
    const Case cases[] = {
        {{49, control | option}, std::nullopt, "Alt+Super+Space"},
        {{0, shift | command}, std::nullopt, "Ctrl+Shift+A"},
        {{12, command}, "q", "Ctrl+Q"},
        {{40, option | command}, std::nullopt, "Ctrl+Alt+K"},
        {{51, command}, std::nullopt, "Ctrl+Backspace"},
        {{123, shift}, std::nullopt, "Shift+Left"},
        {{96, none}, std::nullopt, "F5"},
        {{10, none}, std::nullopt, "#10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.shortcut.display(c.characters), c.expected);
    }
}

// spoken joins with hyphens, putting shift before command and control before option. An unknown
// bit adds nothing, key 96 keeps its name F5 over the passed characters, and key 10 without a name
// stays "#10".
TEST(Shortcut, SpeaksModifierWordsThenKeyJoinedByHyphens)
{
    namespace Keys = gantrix::Copy::Keys;
    struct Case {
        Shortcut shortcut;
        std::optional<std::string_view> characters;
        std::string expected;
    };
    const Case cases[] = {
        {{36, command | shift}, std::nullopt, Keys::shift() + "-" + Keys::command() + "-" + *Keys::name(36)},
        {{49, option | control}, std::nullopt, Keys::control() + "-" + Keys::option() + "-" + *Keys::name(49)},
        {{0, command | Modifiers{16}}, std::nullopt, Keys::command() + "-A"},
        {{12, none}, "q", "Q"},
        {{96, none}, "x", "F5"},
        {{10, shift}, std::nullopt, Keys::shift() + "-#10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.shortcut.spoken(c.characters), c.expected);
    }
}
