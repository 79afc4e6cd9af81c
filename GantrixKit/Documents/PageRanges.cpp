// Reads and writes page-range text such as "1-3, 7, 10-", and the PDF job option cases.
#include "GantrixKit/Documents/PageRanges.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "GantrixKit/Documents/CaseNames.h"
#include "GantrixKit/Text.h"

namespace gantrix
{
namespace
{

// The names follow the cases' declared order, the same order as allPDFCompressions. They are the
// stored JSON text, so a stored name not listed here fails to decode.
constexpr std::array<std::string_view, 2> compressionNames{"balanced", "smallest"};
constexpr std::array<std::string_view, 2> splitNames{"everyPage", "ranges"};

// Runs on the whole text before parse splits it, so "3–5" reads like "3-5". Every other byte is
// copied unchanged, including those of other multibyte characters.
std::string withHyphens(std::string_view text)
{
    // en dash U+2013 and em dash U+2014 differ only in their last UTF-8 byte
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound on i + 2 makes sure the third byte exists before it is read. A prefix at the
        // very end is copied byte by byte.
        if (text.compare(i, 2, "\xE2\x80") == 0 && i + 2 < text.size()
            && (text[i + 2] == '\x93' || text[i + 2] == '\x94')) {
            result += '-';
            // Together with the loop's ++i, this steps over all three bytes of the dash.
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string blanksTrimmed(std::string_view text)
{
    return Text::trimmed(text, Text::TrimSet::whitespaces);
}

/// "+"? then ASCII digits, fitting in 64 bits; nothing otherwise.
std::optional<std::int64_t> decimal(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // Both "" and a bare "+" end here with nothing.
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // The check comes before multiplying. With value 922337203685477580, digit 7 still fits
        // and gives the int64 maximum. Digit 8 gives (max - 8) / 10 = 922337203685477579, which is
        // smaller than value, so nothing is returned.
        if (value > (max - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The number is trimmed of blanks, so "1 - 3" reads like "1-3". The whole piece is passed only so
// that an Unreadable error can show what was written.
std::int64_t pageNumber(std::string_view part, const std::string &piece, std::int64_t pageCount)
{
    const auto number = decimal(blanksTrimmed(part));
    if (!number) {
        throw PageRangeError(PageRangeError::Unreadable{piece});
    }
    // A pageCount of 0 or less puts every number out of range, so parse can then never succeed.
    if (*number < 1 || *number > pageCount) {
        throw PageRangeError(PageRangeError::OutOfRange{*number, pageCount});
    }
    return *number;
}

// Empty parts are kept: "3-" gives "3" and "", "-3" gives "" and "3", and "" gives one empty part,
// never an empty list.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

std::string_view toString(PDFCompression compression)
{
    return Documents::caseName(compressionNames, compression);
}

std::optional<PDFCompression> pdfCompressionFromString(std::string_view text)
{
    return Documents::caseNamed<PDFCompression>(compressionNames, text);
}

nlohmann::json toJson(PDFCompression compression)
{
    return toString(compression);
}

PDFCompression pdfCompressionFromJson(const nlohmann::json &value)
{
    return Documents::decodeCase<PDFCompression>(value, compressionNames, "PDFCompression");
}

std::string_view toString(SplitMode mode)
{
    return Documents::caseName(splitNames, mode);
}

std::optional<SplitMode> splitModeFromString(std::string_view text)
{
    return Documents::caseNamed<SplitMode>(splitNames, text);
}

nlohmann::json toJson(SplitMode mode)
{
    return toString(mode);
}

SplitMode splitModeFromJson(const nlohmann::json &value)
{
    return Documents::decodeCase<SplitMode>(value, splitNames, "SplitMode");
}

PageRangeError::PageRangeError(Case value)
    : std::runtime_error("page range error")
    , m_value(std::move(value))
{
}

std::string_view PageRangeError::name() const
{
    constexpr std::array<std::string_view, 4> names{"unreadable", "outOfRange", "backwards", "empty"};
    // These names must stay in the order of the Case variant's alternatives, since the variant's
    // index picks the name.
    return names.at(m_value.index());
}

namespace PageRanges
{

std::vector<PageRange> parse(std::string_view text, std::int64_t pageCount)
{
    const std::string hyphenated = withHyphens(text);
    std::vector<std::string> pieces;
    // Blank pieces are dropped before any piece is read. So "1,,3," gives two ranges, and Empty is
    // thrown only when every piece is blank, as for " , ".
    for (const std::string_view raw : split(hyphenated, ',')) {
        std::string piece = blanksTrimmed(raw);
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    if (pieces.empty()) {
        throw PageRangeError(PageRangeError::Empty{});
    }
    std::vector<PageRange> ranges;
    ranges.reserve(pieces.size());
    for (const std::string &piece : pieces) {
        const std::vector<std::string_view> parts = split(piece, '-');
        // "1-2-3" splits into three parts and is unreadable as a whole. "-3" passes this test but
        // fails below on its empty first part.
        if (parts.size() > 2) {
            throw PageRangeError(PageRangeError::Unreadable{piece});
        }
        // The first number is checked before the last, so "0-99" on a 10-page document reports
        // OutOfRange for 0, not for 99.
        const std::int64_t first = pageNumber(parts[0], piece, pageCount);
        if (parts.size() == 1) {
            ranges.push_back({first, first});
            continue;
        }
        // an open end ("4-") runs to the last page
        const std::int64_t last = blanksTrimmed(parts[1]).empty() ? pageCount : pageNumber(parts[1], piece, pageCount);
        // "5-3" throws Backwards{5, 3}, while "5-5" is kept as the single page 5.
        if (last < first) {
            throw PageRangeError(PageRangeError::Backwards{first, last});
        }
        ranges.push_back({first, last});
    }
    return ranges;
}

std::vector<PageRange> everyPage(std::int64_t count)
{
    std::vector<PageRange> ranges;
    for (std::int64_t page = 1; page <= count; ++page) {
        ranges.push_back({page, page});
    }
    return ranges;
}

std::string label(const PageRange &range)
{
    if (range.first == range.last) {
        return std::to_string(range.first);
    }
    return std::to_string(range.first) + "-" + std::to_string(range.last);
}

} // namespace PageRanges
} // namespace gantrix
