// Page-range text such as "1-3, 7, 10-", its errors, and the PDF compression and split cases.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// How hard a PDF job compresses.
enum class PDFCompression {
    balanced,
    smallest,
};

/// How a PDF job splits a document.
enum class SplitMode {
    everyPage,
    ranges,
};

/// The stored text of the case ("balanced", "smallest").
std::string_view toString(PDFCompression compression);
/// The case named exactly `text`, or nothing.
[[nodiscard]] std::optional<PDFCompression> pdfCompressionFromString(std::string_view text);
/// The case as a bare JSON string.
nlohmann::json toJson(PDFCompression compression);
/// Reads a bare JSON string; throws DecodingError (dataCorrupted for an unknown text).
PDFCompression pdfCompressionFromJson(const nlohmann::json &value);

/// The stored text of the case ("everyPage", "ranges").
std::string_view toString(SplitMode mode);
/// The case named exactly `text`, or nothing.
[[nodiscard]] std::optional<SplitMode> splitModeFromString(std::string_view text);
/// The case as a bare JSON string.
nlohmann::json toJson(SplitMode mode);
/// Reads a bare JSON string; throws DecodingError (dataCorrupted for an unknown text).
SplitMode splitModeFromJson(const nlohmann::json &value);

/// Every compression, in declared order.
inline constexpr std::array<PDFCompression, 2> allPDFCompressions{PDFCompression::balanced, PDFCompression::smallest};
/// Every split mode, in declared order.
inline constexpr std::array<SplitMode, 2> allSplitModes{SplitMode::everyPage, SplitMode::ranges};

/// A closed range of page numbers counted from 1; `first` is never greater than `last`.
struct PageRange {
    std::int64_t first = 1;
    std::int64_t last = 1;

    bool operator==(const PageRange &) const = default;
};

/// Why a page-range text could not be read. It carries no words of its own: callers choose them.
class PageRangeError : public std::runtime_error
{
public:
    /// A piece that is no page number or range of two page numbers (trimmed, dashes turned into hyphens).
    struct Unreadable {
        std::string piece;
        bool operator==(const Unreadable &) const = default;
    };
    /// A page number below 1 or above the page count.
    struct OutOfRange {
        std::int64_t page = 0;
        std::int64_t count = 0;
        bool operator==(const OutOfRange &) const = default;
    };
    /// A range whose last page comes before its first.
    struct Backwards {
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool operator==(const Backwards &) const = default;
    };
    /// A text without any piece.
    struct Empty {
        bool operator==(const Empty &) const = default;
    };
    using Case = std::variant<Unreadable, OutOfRange, Backwards, Empty>;

    /// An error of that case.
    explicit PageRangeError(Case value);

    /// Which failure, with its values.
    const Case &value() const { return m_value; }
    /// The case name: "unreadable", "outOfRange", "backwards" or "empty".
    std::string_view name() const;

    /// Same case and same values.
    bool operator==(const PageRangeError &other) const { return m_value == other.m_value; }

private:
    Case m_value;
};

/// Reading and writing page-range text such as "1-3, 7, 10-".
namespace PageRanges
{

/// The ranges of `text` in the order written (overlaps and repeats kept), for a document of `pageCount` pages.
/// Pieces are cut at commas and trimmed of blanks (tab and Unicode Zs); en and em dashes count as hyphens; "4-" runs
/// to the last page. Throws PageRangeError for the first piece that fails, or `Empty` when there is no piece.
[[nodiscard]] std::vector<PageRange> parse(std::string_view text, std::int64_t pageCount);

/// One single-page range per page, 1 to `count`; empty for a count of 0 or less.
std::vector<PageRange> everyPage(std::int64_t count);

/// "7" for a single page, "3-9" for a longer range.
std::string label(const PageRange &range);

} // namespace PageRanges

/// Whether a compressed result is worth keeping.
namespace Verdict
{

/// True only when the result is strictly smaller than the original.
constexpr bool keepCompressed(std::int64_t before, std::int64_t after)
{
    return after < before;
}

} // namespace Verdict
} // namespace gantrix
