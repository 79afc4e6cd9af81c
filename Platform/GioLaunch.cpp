// Desktop entries started through GIO's own launch, with the signals of a fresh session.
#include "Platform/GioLaunch.h"

#include <memory>

#include <gio/gdesktopappinfo.h>
#include <unistd.h>

#include "Platform/ChildStart.h"
#include "Platform/LaunchedOutput.h"

namespace platform::GioLaunch
{

namespace
{

// runs in the child GLib starts, before the program: the signals of a fresh session, and the output the program is
// given in place of this one's (`output`: a descriptor, or none)
void freshStart(gpointer output)
{
    resetSignalsForProgram();
    if (const int fd = GPOINTER_TO_INT(output); fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
    }
}

} // namespace

bool launch(GAppInfo *app, GList *uris, GAppLaunchContext *context, GError **error)
{
    if (!G_IS_DESKTOP_APP_INFO(app)) {
        return g_app_info_launch_uris(app, uris, context, error) != FALSE;
    }
    // GIO's own launch takes no step in the child; this form does, with the same search of PATH, and gives the
    // program's output where the desktop sends a launched application's, never into this program's log
    const char *id = g_app_info_get_id(app);
    const char *executable = g_app_info_get_executable(app);
    const int output =
        launchedOutput(launchedIdentifier(id != nullptr ? id : "", executable != nullptr ? executable : ""));
    const bool launched = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app),
                              uris,
                              context,
                              G_SPAWN_SEARCH_PATH,
                              &freshStart,
                              GINT_TO_POINTER(output),
                              nullptr,
                              nullptr,
                              error)
        != FALSE;
    if (output >= 0) {
        ::close(output);
    }
    return launched;
}

bool launchDefaultFor(const char *uri, GError **error)
{
    std::unique_ptr<char, decltype(&g_free)> scheme(g_uri_parse_scheme(uri), &g_free);
    std::unique_ptr<GAppInfo, decltype(&g_object_unref)> app(nullptr, &g_object_unref);
    if (scheme && g_ascii_strcasecmp(scheme.get(), "file") != 0) {
        app.reset(g_app_info_get_default_for_uri_scheme(scheme.get()));
    }
    if (!app) {
        std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_uri(uri), &g_object_unref);
        app.reset(g_file_query_default_handler(file.get(), nullptr, error));
        if (!app) {
            return false;
        }
    }
    GList uris{const_cast<char *>(uri), nullptr, nullptr};
    return launch(app.get(), &uris, nullptr, error);
}

} // namespace platform::GioLaunch
