// Choosing the clipboard's text among the offered types, and reading a URI list.
#include "Platform/ClipboardText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::ClipboardText
{

namespace
{

// "Text/Plain; charset=UTF-8" and "text/plain;charset=utf-8" are one type
std::string normal(std::string_view type)
{
    std::string normal;
    for (const char c : type) {
        if (c != ' ' && c != '\t') {
            normal.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return normal;
}

} // namespace

std::optional<std::string> preferredType(const std::vector<std::string> &offered)
{
    // best first; STRING and TEXT are Latin-1 or unknown, which a link (ASCII) survives
    static constexpr std::array<std::string_view, 6> preferred{"text/plain;charset=utf-8",
        "text/plain",
        "utf8_string",
        "text/uri-list",
        "string",
        "text"};
    for (const std::string_view wanted : preferred) {
        const auto found = std::find_if(offered.begin(), offered.end(), [wanted](const std::string &type) {
            return normal(type) == wanted;
        });
        if (found != offered.end()) {
            return *found;
        }
    }
    return std::nullopt;
}

std::string textOf(std::string_view type, std::string_view data)
{
    if (normal(type) != "text/uri-list") {
        return std::string(data);
    }
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() != '#') {
            return std::string(line);
        }
    }
    return {};
}

} // namespace platform::ClipboardText
