// From a link with no rule to the picker's window mapped on a bare X server (Xvfb of its own, no window manager), as
// a second X client sees it: MapNotify on the root window. The first show is left out, so each one measured is a
// later picker's. 3 and 14 browsers.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include "GantrixKit/Date.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "bench/BenchDesktop.h"
#include "bench/PickerDesk.h"
#include "bench/XcbApplication.h"

using namespace brantle;

namespace
{

QApplication &app()
{
    static char name[] = "bench_app_picker_mapped";
    return bench::xcbApplication(name);
}

// A second client of the server that hears top-level windows map and unmap, woken by its socket (no polling).
class MapWatch
{
public:
    MapWatch()
        : m_connection(xcb_connect(bench::server().display().c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0) {
            bench::fail("no second connection to the X server");
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(m_connection,
            xcb_change_window_attributes_checked(m_connection, root, XCB_CW_EVENT_MASK, &mask));
        m_notifier.emplace(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(&*m_notifier, &QSocketNotifier::activated, [this] {
            read();
        });
    }
    ~MapWatch()
    {
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    /// Runs the application's events until a top-level window maps (`mapped`) or unmaps.
    void waitFor(bool mapped)
    {
        m_wanted = mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY;
        m_seen = false;
        read();
        if (!m_seen) {
            m_loop.exec();
        }
    }

private:
    void read()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == m_wanted) {
                m_seen = true;
            }
            std::free(event);
        }
        if (m_seen) {
            m_loop.quit();
        }
    }

    xcb_connection_t *m_connection;
    std::optional<QSocketNotifier> m_notifier;
    QEventLoop m_loop;
    std::uint8_t m_wanted = XCB_MAP_NOTIFY;
    bool m_seen = false;
};

void arrivalToMapped(benchmark::State &state)
{
    app();
    bench::Desk desk(static_cast<int>(state.range(0)));
    MapWatch watch;
    const Request request{*gantrix::Url::parse("https://docs.example.com/guide?utm_source=mail&id=7"),
        Source{Source::App{"org.example.Mail"}},
        Keys{}};
    const auto putAway = [&] {
        // the link is dropped and the window unmapped, as Escape does, before the next one
        desk.picker.cancel();
        desk.picker.panel()->hide();
        watch.waitFor(false);
    };
    // the first picker of a process makes its window and loads fonts: left out
    desk.model->road().handle(request, false, gantrix::uptimeSeconds());
    watch.waitFor(true);
    putAway();
    for (auto _ : state) {
        desk.model->road().handle(request, false, gantrix::uptimeSeconds());
        watch.waitFor(true);
        state.PauseTiming();
        putAway();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(arrivalToMapped)->Arg(3)->Arg(14)->Unit(benchmark::kMillisecond);
