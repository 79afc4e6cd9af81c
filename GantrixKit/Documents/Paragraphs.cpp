// Rebuilds paragraphs from a page's text lines by spacing, size, indent and hyphens.
#include "GantrixKit/Documents/Paragraphs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"

namespace gantrix
{
namespace
{

/// The first user-perceived character of a text, found once per call of `join`.
class FirstCharacter final
{
public:
    // If ICU cannot make the iterator, m_breaks stays empty and of() falls back to a single code
    // point.
    FirstCharacter()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_breaks.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            m_breaks.reset();
        }
    }

    std::string of(const std::string &text)
    {
        const icu::UnicodeString unicode =
            icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
        // The end starts one code point in, so a missing iterator or a DONE result still yields
        // the first code point. An empty text yields "".
        std::int32_t end = unicode.length() > 0 ? unicode.moveIndex32(0, 1) : 0;
        if (m_breaks) {
            m_breaks->setText(unicode);
            // The first grapheme boundary keeps "e" plus a combining accent together as one
            // character.
            const std::int32_t next = m_breaks->following(0);
            if (next != icu::BreakIterator::DONE) {
                end = next;
            }
        }
        std::string first;
        unicode.tempSubString(0, end).toUTF8String(first);
        return first;
    }

private:
    std::unique_ptr<icu::BreakIterator> m_breaks;
};

bool isLowercase(const std::string &character)
{
    if (character.empty()) {
        return false;
    }
    std::int32_t offset = 0;
    UChar32 scalar = 0;
    // The fast path holds only when one code point makes up the whole string and ICU marks it
    // Lowercase.
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), scalar);
    if (offset == static_cast<std::int32_t>(character.size()) && scalar >= 0
        && u_hasBinaryProperty(scalar, UCHAR_LOWERCASE)) {
        return true;
    }
    // This handles longer clusters such as "e" with a combining accent. One counts as lowercase
    // when lowercasing leaves it unchanged but uppercasing changes it. Digits and punctuation
    // change under neither, so they are not lowercase.
    return Text::lowercased(character) == character && Text::uppercased(character) != character;
}

// size stays that of the paragraph's first line. last moves to each joined line, so spacing and
// indent are measured from the line just above.
struct Current {
    std::string text;
    double size = 0;
    const TextLine *last = nullptr;
};

bool continues(const Current &paragraph, const TextLine &line, const ParagraphSettings &settings)
{
    if (settings.keepLines) {
        return false;
    }
    const TextLine &previous = *paragraph.last;
    const double height = std::max(previous.top - previous.bottom, 1.0);
    // With y growing upwards, the distance is the previous bottom minus this top. For a
    // 12-point-high line and gap 1.45, the limit is 0.45 × 12 + 0.5 = 5.9, so a next top 5 points
    // lower continues.
    const bool close = previous.bottom - line.top <= (settings.gap - 1) * height + 0.5;
    // The tolerance is 15% of the first line's size, at least 1 point. At size 10, a line of 11.2
    // continues and one of 11.6 does not.
    const bool sameSize = std::abs(paragraph.size - line.size) < std::max(0.15 * paragraph.size, 1.0);
    // Only a shift to the right counts as an indent, up to 1.2 line heights (14.4 for 12). A line
    // further left still continues.
    const bool notIndented = line.left - previous.left <= 1.2 * height;
    return close && sameSize && notIndented;
}

/// The middle size (the upper middle for an even count); NaN sizes sort last so that the sort stays defined.
double bodySize(std::vector<double> sizes)
{
    std::sort(sizes.begin(), sizes.end(), [](double a, double b) {
        if (std::isnan(a) || std::isnan(b)) {
            return !std::isnan(a) && std::isnan(b);
        }
        return a < b;
    });
    // join always passes at least one size. For example, [18, 10, 12, 10] sorts to [10, 10, 12,
    // 18], and index 2 gives 12.
    return sizes[sizes.size() / 2];
}

} // namespace

ParagraphSettings ParagraphSettings::fromJson(const nlohmann::json &value)
{
    ParagraphSettings settings;
    settings.gap = Json::decode(value, "gap", Json::asDouble);
    settings.joinHyphens = Json::boolAt(value, "joinHyphens");
    settings.keepLines = Json::boolAt(value, "keepLines");
    return settings;
}

nlohmann::json ParagraphSettings::toJson() const
{
    return {{"gap", gap}, {"joinHyphens", joinHyphens}, {"keepLines", keepLines}};
}

namespace Paragraphs
{

std::vector<Paragraph> join(const std::vector<TextLine> &lines, const ParagraphSettings &settings)
{
    struct Kept {
        const TextLine *line;
        std::string text;
    };
    std::vector<Kept> kept;
    std::vector<double> sizes;
    for (const TextLine &line : lines) {
        std::string text = Text::trimmed(line.text, Text::TrimSet::whitespaces);
        if (!text.empty()) {
            kept.push_back({&line, std::move(text)});
            sizes.push_back(line.size);
        }
    }
    std::vector<Paragraph> paragraphs;
    if (kept.empty()) {
        return paragraphs;
    }
    // With a body size of 12 the threshold is 15.6. A paragraph whose first line is 18 becomes a
    // heading; one at 14 does not.
    const double threshold = 1.3 * bodySize(std::move(sizes));
    const auto finish = [&](Current &paragraph) {
        // a NaN size compares false, so it is never a heading
        const bool heading = paragraph.size >= threshold;
        paragraphs.push_back({std::move(paragraph.text), paragraph.size, heading});
    };

    // made at the first hyphen only (a pointer, which GCC's -O2 flow analysis reads right where an optional trips it)
    std::unique_ptr<FirstCharacter> firstCharacter;
    Current current{std::move(kept[0].text), kept[0].line->size, kept[0].line};
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const TextLine &line = *kept[i].line;
        std::string &text = kept[i].text;
        if (!continues(current, line, settings)) {
            finish(current);
            current = Current{std::move(text), line.size, &line};
            continue;
        }
        bool mend = false;
        if (settings.joinHyphens && current.text.ends_with('-')) {
            if (!firstCharacter) {
                firstCharacter = std::make_unique<FirstCharacter>();
            }
            // "infor-" followed by "mation" becomes "information". "Anglo-" followed by "Saxon"
            // keeps its hyphen and becomes "Anglo- Saxon".
            mend = isLowercase(firstCharacter->of(text));
        }
        if (mend) {
            current.text.pop_back();
        } else {
            current.text += ' ';
        }
        current.text += text;
        current.last = &line;
    }
    // The last paragraph is still open after the loop.
    finish(current);
    return paragraphs;
}

} // namespace Paragraphs
} // namespace gantrix
