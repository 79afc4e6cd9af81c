// GioAppRegistry: installed applications and default handlers through GIO and mimeapps.list.
#include "Platform/GioAppRegistry.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include "GantrixKit/Copy.h"
#include "Platform/DesktopIds.h"
#include "Platform/PlatformError.h"

namespace platform
{

namespace
{

struct GObjectFree {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectFree>;
using GString = std::unique_ptr<char, GFree>;

std::string text(const char *s)
{
    return s ? std::string(s) : std::string();
}

std::string ownedText(char *s)
{
    const GString owner(s);
    return text(owner.get());
}

std::optional<DesktopApp> fromAppInfo(GAppInfo *info)
{
    if (!info || !G_IS_DESKTOP_APP_INFO(info)) {
        return std::nullopt;
    }
    auto *desktop = G_DESKTOP_APP_INFO(info);
    DesktopApp app;
    app.desktopId = text(g_app_info_get_id(info));
    app.path = text(g_desktop_app_info_get_filename(desktop));
    if (app.desktopId.empty()) {
        // an entry loaded from a path outside the data folders has no ID: its file name stands in
        GString base(g_path_get_basename(app.path.c_str()));
        app.desktopId = text(base.get());
    }
    app.id = DesktopIds::appId(app.desktopId);
    app.name = text(g_app_info_get_name(info));
    if (GIcon *icon = g_app_info_get_icon(info)) {
        app.icon = ownedText(g_icon_to_string(icon));
    }
    app.exec = ownedText(g_desktop_app_info_get_string(desktop, "Exec"));
    app.workingDir = ownedText(g_desktop_app_info_get_string(desktop, "Path"));
    return app;
}

std::vector<DesktopApp> fromList(GList *list)
{
    std::vector<DesktopApp> apps;
    for (GList *l = list; l; l = l->next) {
        if (auto app = fromAppInfo(G_APP_INFO(l->data))) {
            apps.push_back(std::move(*app));
        }
    }
    g_list_free_full(list, g_object_unref);
    return apps;
}

// The default handler of a content type.
std::optional<DesktopApp> defaultOf(const std::string &type)
{
    GObjectPtr<GAppInfo> info(g_app_info_get_default_for_type(type.c_str(), FALSE));
    return fromAppInfo(info.get());
}

// Every application for a content type, the default handler moved to the front.
std::vector<DesktopApp> forType(const std::string &type)
{
    std::vector<DesktopApp> apps = fromList(g_app_info_get_all_for_type(type.c_str()));
    if (const auto first = defaultOf(type)) {
        const auto found = std::find_if(apps.begin(), apps.end(), [&](const DesktopApp &a) {
            return a.path == first->path;
        });
        if (found != apps.end()) {
            std::rotate(apps.begin(), found, found + 1);
        }
    }
    return apps;
}

std::optional<std::string> schemeType(std::string_view scheme)
{
    if (!isValidScheme(scheme)) {
        return std::nullopt;
    }
    GString lower(g_ascii_strdown(scheme.data(), static_cast<gssize>(scheme.size())));
    return "x-scheme-handler/" + text(lower.get());
}

std::optional<std::string> contentType(const std::string &path)
{
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(),
        G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
        G_FILE_QUERY_INFO_NONE,
        nullptr,
        nullptr));
    if (info) {
        if (const char *type = g_file_info_get_content_type(info.get())) {
            return std::string(type);
        }
    }
    // a file that cannot be read is still typed by its name
    gboolean uncertain = FALSE;
    return ownedText(g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
}

// The first desktop-specific mimeapps.list ($XDG_CURRENT_DESKTOP) that names a default for a content type.
std::optional<std::string> overridingList(const std::string &type)
{
    std::vector<std::string> folders{text(g_get_user_config_dir())};
    for (const gchar *const *dir = g_get_system_config_dirs(); dir && *dir; ++dir) {
        folders.emplace_back(*dir);
    }
    const char *desktops = g_getenv("XDG_CURRENT_DESKTOP");
    GStrv names = g_strsplit(desktops ? desktops : "", ":", -1);
    std::optional<std::string> found;
    for (const std::string &folder : folders) {
        for (GStrv name = names; !found && name && *name; ++name) {
            if (**name == '\0') {
                continue;
            }
            GString lower(g_ascii_strdown(*name, -1));
            GString path(g_build_filename(folder.c_str(), (text(lower.get()) + "-mimeapps.list").c_str(), nullptr));
            GKeyFile *list = g_key_file_new();
            if (g_key_file_load_from_file(list, path.get(), G_KEY_FILE_NONE, nullptr)
                && g_key_file_has_key(list, "Default Applications", type.c_str(), nullptr)) {
                found = text(path.get());
            }
            g_key_file_unref(list);
        }
        if (found) {
            break;
        }
    }
    g_strfreev(names);
    return found;
}

// How long a read-back waits for GIO to notice an entry written just before; it usually takes milliseconds.
constexpr std::chrono::seconds noticeBound{5};

// GIO's word that its application list changed, heard on a main context of its own so that waiting for it runs
// nothing else of the program. GIO rereads a folder of entries only once its file monitor has fired.
class AppListChange
{
public:
    AppListChange()
        : m_context(g_main_context_new())
    {
        // the monitor tells the context that was the thread's default when it was asked for
        g_main_context_push_thread_default(m_context);
        m_monitor = g_app_info_monitor_get();
        g_main_context_pop_thread_default(m_context);
        m_handler = g_signal_connect(m_monitor, "changed", G_CALLBACK(&AppListChange::onChanged), this);
    }
    ~AppListChange()
    {
        g_signal_handler_disconnect(m_monitor, m_handler);
        g_object_unref(m_monitor);
        g_main_context_unref(m_context);
    }
    AppListChange(const AppListChange &) = delete;
    AppListChange &operator=(const AppListChange &) = delete;

    // Waits until GIO tells of a change or `until` passes; true when it told.
    bool wait(std::chrono::steady_clock::time_point until)
    {
        while (!m_changed) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            GSource *timer = g_timeout_source_new(static_cast<guint>(left.count()));
            g_source_set_callback(timer, &AppListChange::onTimer, nullptr, nullptr);
            g_source_attach(timer, m_context);
            g_main_context_iteration(m_context, TRUE);
            g_source_destroy(timer);
            g_source_unref(timer);
        }
        m_changed = false;
        return true;
    }

private:
    static void onChanged(GAppInfoMonitor *, gpointer self) { static_cast<AppListChange *>(self)->m_changed = true; }
    static gboolean onTimer(gpointer) { return G_SOURCE_REMOVE; }

    GMainContext *m_context;
    GAppInfoMonitor *m_monitor = nullptr;
    gulong m_handler = 0;
    bool m_changed = false;
};

// The desktop-file ID of an entry below an applications folder of the data folders; none outside them, where GIO
// never finds an entry by its ID.
std::optional<std::string> dataFolderId(const std::string &path)
{
    std::vector<std::string> folders{text(g_get_user_data_dir())};
    for (const gchar *const *dir = g_get_system_data_dirs(); dir && *dir; ++dir) {
        folders.emplace_back(*dir);
    }
    for (const std::string &folder : folders) {
        const std::string applications = folder + "/applications/";
        if (path.size() > applications.size() && path.starts_with(applications)) {
            std::string id = path.substr(applications.size());
            std::replace(id.begin(), id.end(), '/', '-');
            return id;
        }
    }
    return std::nullopt;
}

// True while GIO does not know yet an entry that lies where it looks: it was written after GIO last read its folder.
bool notSeenYet(const std::string &desktopFile)
{
    const auto id = dataFolderId(desktopFile);
    if (!id) {
        return false;
    }
    const GObjectPtr<GDesktopAppInfo> known(g_desktop_app_info_new(id->c_str()));
    return !known;
}

// The user's mimeapps.list is the desktop's file too: GIO rewrites it as a private file (0600), so a change keeps
// the mode the file had before it (one that did not exist keeps what GIO gives it).
class KeptListMode final
{
public:
    KeptListMode()
        : m_path(text(g_get_user_config_dir()) + "/mimeapps.list")
    {
        struct stat before {
        };
        if (::stat(m_path.c_str(), &before) == 0) {
            m_mode = before.st_mode & 07777;
        }
    }
    ~KeptListMode()
    {
        struct stat after {
        };
        if (m_mode && ::stat(m_path.c_str(), &after) == 0 && (after.st_mode & 07777) != *m_mode) {
            // nothing to do about a failure: the list was written, only its mode differs
            ::chmod(m_path.c_str(), *m_mode);
        }
    }
    KeptListMode(const KeptListMode &) = delete;
    KeptListMode &operator=(const KeptListMode &) = delete;

private:
    std::string m_path;
    std::optional<mode_t> m_mode;
};

} // namespace

bool isValidScheme(std::string_view scheme)
{
    if (scheme.empty() || !g_ascii_isalpha(scheme.front())) {
        return false;
    }
    for (const char c : scheme) {
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::vector<DesktopApp> GioAppRegistry::appsForScheme(std::string_view scheme) const
{
    const auto type = schemeType(scheme);
    return type ? forType(*type) : std::vector<DesktopApp>{};
}

std::optional<DesktopApp> GioAppRegistry::defaultForScheme(std::string_view scheme) const
{
    const auto type = schemeType(scheme);
    return type ? defaultOf(*type) : std::nullopt;
}

std::vector<DesktopApp> GioAppRegistry::appsForFile(const std::string &path) const
{
    const auto type = contentType(path);
    return type ? forType(*type) : std::vector<DesktopApp>{};
}

std::optional<DesktopApp> GioAppRegistry::defaultForFile(const std::string &path) const
{
    const auto type = contentType(path);
    return type ? defaultOf(*type) : std::nullopt;
}

std::optional<DesktopApp> GioAppRegistry::appById(std::string_view appId) const
{
    for (const std::string &desktopId : DesktopIds::desktopIds(appId)) {
        // a desktop-file ID never holds a path separator
        if (desktopId.find('/') != std::string::npos) {
            continue;
        }
        GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(desktopId.c_str()));
        if (auto app = fromAppInfo(G_APP_INFO(info.get()))) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<DesktopApp> GioAppRegistry::appAtPath(const std::string &desktopFile) const
{
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    return fromAppInfo(G_APP_INFO(info.get()));
}

std::vector<DesktopApp> GioAppRegistry::allApps() const
{
    return fromList(g_app_info_get_all());
}

gantrix::Expected<void> GioAppRegistry::setDefaultForScheme(const std::string &desktopFile, std::string_view scheme)
{
    const auto type = schemeType(scheme);
    if (!type) {
        return platformError(gantrix::Copy::Desktop::notAScheme(scheme));
    }
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    if (!info) {
        return platformError(gantrix::Copy::Desktop::noApplicationAt(desktopFile));
    }
    GError *error = nullptr;
    const KeptListMode keptMode;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type->c_str(), &error)) {
        const std::string message = error ? text(error->message) : gantrix::Copy::Desktop::unknownError();
        g_clear_error(&error);
        return platformError(message);
    }
    // GIO writes mimeapps.list and reports success even when a desktop-specific list still wins: read it back
    const auto wanted = fromAppInfo(G_APP_INFO(info.get()));
    const auto holds = [&wanted](const std::optional<DesktopApp> &current) {
        return current && wanted && current->desktopId == wanted->desktopId;
    };
    auto current = defaultOf(*type);
    if (!holds(current)) {
        // an entry written just before (the user's own entry of a build never installed) is one GIO reads only once
        // its folder monitor fired, later on a busy machine: until then it names the old default
        if (notSeenYet(desktopFile)) {
            AppListChange change;
            const auto until = std::chrono::steady_clock::now() + noticeBound;
            while (notSeenYet(desktopFile)) {
                if (!change.wait(until)) {
                    break;
                }
            }
        }
        // read again even when the entry was seen by then: the folder may have been reread just after the first read
        current = defaultOf(*type);
    }
    if (!holds(current)) {
        const std::string who = current ? current->name : gantrix::Copy::Desktop::noApplication();
        const auto file = overridingList(*type);
        return platformError(gantrix::Copy::Desktop::stillOpens(scheme,
            who,
            file ? std::optional<std::string_view>(*file) : std::nullopt));
    }
    return {};
}

gantrix::Expected<void> GioAppRegistry::forgetForScheme(const std::string &desktopFile, std::string_view scheme)
{
    const auto type = schemeType(scheme);
    if (!type) {
        return platformError(gantrix::Copy::Desktop::notAScheme(scheme));
    }
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    const auto app = fromAppInfo(G_APP_INFO(info.get()));
    if (!app) {
        return platformError(gantrix::Copy::Desktop::noApplicationAt(desktopFile));
    }
    // GIO has no call for this: removing a type from an app leaves its default line and adds a removed association
    const std::string path = text(g_get_user_config_dir()) + "/mimeapps.list";
    const KeptListMode keptMode;
    GKeyFile *list = g_key_file_new();
    GError *error = nullptr;
    const int flags = G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS;
    if (!g_key_file_load_from_file(list, path.c_str(), static_cast<GKeyFileFlags>(flags), &error)) {
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        const std::string why = error ? text(error->message) : gantrix::Copy::Desktop::unknownError();
        g_clear_error(&error);
        g_key_file_unref(list);
        if (missing) {
            return {};
        }
        return platformError(gantrix::Copy::Desktop::cannotRead(path, why));
    }
    bool changed = false;
    for (const char *group : {"Default Applications", "Added Associations"}) {
        gsize count = 0;
        GStrv ids = g_key_file_get_string_list(list, group, type->c_str(), &count, nullptr);
        if (!ids) {
            continue;
        }
        std::vector<const gchar *> kept;
        for (gsize i = 0; i < count; ++i) {
            if (app->desktopId != ids[i]) {
                kept.push_back(ids[i]);
            }
        }
        if (kept.size() != count) {
            changed = true;
            if (kept.empty()) {
                g_key_file_remove_key(list, group, type->c_str(), nullptr);
                // a group whose last line was this application's goes with it, not left as an empty header
                gsize left = 0;
                g_strfreev(g_key_file_get_keys(list, group, &left, nullptr));
                if (left == 0) {
                    g_key_file_remove_group(list, group, nullptr);
                }
            } else {
                g_key_file_set_string_list(list, group, type->c_str(), kept.data(), kept.size());
            }
        }
        g_strfreev(ids);
    }
    const bool saved = !changed || g_key_file_save_to_file(list, path.c_str(), &error);
    g_key_file_unref(list);
    if (!saved) {
        const std::string why = error ? text(error->message) : gantrix::Copy::Desktop::unknownError();
        g_clear_error(&error);
        return platformError(gantrix::Copy::Desktop::cannotWrite(path, why));
    }
    if (changed) {
        // GIO rereads the user's list only after a change of its own: one that touches no real type
        g_app_info_reset_type_associations("x-scheme-handler/x-brantle-reread");
    }
    return {};
}

AppRegistry &liveAppRegistry()
{
    static GioAppRegistry registry;
    return registry;
}

} // namespace platform
