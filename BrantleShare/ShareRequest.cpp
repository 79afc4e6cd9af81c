// ShareRequest: the items handed to the share program and the "open" link for its first link.
#include "BrantleShare/ShareRequest.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "BrantleShare/HandOff.h"

namespace brantle::ShareRequest
{

Arguments arguments(const std::vector<std::string> &args)
{
    Arguments parsed;
    bool options = true;
    for (const std::string &arg : args) {
        if (options && (arg == "-h" || arg == "--help")) {
            parsed.help = true;
            continue;
        }
        if (options && arg == "--") {
            options = false;
            continue;
        }
        // an item that looks like an option is an item all the same: it never turns the run into a help
        options = false;
        parsed.items.push_back(arg);
    }
    return parsed;
}

bool isExistingFile(const std::string &item)
{
    std::error_code ec;
    return !item.empty() && std::filesystem::exists(std::filesystem::path(item), ec);
}

std::optional<std::string> firstLink(const std::vector<std::string> &items, const FileCheck &isFile)
{
    // a file manager names a shared file by its path as often as by its file link, and a terminal by a path from
    // where it is: each is a file shared
    const auto found = std::find_if(items.begin(), items.end(), [&isFile](const std::string &item) {
        return HandOff::isLink(item) || item.starts_with('/') || isFile(item);
    });
    return found == items.end() ? std::nullopt : std::optional<std::string>(*found);
}

std::variant<std::string, Refusal> handOff(const std::vector<std::string> &items, const FileCheck &isFile)
{
    const auto link = firstLink(items, isFile);
    if (!link) {
        return Refusal::noLink;
    }
    // only the first link counts: a shared file is not handed over, and no later link stands in for it
    if (!HandOff::mayHandOff(*link)) {
        return Refusal::notWebOrMail;
    }
    auto url = HandOff::makeOpenURL(*link, "share");
    if (!url) {
        return Refusal::notWritable;
    }
    return std::move(*url);
}

std::optional<std::string> openURL(const std::vector<std::string> &items, const FileCheck &isFile)
{
    auto result = handOff(items, isFile);
    if (auto *url = std::get_if<std::string>(&result)) {
        return std::move(*url);
    }
    return std::nullopt;
}

} // namespace brantle::ShareRequest
