// Palette, the tones of the shared look per appearance, and AccentPair, a product's accent colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix
{

/// The raw tones of one appearance of the shared look; colours are 0xRRGGBB.
struct Palette {
    /// A colour with its opacity from 0 to 1.
    struct Tone {
        std::uint32_t hex = 0;
        double alpha = 1;
        bool operator==(const Tone &) const = default;
    };

    std::uint32_t windowTop = 0;
    std::uint32_t windowBottom = 0;
    Tone card;
    Tone cardStroke;
    Tone hairline;
    Tone primary;
    Tone secondary;
    Tone tertiary;
    Tone onAccent;
    Tone danger;
    std::string name;

    /// The dark appearance's tones.
    static const Palette &dark();
    /// The light appearance's tones.
    static const Palette &light();

    /// The text form: the palette's name.
    const std::string &description() const { return name; }

    bool operator==(const Palette &) const = default;
};

/// The accent colours of one product, for the dark and the light appearance.
struct AccentPair {
    /// The two gradient stops (drawn top to bottom) and the single solid accent colour, each 0xRRGGBB.
    struct Stops {
        std::uint32_t top = 0;
        std::uint32_t bottom = 0;
        std::uint32_t ink = 0;
        bool operator==(const Stops &) const = default;
    };

    std::string name;
    Stops dark;
    Stops light;

    /// The twelve rows of the product family in fixed order; this application's row is the eighth.
    static const std::array<AccentPair, 12> &table();
    /// The row whose name equals `identifier` exactly, else `fallback`.
    static const AccentPair &named(std::string_view identifier);
    /// This application's row.
    static const AccentPair &brantle();
    /// The table's first row: the accent of any view that is given none.
    static const AccentPair &standard();
    /// The neutral pair used for an unknown product; its name is no row's name.
    static const AccentPair &fallback();

    /// The text form: the pair's name.
    const std::string &description() const { return name; }

    bool operator==(const AccentPair &) const = default;
};

} // namespace gantrix
