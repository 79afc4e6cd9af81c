// What the window benchmarks on an X server share: the server of their own and one xcb application on it.
#pragma once

#include <csignal>
#include <cstdlib>

#include <QApplication>

#include "GantrixUI/foundation/PaintThreads.h"
#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "bench/BenchDesktop.h"

namespace bench
{

/// The benchmark's own X server; it goes with the benchmark's process.
inline testsupport::XvfbSession &server()
{
    static testsupport::XvfbSession xvfb;
    if (!xvfb.running()) {
        fail("no X server: " + xvfb.failure());
    }
    return xvfb;
}

/// One application on that server for the whole run, named `name` (a string that lives as long as the program).
inline QApplication &xcbApplication(char *name)
{
    static int argc = 1;
    static char *argv[] = {name, nullptr};
    setenv("DISPLAY", server().display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    // never destroyed: at exit, after Qt's own statics, the xcb application would crash on its way out
    static auto *application = [] {
        // at exit the servers go from under the live application's connections, and GLib then raises SIGTERM: the
        // figures are out by then, and the program ends as it meant to
        std::atexit([] {
            std::signal(SIGTERM, SIG_IGN);
            std::signal(SIGPIPE, SIG_IGN);
        });
        auto *made = new QApplication(argc, argv);
        // as the program does: each window is drawn once before it maps, its painting on one helper thread
        gantrix::DrawnFirstFrame::install();
        gantrix::PaintThreads::limit();
        return made;
    }();
    return *application;
}

} // namespace bench
