// A clipboard owner for the Wayland tests: puts a text on the clipboard of the compositor named by WAYLAND_DISPLAY
// through its data-control interface (no window and no focus needed), then serves it to whoever asks until the
// selection passes to someone else or the process is ended.
//
//     clipboard-owner [--type MIME]... [--types N] [--silent] [--endless] [--pad N] TEXT
//
// --type: a type offered (repeatable; default text/plain;charset=utf-8 and text/plain). --types: N more types offered
// after those ("type/1" ...). --silent: takes each request for the text and never answers it, as a stuck application
// would. --endless: writes the text and then "a" for as long as the reader reads. --pad: N bytes of "a" after TEXT
// (longer than an argument may be). Prints "ready" on its own line once the compositor
// has the selection. Exit status 0 when the selection passed to someone else, 2 when the compositor could not be
// reached or offers no data control.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>
#include <wayland-client.h>

#include "testsupport/ClipboardOwnerOptions.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace
{

struct Owner {
    testsupport::ClipboardOwnerOptions options;
    bool cancelled = false;
    // the silent owner's unanswered requests, held open
    std::vector<int> held;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto &owner = *static_cast<Owner *>(data);
    if (owner.manager == nullptr && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        owner.manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    } else if (owner.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        owner.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void globalRemoved(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemoved};

void send(void *data, zwlr_data_control_source_v1 *, const char *, std::int32_t fd)
{
    auto &owner = *static_cast<Owner *>(data);
    if (owner.options.silent) {
        owner.held.push_back(fd);
        return;
    }
    const char *at = owner.options.text.data();
    std::size_t left = owner.options.text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    const std::string more(64 * 1024, 'a');
    while (owner.options.endless && ::write(fd, more.data(), more.size()) > 0) { }
    ::close(fd);
}

void cancelled(void *data, zwlr_data_control_source_v1 *)
{
    static_cast<Owner *>(data)->cancelled = true;
}

const zwlr_data_control_source_v1_listener sourceListener{send, cancelled};

} // namespace

int main(int argc, char **argv)
{
    Owner owner;
    owner.options = testsupport::ClipboardOwnerOptions::parse(argc, argv, {"text/plain;charset=utf-8", "text/plain"});
    std::vector<std::string> &types = owner.options.types;
    for (int i = 1; i <= owner.options.extraTypes; ++i) {
        types.push_back("type/" + std::to_string(i));
    }
    // a reader that stops reading ends an endless write, not this program
    std::signal(SIGPIPE, SIG_IGN);
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "clipboard-owner: no Wayland compositor to reach\n");
        return 2;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &owner);
    wl_display_roundtrip(display);
    if (owner.manager == nullptr || owner.seat == nullptr) {
        std::fprintf(stderr, "clipboard-owner: the compositor offers no data control\n");
        return 2;
    }
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(owner.manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &owner);
    for (std::size_t i = 0; i < types.size(); ++i) {
        zwlr_data_control_source_v1_offer(source, types[i].c_str());
        // many types are sent a batch at a time: the connection's buffer holds only so many requests
        if (i % 256 == 255) {
            wl_display_roundtrip(display);
        }
    }
    zwlr_data_control_device_v1 *device = zwlr_data_control_manager_v1_get_data_device(owner.manager, owner.seat);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!owner.cancelled && wl_display_dispatch(display) >= 0) { }
    for (const int fd : owner.held) {
        ::close(fd);
    }
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    wl_display_disconnect(display);
    return owner.cancelled ? 0 : 2;
}
