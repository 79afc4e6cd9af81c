// Prints a stored key (MacKey) readably in test failures.
#pragma once

#include <ostream>

#include "Platform/KeyAdapter.h"

namespace platform
{

/// Prints a stored key readably in test failures.
inline void PrintTo(const MacKey &key, std::ostream *out)
{
    *out << "{code " << key.code << ", characters \"" << key.characters << "\", flags 0x" << std::hex << key.flags
         << std::dec << "}";
}

} // namespace platform
