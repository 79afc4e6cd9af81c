// ShareRequest: the items handed to the share program and the "open" link for its first link.
#include "BrantleShare/ShareRequest.h"

#include <algorithm>

#include "BrantleShare/HandOff.h"

namespace brantle::ShareRequest
{

std::optional<std::string> firstLink(const std::vector<std::string> &items)
{
    const auto found = std::find_if(items.begin(), items.end(), [](const std::string &item) {
        return HandOff::isLink(item);
    });
    return found == items.end() ? std::nullopt : std::optional<std::string>(*found);
}

std::optional<std::string> openURL(const std::vector<std::string> &items)
{
    const auto link = firstLink(items);
    if (!link || !HandOff::mayHandOff(*link)) {
        return std::nullopt;
    }
    return HandOff::makeOpenURL(*link, "share");
}

} // namespace brantle::ShareRequest
