// PainterWarnings: finds Qt's painting complaints in a message or a program's log.
#include "testsupport/PainterWarnings.h"

#include <array>

namespace testsupport
{

bool isPainterWarning(std::string_view line)
{
    // Each mark is matched as a case-sensitive substring anywhere in the line, so a timestamp or
    // program name before Qt's text does not hide it.
    static constexpr std::array<std::string_view, 5> marks{
        "QPainter::",
        "Painter not active",
        "paint device can only be painted by one painter",
        "QWidgetEffectSource",
        "QGraphicsEffectSource",
    };
    for (const std::string_view mark : marks) {
        if (line.find(mark) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> painterWarnings(std::string_view text)
{
    std::vector<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (isPainterWarning(line)) {
            found.emplace_back(line);
        }
        // A last line with no newline is still checked, and a trailing newline ends the loop, so
        // "a\n" gives one line and no empty second one.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return found;
}

} // namespace testsupport
