// The update feed: reading an RSS channel's releases, comparing versions and reading RFC 822 dates.
#include "Platform/Appcast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include <pugixml.hpp>

#include "BrantleCore/WordsDesktop.h"
#include "GantrixKit/Text.h"
#include "Platform/PlatformError.h"

namespace platform::Appcast
{

namespace
{

// Drops any namespace prefix, so an element or attribute named "x:version" matches "version" just
// as a plain "version" does.
std::string_view localName(std::string_view name)
{
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string trimmed(std::string_view text)
{
    // The cast to unsigned char keeps std::isspace defined for bytes above 127, such as those of
    // UTF-8 text.
    const auto isSpace = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

pugi::xml_node childNamed(const pugi::xml_node &parent, std::string_view name)
{
    // Only element children are looked at, and the first with a matching local name wins; a null
    // node comes back when none matches.
    for (const pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && localName(child.name()) == name) {
            return child;
        }
    }
    return {};
}

std::optional<std::string> childText(const pugi::xml_node &parent, std::string_view name)
{
    const pugi::xml_node child = childNamed(parent, name);
    if (!child) {
        return std::nullopt;
    }
    // A child holding only whitespace counts as absent, the same as a missing one.
    std::string text = trimmed(child.child_value());
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

std::optional<std::string> attributeNamed(const pugi::xml_node &node, std::string_view name)
{
    // The first attribute whose local name matches decides: if its value is blank after trimming
    // the answer is none, even when a later attribute also matches.
    for (const pugi::xml_attribute attribute : node.attributes()) {
        if (localName(attribute.name()) == name) {
            std::string text = trimmed(attribute.value());
            return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
        }
    }
    return std::nullopt;
}

// a feed must not make the program open anything but a web page
std::optional<std::string> webAddress(const std::optional<std::string> &text)
{
    if (!text) {
        return std::nullopt;
    }
    const std::string lower = gantrix::Text::lowercased(text->substr(0, 8));
    if (lower.starts_with("https://") || lower.starts_with("http://")) {
        return text;
    }
    return std::nullopt;
}

struct Segment {
    bool number = false;
    std::string_view text;
};

std::vector<Segment> segmentsOf(std::string_view version)
{
    // Splits into runs of digits and runs of letters and drops every other character as a
    // separator, so "1.10b2" gives 1, 10, b, 2, and "1-10" gives the same segments as "1.10".
    std::vector<Segment> segments;
    std::size_t i = 0;
    while (i < version.size()) {
        const unsigned char c = static_cast<unsigned char>(version[i]);
        const bool digit = std::isdigit(c) != 0;
        const bool letter = std::isalpha(c) != 0;
        if (!digit && !letter) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < version.size()) {
            const unsigned char d = static_cast<unsigned char>(version[end]);
            if ((digit && std::isdigit(d) == 0) || (letter && std::isalpha(d) == 0)) {
                break;
            }
            ++end;
        }
        segments.push_back(Segment{digit, version.substr(i, end - i)});
        i = end;
    }
    return segments;
}

std::string_view withoutLeadingZeros(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

std::weak_ordering compareSegment(const Segment &a, const Segment &b)
{
    // At the same position a number ranks above letters, so "1.1" is newer than "1.a".
    if (a.number != b.number) {
        return a.number ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    if (a.number) {
        // numbers of any length: the longer digit run (without leading zeros) is the larger number
        const std::string_view x = withoutLeadingZeros(a.text);
        const std::string_view y = withoutLeadingZeros(b.text);
        // Length decides first: "010" becomes "10", two digits against one for "9", so it is
        // greater; equal lengths compare digit by digit.
        if (x.size() != y.size()) {
            return x.size() < y.size() ? std::weak_ordering::less : std::weak_ordering::greater;
        }
        return x.compare(y) <=> 0;
    }
    // Letters compare byte by byte and so by case: "B" sorts before "a".
    return a.text.compare(b.text) <=> 0;
}

// How the rest of a longer version ranks against its end: letters are a pre-release, numbers a later release.
std::weak_ordering compareRest(const std::vector<Segment> &segments, std::size_t from)
{
    // Called with the index where the shorter version ended. Zero numbers are skipped, so "1.0.0"
    // equals "1.0"; a letter segment first makes a pre-release, "1.0b1" below "1.0"; a nonzero
    // number first makes a later release, "1.0.1" above "1.0".
    for (std::size_t i = from; i < segments.size(); ++i) {
        if (!segments[i].number) {
            return std::weak_ordering::less;
        }
        if (withoutLeadingZeros(segments[i].text) != "0") {
            return std::weak_ordering::greater;
        }
    }
    return std::weak_ordering::equivalent;
}

std::optional<int> number(std::string_view text)
{
    int value = 0;
    // The whole text must parse, so "" or "12a" gives none.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> zoneMinutes(std::string_view zone)
{
    // A numeric offset is four digits after the sign: "+0530" gives 5 * 60 + 30 = 330 and "-0800"
    // gives -480. Only the minutes are bounded; the hours may be any two digits.
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        const auto hours = number(zone.substr(1, 2));
        const auto minutes = number(zone.substr(3, 2));
        if (!hours || !minutes || *minutes > 59) {
            return std::nullopt;
        }
        const int total = *hours * 60 + *minutes;
        return zone[0] == '-' ? -total : total;
    }
    // The named zones are given in the same minutes from UTC as the numeric form, and a name must
    // match the table's spelling exactly.
    static constexpr std::array<std::pair<std::string_view, int>, 12> named{{
        {"GMT", 0},
        {"UT", 0},
        {"UTC", 0},
        {"Z", 0},
        {"EST", -300},
        {"EDT", -240},
        {"CST", -360},
        {"CDT", -300},
        {"MST", -420},
        {"MDT", -360},
        {"PST", -480},
        {"PDT", -420},
    }};
    for (const auto &[name, minutes] : named) {
        if (zone == name) {
            return minutes;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    // Splits on runs of whitespace and never yields an empty word, so leading, trailing or doubled
    // blanks add no fields.
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
            ++i;
        }
        std::size_t end = i;
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) == 0) {
            ++end;
        }
        if (end > i) {
            out.push_back(text.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

} // namespace

std::weak_ordering compareVersions(std::string_view a, std::string_view b)
{
    const std::vector<Segment> x = segmentsOf(a);
    const std::vector<Segment> y = segmentsOf(b);
    // Segments are compared pairwise up to the shorter length; the first difference decides.
    const std::size_t common = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto order = compareSegment(x[i], y[i]); order != 0) {
            return order;
        }
    }
    if (x.size() > common) {
        return compareRest(x, common);
    }
    // When b is the longer one its rest is ranked against a's end, so the order is flipped: for
    // "2.0" against "2.0.1" the rest "1" is greater, which makes a less.
    if (y.size() > common) {
        const auto order = compareRest(y, common);
        return order == 0 ? order : (order < 0 ? std::weak_ordering::greater : std::weak_ordering::less);
    }
    return std::weak_ordering::equivalent;
}

std::optional<std::chrono::system_clock::time_point> parseRfc822(std::string_view text)
{
    std::vector<std::string_view> fields = words(text);
    // A leading weekday ends in a comma and is dropped; what remains must be exactly day, month,
    // year, clock and zone, so text without a zone or with extra words gives none.
    if (!fields.empty() && fields.front().ends_with(',')) {
        fields.erase(fields.begin());
    }
    if (fields.size() != 5) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 12>
        months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Month names match only in the table's spelling, and their position plus one becomes the
    // month number.
    const auto month = std::find(months.begin(), months.end(), fields[1]);
    const auto day = number(fields[0]);
    auto year = number(fields[2]);
    const auto zone = zoneMinutes(fields[4]);
    if (month == months.end() || !day || !year || !zone) {
        return std::nullopt;
    }
    // A two-digit year below 50 gets 2000 added, and any other two-digit year gets 1900.
    if (fields[2].size() == 2) {
        *year += *year < 50 ? 2000 : 1900;
    }
    const std::string_view clock = fields[3];
    // The clock is "hh:mm" or "hh:mm:ss"; seconds up to 60 are allowed, and a missing seconds
    // field counts as 0.
    if (clock.size() != 5 && clock.size() != 8) {
        return std::nullopt;
    }
    const auto hour = number(clock.substr(0, 2));
    const auto minute = number(clock.substr(3, 2));
    const auto second = clock.size() == 8 ? number(clock.substr(6, 2)) : std::optional<int>(0);
    if (clock[2] != ':' || (clock.size() == 8 && clock[5] != ':') || !hour || !minute || !second || *hour > 23
        || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
        std::chrono::month(static_cast<unsigned>(month - months.begin() + 1)),
        std::chrono::day(static_cast<unsigned>(*day))};
    // ok() rejects a day the month does not have, such as the 31st of a 30-day month, and a day of
    // 0.
    if (!date.ok()) {
        return std::nullopt;
    }
    // The zone offset is taken off the minutes to reach UTC: 12:00 at "+0130" gives 12 hours plus
    // 0 - 90 minutes, that is 10:30 UTC.
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute - *zone)
        + std::chrono::seconds(*second);
}

gantrix::Expected<std::vector<Item>> parse(std::string_view xml)
{
    pugi::xml_document document;
    // the default options read no document type and expand no outside entity
    const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!result) {
        // the parser's own words (English, its own terms) go to the log, not to the notice that shows this
        platformLog().info("the update feed is not XML: {}", result.description());
        return platformError(brantle::Words::updateFeedNotXml());
    }
    // pugixml hands back a null node for a missing child, and childNamed finds nothing under a
    // null node, so a missing rss element and a missing channel both end at the next check.
    const pugi::xml_node channel = childNamed(childNamed(document, "rss"), "channel");
    if (!channel) {
        return platformError(brantle::Words::updateFeedNoChannel());
    }
    // The channel's link is read once and serves every item that has no link of its own.
    const std::optional<std::string> channelLink = childText(channel, "link");
    std::vector<Item> items;
    for (const pugi::xml_node node : channel.children()) {
        if (node.type() != pugi::node_element || localName(node.name()) != "item") {
            continue;
        }
        const pugi::xml_node enclosure = childNamed(node, "enclosure");
        // The version comes from the item's own element, else from the enclosure's attribute; an
        // item with neither is skipped, not reported as an error.
        std::optional<std::string> version = childText(node, "version");
        if (!version && enclosure) {
            version = attributeNamed(enclosure, "version");
        }
        if (!version) {
            continue;
        }
        Item item;
        item.version = *version;
        // The displayed version falls back to the version itself, and a date that does not parse
        // leaves the item without one.
        item.displayVersion = childText(node, "displayVersion").value_or(*version);
        if (const auto day = childText(node, "pubDate")) {
            item.date = parseRfc822(*day);
        }
        if (enclosure) {
            item.fileURL = attributeNamed(enclosure, "url");
        }
        const std::optional<std::string> link = childText(node, "link");
        // An item's own link is checked alone: when it exists but is not http or https, the
        // channel's link is not tried and the release page stays empty.
        item.releasePage = webAddress(link ? link : channelLink);
        items.push_back(std::move(item));
    }
    // Items keep feed order; a channel with no usable item gives an empty list, not an error.
    return items;
}

} // namespace platform::Appcast
