// Whether the application runs as a native Wayland client.
#pragma once

namespace platform::WindowSystem
{

/// True when the application is a native Wayland client: the compositor places its windows, the pointer's position
/// is unknown until it enters one, and window opacity cannot be set.
bool wayland();

} // namespace platform::WindowSystem
