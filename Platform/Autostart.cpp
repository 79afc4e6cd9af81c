// XDG autostart entries: whether an application opens at login, and switching it on or off.
#include "Platform/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <glib.h>

#include "GantrixKit/FileIO.h"
#include "Platform/ExecLine.h"
#include "Platform/PlatformError.h"

namespace fs = std::filesystem;

namespace platform
{

namespace
{

constexpr const char *group = "Desktop Entry";

// An ID names one file in the autostart folder and nothing else.
std::optional<std::string> checkedFileName(std::string_view id)
{
    // Refuses an empty ID, "." and "..", any slash and any NUL byte, so the name stays one file
    // directly inside the autostart folder; "a/b" gives none, "app" gives "app.desktop".
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string_view::npos
        || id.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(id) + ".desktop";
}

gantrix::Error notAnId(std::string_view id)
{
    return platformError("not an application ID: " + std::string(id));
}

// Deleter that lets `KeyFile` free the GKeyFile on every return path.
struct KeyFileFree {
    void operator()(GKeyFile *f) const { g_key_file_free(f); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

bool entryEnabled(const fs::path &file)
{
    KeyFile keys(g_key_file_new());
    // A file that cannot be read or parsed counts as not enabled.
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        return false;
    }
    // A missing key or a value that is not a boolean sets the error, and the fallback is used
    // instead.
    auto flag = [&](const char *key, bool fallback) {
        GError *error = nullptr;
        const bool value = g_key_file_get_boolean(keys.get(), group, key, &error);
        if (error) {
            g_clear_error(&error);
            return fallback;
        }
        return value;
    };
    // Absent keys read as enabled: a file with neither Hidden nor X-GNOME-Autostart-enabled is
    // enabled, and Hidden=true alone disables it.
    return !flag("Hidden", false) && flag("X-GNOME-Autostart-enabled", true);
}

gantrix::Expected<void> write(const fs::path &file, GKeyFile *keys)
{
    gsize length = 0;
    // A null result is taken as no data, so an empty file is written.
    char *data = g_key_file_to_data(keys, &length, nullptr);
    const std::string bytes(data ? data : "", length);
    g_free(data);
    try {
        // Exceptions from the atomic write become the platform error.
        gantrix::writeFileAtomically(file, bytes);
    } catch (const std::exception &e) {
        return platformError(e.what());
    }
    return {};
}

std::string envOr(const char *name, const std::string &fallback)
{
    // An unset or empty variable both fall back.
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

} // namespace

Autostart::Autostart(std::string configHome, std::vector<std::string> configDirs)
    : m_configHome(std::move(configHome))
    , m_configDirs(std::move(configDirs))
{
}

Autostart Autostart::live()
{
    const std::string home = envOr("HOME", "/");
    std::vector<std::string> dirs;
    const std::string listed = envOr("XDG_CONFIG_DIRS", "/etc/xdg");
    std::string_view list = listed;
    // Splits the list on ':' and skips empty pieces, so "/a::/b:" gives the folders "/a" and "/b".
    while (!list.empty()) {
        const auto colon = list.find(':');
        if (const auto dir = list.substr(0, colon); !dir.empty()) {
            dirs.emplace_back(dir);
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return Autostart(envOr("XDG_CONFIG_HOME", home + "/.config"), std::move(dirs));
}

std::optional<std::string> Autostart::userEntry(std::string_view id) const
{
    const auto name = checkedFileName(id);
    if (!name) {
        return std::nullopt;
    }
    return (fs::path(m_configHome) / "autostart" / *name).string();
}

bool Autostart::isEnabled(std::string_view id) const
{
    const auto name = checkedFileName(id);
    if (!name) {
        return false;
    }
    std::error_code ec;
    // `userEntry` cannot be none once the name passed the check. A user entry decides even when it
    // switches autostart off.
    if (const fs::path user = *userEntry(id); fs::exists(user, ec)) {
        return entryEnabled(user);
    }
    // Only the first system folder holding the entry is read; later folders with the same name are
    // not consulted.
    for (const std::string &dir : m_configDirs) {
        if (const fs::path system = fs::path(dir) / "autostart" / *name; fs::exists(system, ec)) {
            return entryEnabled(system);
        }
    }
    return false;
}

gantrix::Expected<void>
Autostart::enable(std::string_view id, const std::string &name, const std::vector<std::string> &command) const
{
    const auto entry = userEntry(id);
    if (!entry) {
        return notAnId(id);
    }
    // An empty command or an empty program name would give an Exec line that starts nothing.
    if (command.empty() || command.front().empty()) {
        return platformError("no program to start at login");
    }
    KeyFile keys(g_key_file_new());
    g_key_file_set_string(keys.get(), group, "Type", "Application");
    g_key_file_set_string(keys.get(), group, "Name", name.c_str());
    // the key file's own escaping comes on top of the Exec quoting; GLib adds it
    g_key_file_set_string(keys.get(), group, "Exec", ExecLine::join(command).c_str());
    g_key_file_set_boolean(keys.get(), group, "X-GNOME-Autostart-enabled", TRUE);
    return write(*entry, keys.get());
}

gantrix::Expected<void> Autostart::disable(std::string_view id) const
{
    const auto name = checkedFileName(id);
    if (!name) {
        return notAnId(id);
    }
    const std::string entry = *userEntry(id);
    std::error_code ec;
    bool systemEntry = false;
    // Every system folder is checked. If any of them has the entry, removing the user's file would
    // let it start again, so a hidden user entry is written over it.
    for (const std::string &dir : m_configDirs) {
        systemEntry = systemEntry || fs::exists(fs::path(dir) / "autostart" / *name, ec);
    }
    if (systemEntry) {
        KeyFile keys(g_key_file_new());
        g_key_file_set_string(keys.get(), group, "Type", "Application");
        // No display name is passed to `disable`, so the ID serves as the entry's Name.
        g_key_file_set_string(keys.get(), group, "Name", std::string(id).c_str());
        g_key_file_set_boolean(keys.get(), group, "Hidden", TRUE);
        return write(entry, keys.get());
    }
    // With an error code, removing a file that does not exist leaves `ec` clear, so disabling an
    // absent entry succeeds.
    fs::remove(entry, ec);
    if (ec) {
        return platformError("cannot remove " + entry + ": " + ec.message());
    }
    return {};
}

} // namespace platform
