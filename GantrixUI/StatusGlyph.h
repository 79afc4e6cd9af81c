#pragma once

#include <optional>
#include <string>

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

} // namespace StatusGlyph
} // namespace gantrix
