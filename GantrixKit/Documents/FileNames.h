// File names cut into base and extension, and numbered candidates such as "Name 2.ext".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix::FileNames
{

/// A file name cut before its extension.
struct Split {
    std::string base;
    /// The part after the last dot; "" when there is none, when the dot starts the name (".bashrc") or ends it.
    std::string ext;

    bool operator==(const Split &) const = default;
};

/// The name cut into base and extension: "archive.tar.gz" gives "archive.tar" and "gz".
Split split(std::string_view name);

/// The `n`th candidate of a series: `base` (n < 2) or `base` + " " + n, then "." + `ext` unless `ext` is empty.
std::string numbered(std::string_view base, std::int64_t n, std::string_view ext);

} // namespace gantrix::FileNames
