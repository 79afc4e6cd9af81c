// Merging fresh profile readings into the stored profiles, profiles typed by hand, and read errors.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/KnownBrowser.h"

namespace brantle
{

/// The most bytes a browser's profile list file (or a profile-group database, or its journal) may have: many
/// times a real one. A larger one is not read, so a swapped or damaged file costs neither time nor memory.
inline constexpr std::size_t maxProfileListBytes = 8 * 1024 * 1024;

/// Why a browser's profile list could not be read.
enum class ProfileError {
    /// A profile-group database cannot be opened read-only (or a Firefox-family browser yields no profile).
    unreadable,
    /// "Local State" has the wrong shape, or a profile-group database cannot be queried.
    notAList,
};

/// The case name: "unreadable" or "notAList".
std::string_view toString(ProfileError error);

/// Thrown by the profile readers; `what()` is the case name.
class ProfileReadError : public std::runtime_error
{
public:
    /// A failure of the given case.
    explicit ProfileReadError(ProfileError error);
    /// Which failure this is.
    ProfileError error() const { return m_error; }

private:
    ProfileError m_error;
};

/// Merging fresh readings into the stored profiles, and profiles typed by hand.
namespace Profiles
{

/// The found profiles in found order (keeping the stored hidden flag), then the hand-added ones not found again;
/// stored profiles that were found before and are gone now are dropped.
[[nodiscard]] std::vector<Profile> merge(const std::vector<Profile> &saved, const std::vector<Profile> &found);

/// A hand-added profile: id and name trimmed, a pasted Chromium profile path reduced to its folder name, the name
/// defaulting to the id; nothing when the id is empty.
[[nodiscard]] std::optional<Profile> manual(std::string_view id, std::string_view name, BrowserFamily family);

/// The last component of a path, trailing "/" ignored: "/" for the root, "" for "".
std::string lastPathComponent(std::string_view path);

/// `component` appended to `folder` with exactly one "/" between them; a trailing "/" is dropped.
std::string appendingPathComponent(std::string_view folder, std::string_view component);

} // namespace Profiles

} // namespace brantle
