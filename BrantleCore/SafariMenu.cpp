// SafariMenu: picks the File-menu item that opens a private window or a profile's window.
#include "BrantleCore/SafariMenu.h"

#include "GantrixKit/Text.h"

namespace brantle::SafariMenu
{

namespace
{

template<class Fits>
std::optional<std::size_t> firstPosition(const std::vector<Item> &items, Fits fits)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (fits(items[i])) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t>
pick(const std::vector<Item> &items, const std::optional<std::string> &profile, bool privateWindow)
{
    using namespace gantrix;
    if (privateWindow) {
        return firstPosition(items, [](const Item &item) {
            return item.shift && Text::lowercased(item.key) == "n";
        });
    }
    if (!profile) {
        return std::nullopt;
    }
    // blanks and tabs only: a line break is part of the name
    const std::string name = Text::trimmed(*profile, Text::TrimSet::whitespaces);
    if (name.empty()) {
        return std::nullopt;
    }
    return firstPosition(items, [&](const Item &item) {
        return !item.shift && Text::containsIgnoringCaseAndDiacritics(item.title, name);
    });
}

} // namespace brantle::SafariMenu
