// The kit's design tokens: appearance colours, inks, surfaces, fonts and shadows.
#include "GantrixUI/foundation/Tokens.h"

#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

#include "Platform/DesktopLook.h"

namespace gantrix
{

namespace
{

// `fromPalettes` reads both tones through these two accessors, dark first.
const Palette &darkTones()
{
    return Palette::dark();
}

const Palette &lightTones()
{
    return Palette::light();
}

// The pointer to member picks the same field in both palettes. `&Palette::primary` pairs the dark
// palette's primary with the light palette's, each keeping its own alpha.
DynamicColor fromPalettes(Palette::Tone Palette::*tone)
{
    return Color::dynamic(darkTones().*tone, lightTones().*tone);
}

// Accent stops are bare 0xRRGGBB values, so both tones are made fully opaque.
DynamicColor stops(const AccentPair &pair, std::uint32_t AccentPair::Stops::*stop)
{
    return Color::dynamic({pair.dark.*stop, 1.0}, {pair.light.*stop, 1.0});
}

// Falls back to 96 when there is no primary screen, for instance before the application exists.
double logicalDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QColor DynamicColor::resolve(ColorScheme scheme) const
{
    // Any scheme other than dark takes the light tone.
    const Palette::Tone &tone = scheme == ColorScheme::dark ? dark : light;
    return Color::hex(tone.hex, tone.alpha);
}

DynamicColor Color::dynamic(Palette::Tone dark, Palette::Tone light)
{
    return DynamicColor{dark, light};
}

// Reads 0xRRGGBB and ignores bits above the low 24. For 0x2A2160, red is 0x2A/255 ≈ 0.165 and blue
// is 0x60/255 ≈ 0.376. `opacity` becomes the alpha as given.
QColor Color::hex(std::uint32_t hex, double opacity)
{
    return QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
        static_cast<float>(((hex >> 8) & 0xFF) / 255.0),
        static_cast<float>((hex & 0xFF) / 255.0),
        static_cast<float>(opacity));
}

// Each of top, bottom and ink pairs the dark stops' field with the light stops' same field.
Accent::Accent(const AccentPair &pair)
    : top(stops(pair, &AccentPair::Stops::top))
    , bottom(stops(pair, &AccentPair::Stops::bottom))
    , ink(stops(pair, &AccentPair::Stops::ink))
    , name(pair.name)
{
}

QLinearGradient Accent::gradient(const QRectF &rect, ColorScheme scheme) const
{
    // Runs from the top edge to the bottom edge at constant x, so the colour varies only with
    // height.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top.resolve(scheme));
    gradient.setColorAt(1, bottom.resolve(scheme));
    return gradient;
}

// Each token is a function-local static, built on its first call and returned by reference for the
// rest of the program. The palette is read at that first call only.
#define GANTRIX_PALETTE_TOKEN(space, token, member)                                                                    \
    const DynamicColor &space::token()                                                                                 \
    {                                                                                                                  \
        static const DynamicColor color = fromPalettes(&Palette::member);                                              \
        return color;                                                                                                  \
    }
// Fixed tokens give each scheme's hex and alpha here instead of taking them from a palette field.
#define GANTRIX_FIXED_TOKEN(space, token, darkHex, darkAlpha, lightHex, lightAlpha)                                    \
    const DynamicColor &space::token()                                                                                 \
    {                                                                                                                  \
        static const DynamicColor color = Color::dynamic({darkHex, darkAlpha}, {lightHex, lightAlpha});                \
        return color;                                                                                                  \
    }

// For the fixed ones below, `subtle` for example is white at 9% in dark and black at 5% in light.
GANTRIX_PALETTE_TOKEN(Ink, primary, primary)
GANTRIX_PALETTE_TOKEN(Ink, secondary, secondary)
GANTRIX_PALETTE_TOKEN(Ink, tertiary, tertiary)
GANTRIX_PALETTE_TOKEN(Ink, onAccent, onAccent)
GANTRIX_PALETTE_TOKEN(Ink, danger, danger)
GANTRIX_PALETTE_TOKEN(Surface, card, card)
GANTRIX_PALETTE_TOKEN(Surface, cardStroke, cardStroke)
GANTRIX_PALETTE_TOKEN(Surface, hairline, hairline)
GANTRIX_FIXED_TOKEN(Surface, windowTop, Palette::dark().windowTop, 1.0, Palette::light().windowTop, 1.0)
GANTRIX_FIXED_TOKEN(Surface, windowBottom, Palette::dark().windowBottom, 1.0, Palette::light().windowBottom, 1.0)
GANTRIX_FIXED_TOKEN(Surface, subtle, 0xFFFFFF, 0.09, 0x000000, 0.05)
GANTRIX_FIXED_TOKEN(Surface, raised, 0xFFFFFF, 0.12, 0x000000, 0.10)
GANTRIX_FIXED_TOKEN(Surface, strong, 0xFFFFFF, 0.16, 0x000000, 0.10)
GANTRIX_FIXED_TOKEN(Surface, edgeLight, 0xFFFFFF, 0.12, 0xFFFFFF, 0.95)
GANTRIX_FIXED_TOKEN(Surface, shadow, 0x000000, 0.0, 0x2A2160, 0.13)
GANTRIX_FIXED_TOKEN(Surface, dangerLabel, 0x000000, 0.8, 0xFFFFFF, 1.0)

#undef GANTRIX_PALETTE_TOKEN
#undef GANTRIX_FIXED_TOKEN

QFont FontSpec::font() const
{
    // Starts from the system's general font, so the family and everything else left unset follow
    // the desktop.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The rounded family applies only when the spec asks for it and the desktop names one;
    // otherwise the system family stays.
    if (const QString &family = platform::DesktopLook::roundedFamily(); rounded && !family.isEmpty()) {
        font.setFamily(family);
    }
    // sizes are logical pixels; a fractional one goes through points at the screen's resolution
    if (pixelSize == std::floor(pixelSize)) {
        // Whole sizes are set in pixels. A size like 11.5 goes through points instead: at 96 dpi,
        // 11.5 × 72 / 96 = 8.625 pt.
        font.setPixelSize(static_cast<int>(pixelSize));
    } else {
        font.setPointSizeF(pixelSize * 72.0 / logicalDpi());
    }
    // A spec with no weight gets QFont::Normal.
    font.setWeight(weight.value_or(QFont::Normal));
    return font;
}

double Font::pixelSize(const QFont &font)
{
    // Inverts `FontSpec::font`: a pixel size when one is set, or else points converted back, so
    // 8.625 pt at 96 dpi gives 11.5.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * logicalDpi() / 72.0;
}

// Each font is built once, at its first call, from the screen resolution and desktop family at
// that moment.
#define GANTRIX_FONT_TOKEN(token, size, weight, rounded)                                                               \
    const QFont &Font::token()                                                                                         \
    {                                                                                                                  \
        static const QFont font = FontSpec{size, weight, rounded}.font();                                              \
        return font;                                                                                                   \
    }

GANTRIX_FONT_TOKEN(rounded42Bold, 42, QFont::Bold, true)
GANTRIX_FONT_TOKEN(rounded26Bold, 26, QFont::Bold, true)
GANTRIX_FONT_TOKEN(rounded24Bold, 24, QFont::Bold, true)
GANTRIX_FONT_TOKEN(rounded15Semibold, 15, QFont::DemiBold, true)
GANTRIX_FONT_TOKEN(rounded12Semibold, 12, QFont::DemiBold, true)
GANTRIX_FONT_TOKEN(system15Semibold, 15, QFont::DemiBold, false)
GANTRIX_FONT_TOKEN(system13Semibold, 13, QFont::DemiBold, false)
GANTRIX_FONT_TOKEN(system12Medium, 12, QFont::Medium, false)
GANTRIX_FONT_TOKEN(system11Semibold, 11, QFont::DemiBold, false)
GANTRIX_FONT_TOKEN(plain13, 13, std::nullopt, false)
GANTRIX_FONT_TOKEN(plain11_5, 11.5, std::nullopt, false)

#undef GANTRIX_FONT_TOKEN

QColor ShadowSpec::effectiveColor() const
{
    QColor result = color;
    // Opacity scales the colour's own alpha: a colour at alpha 0.5 with opacity 0.35 gives 0.175.
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}

ShadowSpec colorShadow(const QColor &color, double opacity, double radius, double y)
{
    return ShadowSpec{color, opacity, radius, y};
}

ShadowSpec softShadow(const QColor &color)
{
    // 35% opacity, radius 8, offset 2 down.
    return colorShadow(color, 0.35, 8, 2);
}

ShadowSpec glow(const QColor &color)
{
    // 75% opacity and radius 16 with no offset, so the colour spreads evenly around.
    return colorShadow(color, 0.75, 16, 0);
}

} // namespace gantrix
