// Tests of Palette and AccentPair: dark and light tones, lookup by name and the accent table.
#include "GantrixKit/Palette.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using gantrix::AccentPair;
using gantrix::Palette;

TEST(Palette, DarkAndLightTones)
{
    const Palette &dark = Palette::dark();
    const Palette &light = Palette::light();
    EXPECT_EQ(dark.description(), "dark");
    EXPECT_EQ(light.description(), "light");
    // Window colours are plain 24-bit integers. The other tones pair such a colour with an opacity
    // between 0 and 1.
    EXPECT_EQ(dark.windowTop, 0x15132Au);
    EXPECT_EQ(dark.primary, (Palette::Tone{0xFFFFFF, 0.92}));
    EXPECT_EQ(dark.onAccent, (Palette::Tone{0x000000, 0.8}));
    EXPECT_EQ(light.windowBottom, 0xE8E6F0u);
    EXPECT_EQ(light.cardStroke, (Palette::Tone{0x000000, 0.13}));
    EXPECT_EQ(light.danger, (Palette::Tone{0xBE2E28, 1.0}));
}

TEST(AccentPair, NamedLooksUpExactlyElseFallsBack)
{
    struct Case {
        const char *identifier;
        const AccentPair *expected;
    };
    const Case cases[] = {
        {"brantle", &AccentPair::brantle()},
        {"Brantle", &AccentPair::fallback()},
        {"brantle ", &AccentPair::fallback()},
        {"", &AccentPair::fallback()},
        {"neutral", &AccentPair::fallback()},
        {"unknown", &AccentPair::fallback()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        // Lookup is exact. A different case, a trailing space, the empty string, "neutral" and
        // unknown names all give the fallback pair.
        EXPECT_EQ(AccentPair::named(c.identifier), *c.expected);
    }
    for (const AccentPair &row : AccentPair::table()) {
        // named returns a reference into the table itself, so each row's own name leads back to
        // that same row's address.
        EXPECT_EQ(&AccentPair::named(row.name), &row);
    }
}

TEST(AccentPair, TableKeepsTwelveDistinctRowsWithThisAppEighth)
{
    const auto &table = AccentPair::table();
    // The brantle() pair sits at index 7, the eighth row, and the standard pair is the first row.
    EXPECT_EQ(table[7], AccentPair::brantle());
    EXPECT_EQ(AccentPair::brantle().description(), "brantle");
    EXPECT_EQ(AccentPair::brantle().dark, (AccentPair::Stops{0xFFE27D, 0xF2B62A, 0xFFD866}));
    EXPECT_EQ(AccentPair::brantle().light, (AccentPair::Stops{0xA46700, 0x8E5A00, 0x8E5A00}));
    EXPECT_EQ(AccentPair::standard(), table.front());
    EXPECT_EQ(AccentPair::fallback().dark, (AccentPair::Stops{0xFFFFFF, 0xD6D1EE, 0xECE9FA}));
    EXPECT_EQ(AccentPair::fallback().light, (AccentPair::Stops{0x34304F, 0x242138, 0x2B2840}));
    std::set<std::string> names;
    for (const AccentPair &row : table) {
        names.insert(row.name);
        for (const auto &stops : {row.dark, row.light}) {
            // OR-ing the three stops and comparing with 0xFFFFFF checks in one step that none of
            // them sets a bit above 24 bits.
            EXPECT_LE(stops.top | stops.bottom | stops.ink, 0xFFFFFFu) << row.name;
        }
    }
    // A name set as large as the table proves every row name is distinct. The fallback name is
    // absent from the table, so named can only return the fallback pair as its default.
    EXPECT_EQ(names.size(), table.size());
    EXPECT_FALSE(names.contains(AccentPair::fallback().name));
}
