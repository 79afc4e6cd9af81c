// SafariMenu: picks the File-menu item that opens a private window or a profile's window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brantle::SafariMenu
{

/// One item of Safari's File menu as read through the accessibility interface.
struct Item {
    /// The title as Safari shows it (profile windows hold the profile's name).
    std::string title;
    /// The key equivalent character; empty when there is none.
    std::string key;
    /// The key equivalent includes Shift.
    bool shift = false;
    /// How deep the item lies in the menu tree as the caller walked it.
    int depth = 0;

    bool operator==(const Item &) const = default;
};

/// The position of the item that opens a private window (Shift-Command-N) or a window of `profile` (the first
/// unshifted item whose title contains the name, ignoring case and diacritics); nothing when none fits.
[[nodiscard]] std::optional<std::size_t>
pick(const std::vector<Item> &items, const std::optional<std::string> &profile, bool privateWindow);

} // namespace brantle::SafariMenu
