// The tray glyph's template image and its paused and needs-attention variants.
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QImage>

namespace gantrix
{

/// A template image of the tray: only its alpha counts (the desktop tints it), with the text that describes it.
struct TemplateImage {
    QImage image;
    std::string description;
};

/// The marked variants of the tray glyph: a dot (needs attention) or two bars (paused) in a hole punched into the
/// bottom-right corner of the glyph.
namespace StatusGlyph
{

enum class Mark {
    paused,
    attention,
};

/// Without a mark, `base` itself (the same image data); with one, a new image of the base's size with the mark
/// drawn in black, described as "<base description>, paused" or ", needs attention". Every coordinate scales with
/// the base's height over 18.
TemplateImage image(const TemplateImage &base, std::optional<Mark> mark);

/// The colour that stands out against `ink`: black for light inks, white for dark ones.
QColor haloFor(const QColor &ink);

/// A template image for a tray that shows pixels as given: its alpha in `ink`, ringed by a halo of
/// `haloFor(ink)` about a twelfth of its height wide, so the glyph stands out on a panel of any colour.
QImage standalone(const QImage &templateImage, const QColor &ink);

} // namespace StatusGlyph
} // namespace gantrix
