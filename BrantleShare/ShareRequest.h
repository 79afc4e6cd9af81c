// ShareRequest: the items handed to the share program and the "open" link for its first link.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// One share request: the items handed to the share program, in order.
namespace brantle::ShareRequest
{

/// The first item that is a link (a URL with a scheme); text that is no link is passed over. Nothing when no item
/// is a link.
[[nodiscard]] std::optional<std::string> firstLink(const std::vector<std::string> &items);

/// The "open" URL (from "share") to hand over for the items: only the first link is looked at, and only a web or
/// mail link gives one; nothing otherwise, and a later link is never tried.
[[nodiscard]] std::optional<std::string> openURL(const std::vector<std::string> &items);

} // namespace brantle::ShareRequest
