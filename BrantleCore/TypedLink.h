// TypedLink: the link a person means by text typed into a field or a command line.
#pragma once

#include <optional>
#include <string_view>

#include "GantrixKit/Url.h"

namespace brantle::TypedLink
{

/// The link the typed text stands for: trimmed; without any ":" it is a host (and maybe a path) read as https,
/// which needs a host that could be a name (letters or digits, no blanks); nothing when it makes no link, has no
/// scheme, or is an https link without a host.
[[nodiscard]] std::optional<gantrix::Url> read(std::string_view text);

} // namespace brantle::TypedLink
