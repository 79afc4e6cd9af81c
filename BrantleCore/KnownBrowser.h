// KnownBrowser and BrowserFamily: one row of the known-browser table and how its profiles are opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantle
{

/// How a browser's profiles and private windows are opened.
enum class BrowserFamily {
    chromium,
    firefox,
    safari,
    other,
};

/// The family's stored text: "chromium", "firefox", "safari" or "other".
[[nodiscard]] std::string_view toString(BrowserFamily family);

/// The family named by exactly one of the four texts, else nothing.
[[nodiscard]] std::optional<BrowserFamily> browserFamilyFromString(std::string_view text);

/// One row of the known-browser table.
struct KnownBrowser {
    /// How profiles and private windows are opened.
    BrowserFamily family = BrowserFamily::other;
    /// The data folder, relative to the home folder; absent when profiles are not read from files.
    std::optional<std::string> dataFolder;
    /// The switch that opens a private window; absent when the family's default applies.
    std::optional<std::string> privateFlag;

    bool operator==(const KnownBrowser &) const = default;
};

} // namespace brantle
