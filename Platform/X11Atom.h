// Names of the X server's atoms, looked up the one way every X11 caller here needs.
#pragma once

#include <cstdint>
#include <string_view>

struct xcb_connection_t;

namespace platform::X11
{

/// The atom the X server has for `name` (made when missing); 0 (XCB_ATOM_NONE) when the server does not answer.
std::uint32_t atom(xcb_connection_t *connection, std::string_view name);

} // namespace platform::X11
