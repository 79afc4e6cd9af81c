// PageMark, a text, number or picture stamped onto PDF pages, and what stamping it needs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/Base64.h"

namespace gantrix
{

/// One mark stamped onto PDF pages: what it shows, what kind it is, where it sits, how it looks, on which pages.
struct PageMark {
    /// What the mark shows: a tagged union stored as {"<case>":{...}}.
    struct Content {
        /// A text that may hold "{page}", "{pages}", "{date}" and "{file}".
        struct Text {
            std::string text;
            bool operator==(const Text &) const = default;
        };
        /// A Bates number.
        struct Bates {
            std::string prefix;
            std::int64_t digits = 0;
            std::int64_t start = 0;
            std::string suffix;
            bool operator==(const Bates &) const = default;
        };
        /// Line numbers.
        struct LineNumbers {
            std::int64_t every = 1;
            bool restartEachPage = false;
            bool operator==(const LineNumbers &) const = default;
        };
        /// A picture drawn at a scale.
        struct Picture {
            Bytes bytes;
            double scale = 1;
            bool operator==(const Picture &) const = default;
        };

        std::variant<Text, Bates, LineNumbers, Picture> value;

        /// The case name: "text", "bates", "lineNumbers" or "picture".
        std::string_view name() const;
        /// Reads the one case member (others ignored); throws DecodingError, typeMismatch "Invalid number of keys
        /// found, expected one." when there is not exactly one.
        static Content fromJson(const nlohmann::json &value);
        /// {"<case>":{...}}, an unlabelled value under "_0", picture bytes as Base64.
        nlohmann::json toJson() const;

        bool operator==(const Content &) const = default;
    };

    /// What kind of mark it is.
    enum class Role {
        header,
        footer,
        watermark,
        lineNumbers,
        bates,
        pageNumber,
    };

    /// Where on the page the mark sits.
    enum class Slot {
        topLeft,
        topCenter,
        topRight,
        middle,
        bottomLeft,
        bottomCenter,
        bottomRight,
    };

    Content content;
    Role role = Role::header;
    Slot slot = Slot::topLeft;
    /// Size in points (the type size of a text).
    double size = 10;
    /// 0xRRGGBB.
    std::uint32_t color = 0x333333;
    /// 0 invisible to 1 solid.
    double opacity = 1;
    /// Rotation in degrees.
    double angle = 0;
    /// Drawn behind the page's own content.
    bool behind = false;
    /// Distance kept from the page edges, in points.
    double margin = 36;
    /// Page-range text choosing the pages; blank means every page.
    std::string pages;

    /// A mark with every other field at its default.
    PageMark(Content content, Role role, Slot slot);

    /// A page-number mark showing `templateText`.
    static PageMark pageNumbers(std::string templateText, Slot slot);
    /// A faint red text at 45 degrees behind the middle of the page.
    static PageMark watermark(std::string text);

    /// Reads the ten members, all required; throws DecodingError.
    static PageMark fromJson(const nlohmann::json &value);
    /// All ten members.
    nlohmann::json toJson() const;

    bool operator==(const PageMark &) const = default;
};

/// The role's stored text ("header", ...).
std::string_view toString(PageMark::Role role);
/// The role named exactly `text`, or nothing.
[[nodiscard]] std::optional<PageMark::Role> pageMarkRoleFromString(std::string_view text);
/// The slot's stored text ("topLeft", ...).
std::string_view toString(PageMark::Slot slot);
/// The slot named exactly `text`, or nothing.
[[nodiscard]] std::optional<PageMark::Slot> pageMarkSlotFromString(std::string_view text);

/// What a mark needs when it is stamped.
namespace PageMarks
{

/// Every role, in declared order.
inline constexpr std::array<PageMark::Role, 6> allRoles{PageMark::Role::header,
    PageMark::Role::footer,
    PageMark::Role::watermark,
    PageMark::Role::lineNumbers,
    PageMark::Role::bates,
    PageMark::Role::pageNumber};
/// Every slot, in declared order.
inline constexpr std::array<PageMark::Slot, 7> allSlots{PageMark::Slot::topLeft,
    PageMark::Slot::topCenter,
    PageMark::Slot::topRight,
    PageMark::Slot::middle,
    PageMark::Slot::bottomLeft,
    PageMark::Slot::bottomCenter,
    PageMark::Slot::bottomRight};

/// A numbered line of a page.
struct NumberedLine {
    /// Position on the page, from 0.
    std::int64_t line = 0;
    std::int64_t number = 0;
    bool operator==(const NumberedLine &) const = default;
};

/// A page size in points.
struct Size {
    double w = 0;
    double h = 0;
    bool operator==(const Size &) const = default;
};
/// A point in PDF page coordinates (y grows upwards from the lower-left corner).
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point &) const = default;
};

/// The page positions (from 0) the mark goes on, ascending without repeats; every page for blank page text;
/// nothing when the page text cannot be read. A count below 1 is a document without pages. The list holds one entry
/// per chosen page, so the count must be a real document's.
std::optional<std::vector<std::int64_t>> pages(const PageMark &mark, std::int64_t count);

/// The template with "{page}" (the label, else position + 1), "{pages}", "{date}" and "{file}" filled in, in that
/// order, each over the result of the one before; matching is exact and case-sensitive.
std::string text(std::string_view templateText,
    std::int64_t index,
    std::int64_t count,
    std::string_view date,
    std::string_view file,
    const std::optional<std::string> &label);

/// Prefix, start + nth in decimal padded with zeros to `digits` (at most 12; never cut), suffix. The sum is exact
/// even past 64 bits.
std::string
bates(std::string_view prefix, std::int64_t digits, std::int64_t start, std::string_view suffix, std::int64_t nth);

/// The lines of a page whose number (counting on from `before` unless restarting) is a multiple of `every` (1
/// below 2), in line order; none for a negative line count; numbers past 64 bits are left out.
std::vector<NumberedLine> lineNumbers(std::int64_t lines, std::int64_t every, bool restart, std::int64_t before);

/// The lower-left corner of a `width` by `height` rectangle placed at `slot` on `page`, `margin` from the edges
/// (centred coordinates ignore the margin).
Point origin(PageMark::Slot slot, double width, double height, Size page, double margin);

} // namespace PageMarks
} // namespace gantrix
