// DesktopApp: one installed desktop application as its desktop entry describes it.
#pragma once

#include <string>

namespace platform
{

/// One installed desktop application, as its desktop entry describes it.
struct DesktopApp {
    std::string id; ///< application identifier (the alias table's name for the desktop-file ID)
    std::string desktopId; ///< desktop-file ID, with ".desktop"
    std::string name; ///< display name (the entry's Name)
    std::string path; ///< the desktop file's path
    std::string icon; ///< icon: a theme icon name or an absolute file path; empty when none
    std::string exec; ///< the entry's Exec line, field codes included
    std::string workingDir; ///< the entry's Path (working folder of the launched program); empty when none

    bool operator==(const DesktopApp &) const = default;
};

} // namespace platform
