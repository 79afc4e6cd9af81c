// The waits of a clipboard reader on a Wayland connection of its own, and the read of an offer.
#include "Platform/WaylandOffer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include "Platform/WaitReadable.h"

namespace platform::WaylandOffer
{

namespace
{

void synced(void *data, wl_callback *callback, std::uint32_t)
{
    *static_cast<bool *>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener syncListener{synced};

// Reads the pipe to its end, at most `ClipboardText::maxBytes` and until `deadline`; nothing when the owner did
// not finish writing in time.
std::optional<std::string> drain(int fd, Clock::time_point deadline)
{
    std::string data;
    char buffer[4096];
    while (data.size() < ClipboardText::maxBytes) {
        if (!waitReadable(fd, deadline)) {
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

} // namespace

bool dispatchUntil(wl_display *display, Clock::time_point deadline, const std::function<bool()> &done)
{
    while (!done()) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        if (done()) {
            wl_display_cancel_read(display);
            break;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        if (::poll(&ready, 1, millisecondsLeft(deadline)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

bool roundTrip(wl_display *display, Clock::time_point deadline)
{
    bool answered = false;
    // on time out the callback stays with the connection, which its reader closes next
    wl_callback_add_listener(wl_display_sync(display), &syncListener, &answered);
    return dispatchUntil(display, deadline, [&answered] {
        return answered;
    });
}

ClipboardRead read(wl_display *display,
    const std::vector<std::string> &types,
    const std::function<void(const char *type, int fd)> &receive,
    Clock::time_point deadline)
{
    const std::optional<std::string> type = ClipboardText::preferredType(types);
    if (!type) {
        return ClipboardRead{ClipboardRead::Outcome::noText, {}, {}};
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return ClipboardRead{ClipboardRead::Outcome::unreadable, {}, std::string("no pipe: ") + std::strerror(errno)};
    }
    receive(type->c_str(), pipe[1]);
    // the request took a copy of the writing end: ours must be closed for the end of the data to show
    ::close(pipe[1]);
    const bool sent = roundTrip(display, deadline);
    std::optional<std::string> data = sent ? drain(pipe[0], deadline) : std::nullopt;
    ::close(pipe[0]);
    if (!data) {
        return ClipboardRead{ClipboardRead::Outcome::ownerSilent,
            {},
            "the clipboard's owner did not hand its text over in time"};
    }
    return ClipboardRead{ClipboardRead::Outcome::text, ClipboardText::textOf(*type, *data), {}};
}

} // namespace platform::WaylandOffer
