// The keys the desktop itself has taken, read from GNOME's keybindings and KDE's shortcuts file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "GantrixKit/Shortcut.h"

namespace platform
{

/// The keys the desktop itself has taken: GNOME's keybinding settings (window manager, media keys, shell) and
/// KDE's global shortcuts file. Sources that are not there are skipped.
namespace SystemShortcuts
{

/// Where to read.
struct Sources {
    /// The folder of compiled GNOME schemas to use; none: the installed ones.
    std::optional<std::filesystem::path> gnomeSchemas;
    /// Read the schemas' own defaults instead of the user's settings (tests).
    bool gnomeDefaultsOnly = false;
    /// KDE's global shortcuts file.
    std::filesystem::path kdeFile;
};

/// What was found, and the sources that were there to read (schema ids, the KDE file's path).
struct Found {
    std::unordered_set<gantrix::Shortcut> shortcuts;
    std::vector<std::string> read;
};

/// The live sources: the installed schemas with the user's settings, `$XDG_CONFIG_HOME/kglobalshortcutsrc`.
Sources liveSources();
/// Every enabled desktop shortcut that has a stored key code.
Found read(const Sources &sources);
/// `read(liveSources())`, telling the log once which sources it read.
std::unordered_set<gantrix::Shortcut> all();

/// A GTK accelerator ("<Super>l", "<Primary><Alt>t"); none for an empty or disabled one, or a key without a
/// stored code.
std::optional<gantrix::Shortcut> fromGtkAccelerator(std::string_view accelerator);
/// A KDE key ("Meta+L", "Ctrl+Alt+T"); none for "none", an empty one, or a key without a stored code.
std::optional<gantrix::Shortcut> fromKdeKey(std::string_view key);
/// The active shortcuts of a kglobalshortcutsrc text.
std::unordered_set<gantrix::Shortcut> fromKdeFile(std::string_view text);

} // namespace SystemShortcuts
} // namespace platform
