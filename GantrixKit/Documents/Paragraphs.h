// Paragraph settings and the rebuilding of paragraphs from the text lines of a PDF page.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// How text lines are joined into paragraphs.
struct ParagraphSettings {
    /// The largest line pitch, in multiples of the previous line's height, that still continues a paragraph.
    double gap = 1.45;
    /// Mend a word hyphenated across a line end.
    bool joinHyphens = true;
    /// Make every line a paragraph of its own.
    bool keepLines = false;

    /// Reads {"gap","joinHyphens","keepLines"}, all required; throws DecodingError.
    static ParagraphSettings fromJson(const nlohmann::json &value);
    /// The three members.
    nlohmann::json toJson() const;

    bool operator==(const ParagraphSettings &) const = default;
};

/// One line as a PDF text extractor delivers it; geometry in points with y growing upwards.
struct TextLine {
    std::string text;
    double top = 0;
    double bottom = 0;
    double left = 0;
    double size = 0;

    bool operator==(const TextLine &) const = default;
};

/// A rebuilt paragraph.
struct Paragraph {
    std::string text;
    /// The size of its first line.
    double size = 0;
    /// Set clearly larger (1.3 times or more) than the body text.
    bool heading = false;

    bool operator==(const Paragraph &) const = default;
};

/// Rebuilding paragraphs from the text lines of a page.
namespace Paragraphs
{

/// The paragraphs of `lines`, taken in the order given: blank lines are dropped; a line continues the paragraph
/// when it follows closely, is set in about the same size and is not indented; a final "-" before a lowercase start
/// is mended when asked. Never fails.
std::vector<Paragraph> join(const std::vector<TextLine> &lines, const ParagraphSettings &settings);

} // namespace Paragraphs
} // namespace gantrix
