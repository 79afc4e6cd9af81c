// ShareRequest: the items handed to the share program and the "open" link for its first web or mail link.
#include "BrantleShare/ShareRequest.h"

#include <algorithm>

#include "BrantleShare/HandOff.h"

namespace brantle::ShareRequest
{

std::optional<std::string> firstLink(const std::vector<std::string> &items)
{
    const auto found = std::find_if(items.begin(), items.end(), [](const std::string &item) {
        // a file manager shares files beside the page's link: only a link Brantle routes counts
        return HandOff::isLink(item) && HandOff::mayHandOff(item);
    });
    return found == items.end() ? std::nullopt : std::optional<std::string>(*found);
}

std::optional<std::string> openURL(const std::vector<std::string> &items)
{
    const auto link = firstLink(items);
    if (!link) {
        return std::nullopt;
    }
    return HandOff::makeOpenURL(*link, "share");
}

} // namespace brantle::ShareRequest
