// The kit's design tokens: colours, accents, inks, surfaces, radii, spacing, fonts and shadows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QLinearGradient>

#include "GantrixKit/Palette.h"
#include "Platform/DesktopLook.h"

class QRectF;

namespace gantrix
{

using platform::ColorScheme;

/// A colour with one (0xRRGGBB, alpha) value per appearance, resolved when drawn.
struct DynamicColor {
    Palette::Tone dark;
    Palette::Tone light;

    /// The dark value only in the dark appearance; the light value in every other case.
    QColor resolve(ColorScheme scheme) const;

    bool operator==(const DynamicColor &) const = default;
};

/// Colour makers shared by every token.
namespace Color
{
/// A colour that follows the appearance.
DynamicColor dynamic(Palette::Tone dark, Palette::Tone light);
/// A fixed sRGB colour: each byte of `hex` over 255, with `opacity` as alpha.
QColor hex(std::uint32_t hex, double opacity = 1);
} // namespace Color

/// The accent colours of one product: a gradient from `top` to `bottom` and the solid `ink`. Two accents are equal
/// when their names are; the colours take no part.
struct Accent {
    DynamicColor top;
    DynamicColor bottom;
    DynamicColor ink;
    std::string name;

    /// The accent of a product's pair of stops, each at full opacity.
    explicit Accent(const AccentPair &pair);
    /// The same as the constructor.
    static Accent forPair(const AccentPair &pair) { return Accent(pair); }

    /// A linear gradient from `top` at the rectangle's top edge to `bottom` at its bottom edge.
    QLinearGradient gradient(const QRectF &rect, ColorScheme scheme) const;

    bool operator==(const Accent &other) const { return name == other.name; }
};

/// Text colours.
namespace Ink
{
const DynamicColor &primary();
const DynamicColor &secondary();
const DynamicColor &tertiary();
const DynamicColor &onAccent();
const DynamicColor &danger();
} // namespace Ink

/// Surface colours: the palettes' card, stroke, hairline and window tones, and fixed overlays.
namespace Surface
{
const DynamicColor &card();
const DynamicColor &cardStroke();
const DynamicColor &hairline();
const DynamicColor &windowTop();
const DynamicColor &windowBottom();
const DynamicColor &subtle();
const DynamicColor &raised();
const DynamicColor &strong();
const DynamicColor &edgeLight();
const DynamicColor &shadow();
/// The label of a danger button: black 0.8 in the dark appearance, white in the light one.
const DynamicColor &dangerLabel();
} // namespace Surface

/// Corner radii in logical pixels.
namespace Radius
{
inline constexpr double r24 = 24;
inline constexpr double r14 = 14;
inline constexpr double r18 = 18;
inline constexpr double r8 = 8;
} // namespace Radius

/// Spacings in logical pixels.
namespace Space
{
inline constexpr double s4 = 4;
inline constexpr double s8 = 8;
inline constexpr double s12 = 12;
inline constexpr double s16 = 16;
inline constexpr double s18 = 18;
inline constexpr double s24 = 24;
} // namespace Space

/// What a font token asks for: a size in logical pixels, a weight (none: the face's default) and whether the
/// rounded design is wanted.
struct FontSpec {
    double pixelSize = 13;
    std::optional<QFont::Weight> weight;
    bool rounded = false;

    /// The desktop's UI font at this size and weight; the rounded design uses a rounded face when one is
    /// installed, else the UI font.
    QFont font() const;

    bool operator==(const FontSpec &) const = default;
};

/// The kit's fonts, each made once on first use.
namespace Font
{
const QFont &rounded42Bold();
const QFont &rounded26Bold();
const QFont &rounded24Bold();
const QFont &rounded15Semibold();
const QFont &rounded12Semibold();
const QFont &system15Semibold();
const QFont &system13Semibold();
const QFont &system12Medium();
const QFont &system11Semibold();
const QFont &plain13();
const QFont &plain11_5();
/// The size, in logical pixels, a font is drawn at (works for fractional sizes too).
double pixelSize(const QFont &font);
} // namespace Font

/// A shadow: colour, opacity, blur radius and vertical offset (no horizontal offset).
struct ShadowSpec {
    QColor color;
    double opacity = 1;
    double radius = 0;
    double y = 0;

    /// The colour at the shadow's opacity.
    QColor effectiveColor() const;

    bool operator==(const ShadowSpec &) const = default;
};

/// A shadow of `color` at `opacity`, blurred by `radius`, moved down by `y`.
ShadowSpec colorShadow(const QColor &color, double opacity, double radius, double y);
/// The soft shadow: opacity 0.35, radius 8, 2 down.
ShadowSpec softShadow(const QColor &color);
/// The glow: opacity 0.75, radius 16, not moved.
ShadowSpec glow(const QColor &color);

/// A label whose icon is drawn in the danger colour and whose title is unchanged.
struct DangerIconLabelStyle {
    /// The icon's colour.
    static QColor iconColor(ColorScheme scheme) { return Ink::danger().resolve(scheme); }
};

} // namespace gantrix
