// ShareRequest: the items handed to the share program and the "open" link for its first web or mail link.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// One share request: the items handed to the share program, in order.
namespace brantle::ShareRequest
{

/// The first item that is a web or mail link; text, files and links of other kinds before it are passed over.
/// Nothing when no item is one.
[[nodiscard]] std::optional<std::string> firstLink(const std::vector<std::string> &items);

/// The "open" URL (from "share") to hand over for the first web or mail link; nothing when there is none or it
/// cannot be put into that URL. A later link is never tried.
[[nodiscard]] std::optional<std::string> openURL(const std::vector<std::string> &items);

} // namespace brantle::ShareRequest
