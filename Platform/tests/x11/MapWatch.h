// MapWatch: tells when a window of a given title is mapped, as the X server tells a client watching the root window.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <poll.h>
#include <xcb/xcb.h>

namespace testsupport
{

/// Tells when a window titled `title` is mapped, as the X server tells any client that listens on the root window:
/// a test or a benchmark can act on a window of another process the moment it appears, without polling for it.
class MapWatch final
{
public:
    /// Watches the X display `display` (DISPLAY when empty).
    explicit MapWatch(std::string title, const std::string &display = {})
        : m_title(std::move(title))
        , m_connection(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr))
    {
        if (broken()) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // top-level windows being mapped are told to a client listening on the root window
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    /// True when the connection to the X server failed or broke.
    bool broken() const { return xcb_connection_has_error(m_connection) != 0; }

    /// Reads what the server told so far, without waiting; true once the window was mapped.
    bool mapped()
    {
        while (!m_mappedAt && !broken()) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (event == nullptr) {
                break;
            }
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                // the moment the map is read, before the round trip that asks for its title
                const auto at = std::chrono::steady_clock::now();
                if (named(reinterpret_cast<xcb_map_notify_event_t *>(event)->window)) {
                    m_mappedAt = at;
                }
            }
            std::free(event);
        }
        return m_mappedAt.has_value();
    }

    /// Waits until the window is mapped, at most `patience`; true when it was.
    bool waitMapped(std::chrono::steady_clock::duration patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!mapped() && !broken()) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                return false;
            }
            ::poll(&wait, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        return mapped();
    }

    /// When the window's map was read (the steady clock, which is CLOCK_MONOTONIC); none before.
    std::optional<std::chrono::steady_clock::time_point> mappedAt() const { return m_mappedAt; }

    /// Forgets every map told so far: only a window mapped after this counts.
    void forget()
    {
        while (xcb_generic_event_t *old = xcb_poll_for_event(m_connection)) {
            std::free(old);
        }
        m_mappedAt.reset();
    }

private:
    bool named(xcb_window_t window) const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (reply == nullptr) {
            return false;
        }
        const std::string name(static_cast<const char *>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return name == m_title;
    }

    std::string m_title;
    xcb_connection_t *m_connection;
    std::optional<std::chrono::steady_clock::time_point> m_mappedAt;
};

} // namespace testsupport
