// Tests of ShortcutConflicts: shortcuts shared between actions win over system ones.
#include "GantrixKit/ShortcutConflicts.h"

#include <string>

#include <gtest/gtest.h>

using gantrix::Shortcut;
using Conflict = gantrix::ShortcutConflict<std::string>;

namespace
{

// Key codes used only as two distinct keys here.
constexpr std::uint16_t keyK = 40;
constexpr std::uint16_t keyJ = 38;
const Shortcut commandK{keyK, Shortcut::Modifiers::command};
const Shortcut commandJ{keyJ, Shortcut::Modifiers::command};

// Builds the conflict that names the other actions bound to the same shortcut.
Conflict sameAs(std::vector<std::string> actions)
{
    return {Conflict::SameAs{std::move(actions)}};
}

} // namespace

// Each action sharing a shortcut lists the others in sorted order, and that wins over a system
// clash: alpha and beta share commandK, which the system also holds, yet get sameAs. Only gamma,
// alone on a system shortcut, gets System. Actions without a conflict are absent from the map, and
// extra modifier bits make a shortcut distinct from commandK.
TEST(ShortcutConflicts, SharedShortcutsWinOverSystemOnes)
{
    struct Case {
        const char *name;
        std::map<std::string, Shortcut> bindings;
        std::unordered_set<Shortcut> system;
        std::map<std::string, Conflict> expected;
    };
    const Case cases[] = {
        {"shared and system",
            {{"beta", commandK}, {"alpha", commandK}, {"gamma", commandJ}},
            {commandJ, commandK},
            {{"alpha", sameAs({"beta"})}, {"beta", sameAs({"alpha"})}, {"gamma", {Conflict::System{}}}}},
        {"three on one, others sorted",
            {{"c", commandK}, {"a", commandK}, {"b", commandK}},
            {},
            {{"a", sameAs({"b", "c"})}, {"b", sameAs({"a", "c"})}, {"c", sameAs({"a", "b"})}}},
        {"unknown modifier bits make another shortcut",
            {{"odd", Shortcut{keyK, Shortcut::Modifiers{24}}}, {"plain", commandJ}},
            {commandK},
            {}},
        {"nothing bound", {}, {commandK}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gantrix::ShortcutConflicts::find(c.bindings, c.system), c.expected);
    }
    // name gives the tag of the held case, "sameAs" or "system".
    EXPECT_EQ(sameAs({}).name(), "sameAs");
    EXPECT_EQ(Conflict{Conflict::System{}}.name(), "system");
}
