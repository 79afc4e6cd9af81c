// BrowserInstall: how a browser is installed (native, Snap or Flatpak) and where its data lives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/Target.h"

namespace brantle
{

struct BrowserPrefs;

/// How a browser is installed, as told by where its desktop entry lives: natively, as a Snap or as a Flatpak. A
/// sandboxed browser keeps its data inside its sandbox and reaches only the folders of its own sandbox.
struct BrowserInstall {
    /// The kinds of install.
    enum class Kind : std::uint8_t {
        native,
        snap,
        flatpak,
    };

    Kind kind = Kind::native;
    /// The snap's instance name or the Flatpak application ID; empty for a native install.
    std::string name;

    /// The install of the application whose desktop entry is at `desktopFile`: snapd writes a Snap's entries into
    /// its "snapd/desktop/applications" folder as "<snap>_<app>.desktop" (an instance key as "<snap>+<key>_"),
    /// Flatpak exports an application's entries into a "flatpak/exports/share/applications" folder named by its
    /// application ID; anything else, or a name neither could have written, is native.
    [[nodiscard]] static BrowserInstall fromDesktopFile(std::string_view desktopFile);

    /// The data folders of a browser of this install, relative to the home folder, in order: the first that exists
    /// is its data folder, the last is where a fresh install puts it. A sandboxed browser's folders all lie inside
    /// its sandbox, so a folder left by a native install is never read for it. Empty when the browser's profiles
    /// are not read from files.
    std::vector<std::string> dataFolders(std::string_view bundleId) const;

    /// The folders, relative to the home folder, that hold this sandbox's own files (".snap/data/<name>" where
    /// snapd hides them, "snap/<name>", ".var/app/<id>"); empty for a native install, which reaches every folder.
    std::vector<std::string> sandboxFolders() const;

    /// The target with a profile the browser can be started with. A native browser takes any profile. A sandboxed
    /// browser of the Firefox family takes a profile folder only inside its own sandbox (`home` is the home
    /// folder); any other folder is given by the profile's name as `prefs` lists it for the browser, or left out
    /// when no name is known. Chromium-family profiles are folder names inside the browser's own data folder.
    Target usable(const Target &target, std::string_view home, const BrowserPrefs &prefs) const;

    bool operator==(const BrowserInstall &) const = default;
};

} // namespace brantle
