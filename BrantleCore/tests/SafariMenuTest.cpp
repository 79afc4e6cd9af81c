// Tests of SafariMenu: picking the private-window or profile item.
#include "BrantleCore/SafariMenu.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

using SafariMenu::Item;

// Each case gives pick a menu's items, a profile name and whether a private window is wanted, and
// expects the index of the item to choose, or nullopt when no item fits. A requested private
// window wins over a given profile. A profile matches an item title regardless of letter case and
// accents. Blanks, tabs and no-break spaces around the profile are trimmed, but a trailing line
// break is not.
TEST(SafariMenu, PicksPrivateWindowOrProfileItem)
{
    struct Case {
        const char *name;
        std::vector<Item> items;
        std::optional<std::string> profile;
        bool privateWindow;
        std::optional<std::size_t> expected;
    };
    // Only the second item pairs the capital "N" key with the shift flag, so a private window
    // picks index 1 and "Work" picks index 2.
    const std::vector<Item> fileMenu{
        {"New Window", "n", false, 1},
        {"New Private Window", "N", true, 1},
        {"New Work Window", "", false, 2},
    };
    // Items whose shift flag is set are passed over when matching a profile, so "New WORK Window"
    // at index 0 loses to the first unshifted match, "Work A" at index 1. A lowercase "n" without
    // the flag is no private-window item.
    const Case cases[] = {
        {"private window, capital N with shift", fileMenu, std::nullopt, true, 1},
        {"private window ignores the profile", fileMenu, "Work", true, 1},
        {"n without shift is passed over", {{"New Window", "n", false, 1}}, std::nullopt, true, std::nullopt},
        {"profile in any case", fileMenu, "WORK", false, 2},
        {"profile with surrounding blanks and tabs", fileMenu, " \t\u00a0Work ", false, 2},
        {"profile with a line break is not trimmed", fileMenu, "Work\n", false, std::nullopt},
        {"blank profile", fileMenu, "   ", false, std::nullopt},
        {"no profile and no private window", fileMenu, std::nullopt, false, std::nullopt},
        {"accent in the title", {{"New Café Window", "", false, 2}}, "Cafe", false, 0},
        {"accent in the name", {{"New Cafe Window", "", false, 2}}, "Café", false, 0},
        {"shifted match passed over, first unshifted wins",
            {{"New WORK Window", "", true, 1}, {"Work A", "", false, 1}, {"Work B", "", false, 1}},
            "work",
            false,
            1},
        {"empty list, private", {}, std::nullopt, true, std::nullopt},
        {"empty list, profile", {}, "Work", false, std::nullopt},
    };
    for (const auto &c : cases) {
        // Puts the case's name into any failure message, so a failing row can be told apart from
        // the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafariMenu::pick(c.items, c.profile, c.privateWindow), c.expected);
    }
}

} // namespace
} // namespace brantle
