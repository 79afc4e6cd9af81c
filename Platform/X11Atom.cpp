// Looking up the X server's atoms by name.
#include "Platform/X11Atom.h"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace platform::X11
{

std::uint32_t atom(xcb_connection_t *connection, std::string_view name)
{
    // Only-if-exists is 0, so the server makes the atom when the name is new to it.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    // Waits for the reply; the deleter frees it on every return.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace platform::X11
