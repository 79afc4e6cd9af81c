// The name of the widget state file for the own URL scheme.
#pragma once

#include <string>
#include <string_view>

namespace brantle::WidgetFile
{

/// The widget state file's name for the own URL scheme: the scheme followed by "-widget.json".
[[nodiscard]] inline std::string name(std::string_view scheme)
{
    return std::string(scheme) + "-widget.json";
}

} // namespace brantle::WidgetFile
