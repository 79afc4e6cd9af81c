// A desktop entry's Exec line: reading it into arguments and quoting arguments into it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The Exec line of a desktop entry: reading it into an argument vector and writing arguments into it.
namespace platform::ExecLine
{

/// The argument vector of an Exec line with every field code (%u, %F, %i, ...) and Flatpak's file-forwarding markers
/// removed and "%%" read as "%"; none when the line is empty or a quote is left open.
std::optional<std::vector<std::string>> program(std::string_view exec);

/// The argument vector that opens `links` in one start, the line filled as the desktop fills it: a "%U" gets every
/// link, a "%u" the one link. None for any other line: quotes or escapes, a field code other than %u, %U and %%,
/// more than one link for a "%u", none at all, or Flatpak's forwarding markers.
std::optional<std::vector<std::string>> withLinks(std::string_view exec, const std::vector<std::string> &links);

/// One argument in the Exec line's own quoting: double-quoted when it holds a reserved character, "%" doubled.
std::string quote(std::string_view argument);

/// The arguments joined into an Exec line, each quoted.
std::string join(const std::vector<std::string> &arguments);

} // namespace platform::ExecLine
