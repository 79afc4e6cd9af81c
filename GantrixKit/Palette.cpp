// The dark and light Palette tones and the table of product accent colours.
#include "GantrixKit/Palette.h"

#include <algorithm>

namespace gantrix
{

const Palette &Palette::dark()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program. Designated initialisers must follow the field declaration order, and each Tone is
    // written as {hex, alpha}.
    static const Palette palette{
        .windowTop = 0x15132A,
        .windowBottom = 0x09080F,
        .card = {0xFFFFFF, 0.06},
        .cardStroke = {0xFFFFFF, 0.07},
        .hairline = {0xFFFFFF, 0.07},
        .primary = {0xFFFFFF, 0.92},
        .secondary = {0xFFFFFF, 0.62},
        .tertiary = {0xFFFFFF, 0.55},
        .onAccent = {0x000000, 0.8},
        .danger = {0xFF6B6B, 1.0},
        .name = "dark",
    };
    return palette;
}

const Palette &Palette::light()
{
    // Sets the same fields as dark(), so the two palettes differ only in their values and name.
    static const Palette palette{
        .windowTop = 0xF6F5FB,
        .windowBottom = 0xE8E6F0,
        .card = {0xFFFFFF, 0.72},
        .cardStroke = {0x000000, 0.13},
        .hairline = {0x000000, 0.08},
        .primary = {0x17161F, 1.0},
        .secondary = {0x000000, 0.62},
        .tertiary = {0x000000, 0.56},
        .onAccent = {0xFFFFFF, 1.0},
        .danger = {0xBE2E28, 1.0},
        .name = "light",
    };
    return palette;
}

// Positions matter: brantle() reads index 7 and standard() reads index 0, so inserting or
// reordering rows silently changes what those two return.
const std::array<AccentPair, 12> &AccentPair::table()
{
    // the family's other products carry coined identifiers; this application's row is the eighth
    static const std::array<AccentPair, 12> rows{{
        {"aldwick", {0x8FB8FF, 0x4F7BF0, 0x7EA8FF}, {0x2F5FD0, 0x2148A8, 0x2550B8}},
        {"bexmoor", {0x7DE3C4, 0x2FB58E, 0x5AD6B0}, {0x12795C, 0x0B5E47, 0x0E684F}},
        {"corrivan", {0xFF9FB2, 0xE8577A, 0xFF869E}, {0xB3264A, 0x8F1B3A, 0x9E2042}},
        {"dunmere", {0xC6A8FF, 0x8A5CF0, 0xB593FF}, {0x6534C9, 0x4F26A3, 0x5A2DB5}},
        {"eskeby", {0x8FE7F5, 0x2EB8D6, 0x6FDCEF}, {0x0E7490, 0x0A5B72, 0x0C6680}},
        {"farrowin", {0xFFB38A, 0xF07A3A, 0xFFA070}, {0xB4501A, 0x8F3F14, 0x9E4616}},
        {"gilvane", {0xB9F08A, 0x6FC23A, 0xA3E870}, {0x467F1C, 0x386516, 0x3E7019}},
        {"brantle", {0xFFE27D, 0xF2B62A, 0xFFD866}, {0xA46700, 0x8E5A00, 0x8E5A00}},
        {"hestrel", {0xF5A8E8, 0xD35BC0, 0xF08EDF}, {0x9C2C8A, 0x7D236E, 0x8A277A}},
        {"ivenmoor", {0xA8C4D8, 0x6B8AA3, 0x96B6CC}, {0x3F5B72, 0x32495B, 0x375165}},
        {"jarrowby", {0xFFC2C2, 0xE57373, 0xFFA8A8}, {0xA83A3A, 0x872E2E, 0x963333}},
        {"kelvaine", {0xD8E08A, 0xA8B43A, 0xCAD470}, {0x6E7618, 0x585E13, 0x626915}},
    }};
    return rows;
}

const AccentPair &AccentPair::named(std::string_view identifier)
{
    const auto &rows = table();
    // This is a linear, case-sensitive exact comparison; the names are unique, so at most one row
    // matches.
    const auto it = std::find_if(rows.begin(), rows.end(), [identifier](const AccentPair &row) {
        return row.name == identifier;
    });
    // An empty or unknown identifier, including "neutral", returns the fallback pair rather than a
    // table row.
    return it == rows.end() ? fallback() : *it;
}

const AccentPair &AccentPair::brantle()
{
    // Index 7 is the "brantle" row only while the table keeps its order.
    return table()[7];
}

const AccentPair &AccentPair::standard()
{
    // Index 0 is the "aldwick" row.
    return table()[0];
}

const AccentPair &AccentPair::fallback()
{
    // A separate static outside the table, so table() and index lookups never yield it.
    static const AccentPair pair{"neutral", {0xFFFFFF, 0xD6D1EE, 0xECE9FA}, {0x34304F, 0x242138, 0x2B2840}};
    return pair;
}

} // namespace gantrix
