// The browser families and their stored names.
#include "BrantleCore/KnownBrowser.h"

#include <array>
#include <utility>

namespace brantle
{

namespace
{

constexpr std::array<std::pair<BrowserFamily, std::string_view>, 4> familyNames{{
    {BrowserFamily::chromium, "chromium"},
    {BrowserFamily::firefox, "firefox"},
    {BrowserFamily::safari, "safari"},
    {BrowserFamily::other, "other"},
}};

} // namespace

std::string_view toString(BrowserFamily family)
{
    for (const auto &[value, name] : familyNames) {
        if (value == family) {
            return name;
        }
    }
    return "other";
}

std::optional<BrowserFamily> browserFamilyFromString(std::string_view text)
{
    for (const auto &[value, name] : familyNames) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace brantle
