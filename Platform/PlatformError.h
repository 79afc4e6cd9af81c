// PlatformError: the error of a desktop-system call that failed, with the reason in plain words, and the log they go
// to.
#pragma once

#include <string>
#include <utility>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/Expected.h"
#include "GantrixKit/Log.h"

namespace platform
{

/// The error of a desktop-system call that failed: of kind platform, its message saying why in plain words.
inline gantrix::Error platformError(std::string why)
{
    return {gantrix::ErrorKind::platform, std::move(why)};
}

/// The log of the desktop layer: the application's subsystem ("platform" outside one), category "platform".
inline gantrix::Log platformLog()
{
    return gantrix::Log(gantrix::Bundle::mainIdentifier().value_or("platform"), "platform");
}

} // namespace platform
