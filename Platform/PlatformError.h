// PlatformError: the error of a desktop-system call that failed, with the reason in plain words.
#pragma once

#include <string>
#include <utility>

#include "GantrixKit/Expected.h"

namespace platform
{

/// The error of a desktop-system call that failed: of kind platform, its message saying why in plain words.
inline gantrix::Error platformError(std::string why)
{
    return {gantrix::ErrorKind::platform, std::move(why)};
}

} // namespace platform
