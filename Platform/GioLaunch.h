// GioLaunch: desktop entries started through GIO's own launch, with the signals of a fresh session.
#pragma once

#include <gio/gio.h>

namespace platform::GioLaunch
{

/// Launches `app` with `uris` (may be null) as `g_app_info_launch_uris` does (D-Bus activation, a terminal, the
/// entry's own command), except that a program it starts has every signal at its default disposition and none
/// blocked, whatever this process inherited or set. An app that is no desktop entry is launched as GIO does.
bool launch(GAppInfo *app, GList *uris, GAppLaunchContext *context, GError **error);

/// The desktop's default program for `uri` (by its scheme, or a file's type) launched with it, as above.
bool launchDefaultFor(const char *uri, GError **error);

} // namespace platform::GioLaunch
