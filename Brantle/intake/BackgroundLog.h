// BackgroundLog: the file an instance started in the background writes its output to, and its bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace brantle::BackgroundLog
{

/// The most bytes the file holds before it is set aside as "<name>.1" (so the two hold at most twice this).
inline constexpr std::uintmax_t maxBytes = 1024 * 1024;

/// "brantle.log" in the program's folder under the user's state folder (`XDG_STATE_HOME`, else ~/.local/state),
/// where a desktop user finds it without a terminal; nothing without an absolute state folder or home.
std::optional<std::filesystem::path> path();

/// The file, created when missing, only this user reading it; nothing when it cannot be opened.
std::optional<std::filesystem::path> open();

/// When this process writes its output to the file, keeps the file under `maxBytes` from now on.
void bound();

} // namespace brantle::BackgroundLog
