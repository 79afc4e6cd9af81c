// File names cut into base and extension, and numbered candidates such as "Name 2.ext".
#include "GantrixKit/Documents/FileNames.h"

namespace gantrix::FileNames
{

Split split(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return {std::string(name), {}};
    }
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string numbered(std::string_view base, std::int64_t n, std::string_view ext)
{
    std::string name(base);
    if (n >= 2) {
        name += ' ';
        name += std::to_string(n);
    }
    if (!ext.empty()) {
        name += '.';
        name += ext;
    }
    return name;
}

} // namespace gantrix::FileNames
