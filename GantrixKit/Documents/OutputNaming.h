// Free names for result files in the series "Name.ext", "Name 2.ext", "Name 3.ext", ...
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gantrix
{

/// Free names for result files in the series "Name.ext", "Name 2.ext", "Name 3.ext", ...
namespace OutputNaming
{

/// Answers whether something is at a path; called once per candidate.
using Exists = std::function<bool(const std::filesystem::path &)>;

/// The first candidate in `folder` (else the source's folder) named after the source without its extension, then
/// " " + `suffix` when one is given (even ""), then the number from 2 on, then "." + `ext`, for which `exists` is
/// false. A candidate that is the source itself (after resolving "." and "..", ignoring letter case) is skipped.
/// Throws std::invalid_argument for an extension that would not stay part of one file name: one holding "/", or
/// "." or "..".
std::filesystem::path url(const std::filesystem::path &source,
    std::string_view ext,
    const std::optional<std::string> &suffix,
    const std::optional<std::filesystem::path> &folder,
    const Exists &exists);

/// The first candidate in `folder` named `name`, then the number from 2 on, then "." + `ext`, for which `exists` is
/// false. Throws std::invalid_argument for an extension `url` refuses.
std::filesystem::path
named(std::string_view name, std::string_view ext, const std::filesystem::path &folder, const Exists &exists);

} // namespace OutputNaming
} // namespace gantrix
