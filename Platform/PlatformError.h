// PlatformError: a desktop-system call that failed, with the reason in plain words.
#pragma once

#include <stdexcept>
#include <string>

namespace platform
{

/// A desktop-system call that failed; `what()` says why in plain words.
struct PlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace platform
