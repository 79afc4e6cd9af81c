// Merging fresh profile readings into the stored profiles, profiles typed by hand, and read errors.
#include "BrantleCore/Profiles.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "GantrixKit/Text.h"

namespace brantle
{

namespace
{

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return path;
}

// a pasted path to a profile folder inside a Chromium-family data folder: a native one, or one inside a Snap's or
// a Flatpak's own folder
bool isChromiumProfilePath(std::string_view id)
{
    constexpr std::string_view dataFolders[] = {"/Application Support/",
        "/.config/",
        "/snap/",
        "/.snap/data/",
        "/.var/app/"};
    return id.starts_with('/')
        && std::any_of(std::begin(dataFolders), std::end(dataFolders), [id](std::string_view folder) {
               return id.find(folder) != std::string_view::npos;
           });
}

} // namespace

std::string_view toString(ProfileError error)
{
    return error == ProfileError::unreadable ? "unreadable" : "notAList";
}

ProfileReadError::ProfileReadError(ProfileError error)
    : std::runtime_error(std::string(toString(error)))
    , m_error(error)
{
}

namespace Profiles
{

std::vector<Profile> merge(const std::vector<Profile> &saved, const std::vector<Profile> &found)
{
    std::unordered_map<std::string_view, const Profile *> savedById;
    for (const auto &profile : saved) {
        savedById.try_emplace(profile.id, &profile);
    }
    std::unordered_set<std::string_view> foundIds;
    std::vector<Profile> result;
    result.reserve(found.size() + saved.size());
    for (const auto &profile : found) {
        foundIds.insert(profile.id);
        const auto before = savedById.find(profile.id);
        const bool hidden = before != savedById.end() && before->second->hidden;
        result.push_back(Profile{profile.id, profile.name, true, hidden});
    }
    for (const auto &profile : saved) {
        if (!profile.found && !foundIds.contains(profile.id)) {
            result.push_back(profile);
        }
    }
    return result;
}

std::optional<Profile> manual(std::string_view id, std::string_view name, BrowserFamily family)
{
    using gantrix::Text::TrimSet;
    std::string trimmedId = gantrix::Text::trimmed(id, TrimSet::whitespacesAndNewlines);
    if (family == BrowserFamily::chromium && isChromiumProfilePath(trimmedId)) {
        trimmedId = lastPathComponent(trimmedId);
    }
    if (trimmedId.empty()) {
        return std::nullopt;
    }
    std::string trimmedName = gantrix::Text::trimmed(name, TrimSet::whitespacesAndNewlines);
    if (trimmedName.empty()) {
        trimmedName = trimmedId;
    }
    return Profile{std::move(trimmedId), std::move(trimmedName), false, false};
}

std::string lastPathComponent(std::string_view path)
{
    const std::string_view trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/") {
        return "/";
    }
    const std::size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string appendingPathComponent(std::string_view folder, std::string_view component)
{
    while (component.starts_with('/')) {
        component.remove_prefix(1);
    }
    std::string joined(withoutTrailingSlashes(folder));
    if (joined != "/") {
        joined += '/';
    }
    joined += component;
    return std::string(withoutTrailingSlashes(joined));
}

} // namespace Profiles

} // namespace brantle
