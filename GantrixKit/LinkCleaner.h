// Strips tracking parameters such as utm_ tags and click identifiers from a link's query.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "GantrixKit/Url.h"

/// Removes tracking parameters (campaign tags, click identifiers) from the query of a link.
namespace gantrix::LinkCleaner
{

/// The tracking parameter names, lower case; any name starting with "utm_" is one too.
inline constexpr std::array<std::string_view, 26> names{
    "utm_source",
    "utm_medium",
    "utm_campaign",
    "utm_term",
    "utm_content",
    "utm_id",
    "fbclid",
    "gclid",
    "dclid",
    "gbraid",
    "wbraid",
    "msclkid",
    "yclid",
    "twclid",
    "ttclid",
    "igshid",
    "li_fat_id",
    "mc_cid",
    "mc_eid",
    "_hsenc",
    "_hsmi",
    "mkt_tok",
    "oly_anon_id",
    "oly_enc_id",
    "vero_id",
    "srsltid",
};

/// True when the name, as it stands percent-encoded in a link, is a tracking parameter (case ignored).
bool isTracking(std::string_view name);
/// The link without its tracking parameters; the very same link when it has none. Kept items keep their
/// encoding, order and form; the "?" goes when no item remains.
Url clean(const Url &url);
/// How many query items of the link are tracking parameters, repeats counted.
std::size_t trackingCount(const Url &url);

} // namespace gantrix::LinkCleaner
