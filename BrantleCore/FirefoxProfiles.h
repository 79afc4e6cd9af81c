// Reads Firefox profiles from "profiles.ini" and the profile-group databases, and merges them.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "BrantleCore/BrantleSettings.h"

namespace brantle::FirefoxProfiles
{

/// The profiles of a "profiles.ini" text, by section number: relative paths joined to `root` (the Firefox data
/// folder). Never fails; text that is not UTF-8 or holds no usable profile section gives an empty list.
[[nodiscard]] std::vector<Profile> parse(std::string_view ini, const std::filesystem::path &root);

/// The profiles of one profile-group database, opened read-only for the one query and closed on every path.
/// Throws ProfileReadError: unreadable when it cannot be opened, notAList when it cannot be queried.
[[nodiscard]] std::vector<Profile> groups(const std::filesystem::path &database, const std::filesystem::path &root);

/// The "profiles.ini" profiles, then each database's profiles whose id is not listed yet; a profile a database
/// lists takes the name the first such database gives it (the one the user chose in the profile group). A database
/// that is missing, locked or damaged adds nothing and never stops the others.
[[nodiscard]] std::vector<Profile>
read(std::string_view ini, const std::vector<std::filesystem::path> &databases, const std::filesystem::path &root);

} // namespace brantle::FirefoxProfiles
