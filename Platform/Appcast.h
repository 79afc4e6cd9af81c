// The update feed: an RSS channel of releases, version comparison and RFC 822 dates.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/Expected.h"

/// The update feed: an RSS 2.0 channel whose items are releases.
///
/// An item names its release with a child element whose local name is "version" (the machine version; else the
/// enclosure's attribute of that local name) and "displayVersion" (the version shown to people; else the machine
/// version), its day with "pubDate" (RFC 822), its file with the enclosure's "url" and its release page with
/// "link" (else the channel's "link"). Items without a version are skipped.
namespace platform::Appcast
{

/// One release of the feed.
struct Item {
    std::string version;
    std::string displayVersion;
    std::optional<std::chrono::system_clock::time_point> date;
    std::optional<std::string> fileURL;
    /// The page that describes the release: only an http or https address is kept.
    std::optional<std::string> releasePage;

    bool operator==(const Item &) const = default;
};

/// The releases of a feed, in feed order; the platform error when the text is not XML or has no RSS channel.
/// Reads no document type, entity or outside resource.
gantrix::Expected<std::vector<Item>> parse(std::string_view xml);

/// Compares two version texts: runs of digits compare as numbers, runs of letters as text, anything else only
/// separates; a number ranks above letters (1.0.1 above 1.0b), a version that goes on with a number ranks above
/// its prefix (1.0.1 above 1.0) and one that goes on with letters below it (1.0b1 below 1.0); trailing zero numbers
/// do not count (1.0 equals 1.0.0).
std::weak_ordering compareVersions(std::string_view a, std::string_view b);

/// The instant of an RFC 822 date ("Mon, 02 Jun 2025 10:00:00 +0000"; the weekday and the seconds may be left
/// out, the zone is an offset, "GMT", "UT", "UTC", "Z" or a North American zone); none for anything else.
std::optional<std::chrono::system_clock::time_point> parseRfc822(std::string_view text);

} // namespace platform::Appcast
