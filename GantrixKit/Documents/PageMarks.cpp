// Stamping PageMark values: stored form, chosen pages, filled templates, Bates and line numbers.
#include "GantrixKit/Documents/PageMarks.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "GantrixKit/Documents/CaseNames.h"
#include "GantrixKit/Documents/PageRanges.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/Text.h"

namespace gantrix
{
namespace
{

using json = nlohmann::json;
// wide enough for any sum of two 64-bit numbers
__extension__ typedef __int128 Wide;
// The unsigned type holds the magnitude of any Wide value, including the most negative one, whose
// negation would not fit in Wide.
__extension__ typedef unsigned __int128 UnsignedWide;

// Stored names indexed by the Role and Slot values, so their order must follow each enumeration's
// declared order. contentNames holds the JSON keys of the four Content cases.
constexpr std::array<std::string_view, 6> roleNames{"header",
    "footer",
    "watermark",
    "lineNumbers",
    "bates",
    "pageNumber"};
constexpr std::array<std::string_view, 7>
    slotNames{"topLeft", "topCenter", "topRight", "middle", "bottomLeft", "bottomCenter", "bottomRight"};
constexpr std::array<std::string_view, 4> contentNames{"text", "bates", "lineNumbers", "picture"};

// A visitor with one overload per variant alternative; std::visit fails to compile if any
// alternative lacks one.
struct ContentName {
    std::string_view operator()(const PageMark::Content::Text &) const { return contentNames[0]; }
    std::string_view operator()(const PageMark::Content::Bates &) const { return contentNames[1]; }
    std::string_view operator()(const PageMark::Content::LineNumbers &) const { return contentNames[2]; }
    std::string_view operator()(const PageMark::Content::Picture &) const { return contentNames[3]; }
};

/// Decimal text of a 128-bit integer.
std::string decimal(Wide value)
{
    // Zero is handled apart because the digit loop below would produce no digits for it.
    if (value == 0) {
        return "0";
    }
    const bool negative = value < 0;
    // Negating value + 1 and adding 1 afterwards avoids overflowing on the most negative value.
    // Digits come out least significant first, and the sign is appended before reversing, so -15
    // builds "51-" and becomes "-15".
    UnsignedWide magnitude = negative ? static_cast<UnsignedWide>(-(value + 1)) + 1 : static_cast<UnsignedWide>(value);
    std::string digits;
    while (magnitude > 0) {
        digits += static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    }
    if (negative) {
        digits += '-';
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Replaces every occurrence from left to right. The search resumes after the inserted value, so a
// value containing the placeholder is not scanned again.
void replaceAll(std::string &text, std::string_view placeholder, std::string_view value)
{
    std::size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

// Runs `read` on the case's payload. A DecodingError it throws gets the case name prepended to its
// path and is rethrown as the same object, so the error points inside the case.
template<class Read>
auto inCase(const Json::TaggedCase &found, Read &&read)
{
    try {
        return read(*found.payload);
    } catch (DecodingError &error) {
        error.prependPath(found.name);
        throw;
    }
}

} // namespace

std::string_view PageMark::Content::name() const
{
    return std::visit(ContentName{}, value);
}

// The case is matched against the text, bates and line-numbers keys in turn. Any other name read
// by readTaggedCase falls through to the picture branch.
PageMark::Content PageMark::Content::fromJson(const json &value)
{
    const Json::TaggedCase found =
        Json::readTaggedCase(value, {contentNames[0], contentNames[1], contentNames[2], contentNames[3]});
    if (found.name == contentNames[0]) {
        return {Text{Json::decodeCaseValue(found, Json::asString)}};
    }
    if (found.name == contentNames[1]) {
        return {inCase(found, [](const json &payload) {
            return Bates{Json::stringAt(payload, "prefix"),
                Json::intAt<std::int64_t>(payload, "digits"),
                Json::intAt<std::int64_t>(payload, "start"),
                Json::stringAt(payload, "suffix")};
        })};
    }
    if (found.name == contentNames[2]) {
        return {inCase(found, [](const json &payload) {
            return LineNumbers{Json::intAt<std::int64_t>(payload, "every"), Json::boolAt(payload, "restartEachPage")};
        })};
    }
    return {inCase(found, [](const json &payload) {
        return Picture{Json::decode(payload, "_0", Json::asData), Json::decode(payload, "scale", Json::asDouble)};
    })};
}

// A text case is written through Json::taggedCase with its string. The other cases build a payload
// object, which is wrapped under the case name from name().
json PageMark::Content::toJson() const
{
    if (const auto *text = std::get_if<Text>(&value)) {
        return Json::taggedCase(contentNames[0], text->text);
    }
    json payload;
    if (const auto *bates = std::get_if<Bates>(&value)) {
        payload = {{"prefix", bates->prefix},
            {"digits", bates->digits},
            {"start", bates->start},
            {"suffix", bates->suffix}};
    } else if (const auto *lines = std::get_if<LineNumbers>(&value)) {
        payload = {{"every", lines->every}, {"restartEachPage", lines->restartEachPage}};
    } else {
        const auto &picture = std::get<Picture>(value);
        payload = {{"_0", Json::fromData(picture.bytes)}, {"scale", picture.scale}};
    }
    return {{std::string(name()), payload}};
}

PageMark::PageMark(Content content, Role role, Slot slot)
    : content(std::move(content))
    , role(role)
    , slot(slot)
{
}

PageMark PageMark::pageNumbers(std::string templateText, Slot slot)
{
    return PageMark({Content::Text{std::move(templateText)}}, Role::pageNumber, slot);
}

// Starts from the defaults in the middle slot, then overrides the look: size, colour, opacity,
// angle, drawing behind the content, and margin.
PageMark PageMark::watermark(std::string text)
{
    PageMark mark({Content::Text{std::move(text)}}, Role::watermark, Slot::middle);
    mark.size = 72;
    mark.color = 0x8A1C1C;
    mark.opacity = 0.18;
    mark.angle = 45;
    mark.behind = true;
    mark.margin = 36;
    return mark;
}

// Content, role and slot go through the constructor; the other seven fields are each required and
// overwrite the defaults. An unknown role or slot name throws a DecodingError naming "Role" or
// "Slot".
PageMark PageMark::fromJson(const json &value)
{
    PageMark mark(Json::decode(value, "content", Content::fromJson),
        Json::decode(value,
            "role",
            [](const json &v) {
                return Documents::decodeCase<Role>(v, roleNames, "Role");
            }),
        Json::decode(value, "slot", [](const json &v) {
            return Documents::decodeCase<Slot>(v, slotNames, "Slot");
        }));
    mark.size = Json::decode(value, "size", Json::asDouble);
    mark.color = Json::intAt<std::uint32_t>(value, "color");
    mark.opacity = Json::decode(value, "opacity", Json::asDouble);
    mark.angle = Json::decode(value, "angle", Json::asDouble);
    mark.behind = Json::boolAt(value, "behind");
    mark.margin = Json::decode(value, "margin", Json::asDouble);
    mark.pages = Json::stringAt(value, "pages");
    return mark;
}

json PageMark::toJson() const
{
    return {{"content", content.toJson()},
        {"role", toString(role)},
        {"slot", toString(slot)},
        {"size", size},
        {"color", color},
        {"opacity", opacity},
        {"angle", angle},
        {"behind", behind},
        {"margin", margin},
        {"pages", pages}};
}

std::string_view toString(PageMark::Role role)
{
    return Documents::caseName(roleNames, role);
}

std::optional<PageMark::Role> pageMarkRoleFromString(std::string_view text)
{
    return Documents::caseNamed<PageMark::Role>(roleNames, text);
}

std::string_view toString(PageMark::Slot slot)
{
    return Documents::caseName(slotNames, slot);
}

std::optional<PageMark::Slot> pageMarkSlotFromString(std::string_view text)
{
    return Documents::caseNamed<PageMark::Slot>(slotNames, text);
}

namespace PageMarks
{

// Whitespace-only page text selects positions 0 to count - 1, which is empty when count is below
// 1. A parse failure gives nothing rather than every page.
std::optional<std::vector<std::int64_t>> pages(const PageMark &mark, std::int64_t count)
{
    std::vector<std::int64_t> positions;
    if (Text::trimmed(mark.pages, Text::TrimSet::whitespaces).empty()) {
        for (std::int64_t position = 0; position < count; ++position) {
            positions.push_back(position);
        }
        return positions;
    }
    std::vector<PageRange> ranges;
    try {
        ranges = PageRanges::parse(mark.pages, count);
    } catch (const PageRangeError &) {
        return std::nullopt;
    }
    // merge the ranges first, so that "1-100000, 1-100000" costs no more than one of them
    std::sort(ranges.begin(), ranges.end(), [](const PageRange &a, const PageRange &b) {
        return a.first < b.first;
    });
    // `next` is the first 1-based page not yet emitted. With count 10, "3-5, 1-4" sorts to 1-4 and
    // 3-5. The first range emits positions 0 to 3 and sets next to 5. The second starts at max(3,
    // 5) = 5 and adds position 4, giving [0, 1, 2, 3, 4].
    std::int64_t next = 1;
    for (const PageRange &range : ranges) {
        for (std::int64_t page = std::max(range.first, next); page <= range.last; ++page) {
            positions.push_back(page - 1);
        }
        next = std::max(next, range.last + 1);
    }
    return positions;
}

std::string text(std::string_view templateText,
    std::int64_t index,
    std::int64_t count,
    std::string_view date,
    std::string_view file,
    const std::optional<std::string> &label)
{
    std::string result(templateText);
    // Adding 1 in 128 bits keeps the largest 64-bit index from overflowing. "{page}" does not
    // match inside "{pages}", whose 'e' is followed by 's'. A later placeholder is also replaced
    // inside an earlier value, so a label holding "{date}" receives the date.
    replaceAll(result, "{page}", label ? *label : decimal(static_cast<Wide>(index) + 1));
    replaceAll(result, "{pages}", std::to_string(count));
    replaceAll(result, "{date}", date);
    replaceAll(result, "{file}", file);
    return result;
}

std::string
bates(std::string_view prefix, std::int64_t digits, std::int64_t start, std::string_view suffix, std::int64_t nth)
{
    // With digits 6, start 100 and nth 5, the number is "105", padded to "000105". A digits value
    // above 12 pads only to 12, and a number longer than the width is kept whole.
    const std::string number = decimal(static_cast<Wide>(start) + nth);
    const std::int64_t width = std::min<std::int64_t>(digits, 12);
    std::string result(prefix);
    if (width > static_cast<std::int64_t>(number.size())) {
        result.append(static_cast<std::size_t>(width) - number.size(), '0');
    }
    result += number;
    result += suffix;
    return result;
}

std::vector<NumberedLine> lineNumbers(std::int64_t lines, std::int64_t every, bool restart, std::int64_t before)
{
    std::vector<NumberedLine> numbered;
    const Wide base = restart ? 0 : before;
    const std::int64_t step = every < 2 ? 1 : every;
    for (std::int64_t i = 0; i < lines; ++i) {
        const Wide number = base + i + 1;
        if (number > std::numeric_limits<std::int64_t>::max() || number < std::numeric_limits<std::int64_t>::min()) {
            continue;
        }
        if (number % step == 0) {
            numbered.push_back({i, static_cast<std::int64_t>(number)});
        }
    }
    return numbered;
}

// x follows the slot's column and y its row. Because y grows upward, the top row uses page.h -
// margin - height. On a 612 by 792 page, a 100 by 20 box at topRight with margin 36 gets x = 476
// and y = 736.
Point origin(PageMark::Slot slot, double width, double height, Size page, double margin)
{
    using Slot = PageMark::Slot;
    Point point;
    switch (slot) {
    case Slot::topLeft:
    case Slot::bottomLeft:
        point.x = margin;
        break;
    case Slot::topCenter:
    case Slot::middle:
    case Slot::bottomCenter:
        point.x = (page.w - width) / 2;
        break;
    case Slot::topRight:
    case Slot::bottomRight:
        point.x = page.w - margin - width;
        break;
    }
    switch (slot) {
    case Slot::topLeft:
    case Slot::topCenter:
    case Slot::topRight:
        point.y = page.h - margin - height;
        break;
    case Slot::middle:
        point.y = (page.h - height) / 2;
        break;
    case Slot::bottomLeft:
    case Slot::bottomCenter:
    case Slot::bottomRight:
        point.y = margin;
        break;
    }
    return point;
}

} // namespace PageMarks
} // namespace gantrix
