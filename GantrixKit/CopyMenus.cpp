#include <array>

#include "GantrixKit/Copy.h"

namespace gantrix::Copy
{

namespace Menus
{

std::string settings()
{
    return text("menu.settings", "Settings\u2026");
}

std::string quit(std::string_view appName)
{
    return format("menu.quit", "Quit %@", {appName});
}

std::string edit()
{
    return text("menu.edit", "Edit");
}

std::string undo()
{
    return text("menu.undo", "Undo");
}

std::string redo()
{
    return text("menu.redo", "Redo");
}

std::string cut()
{
    return text("menu.cut", "Cut");
}

std::string copy()
{
    return text("menu.copy", "Copy");
}

std::string paste()
{
    return text("menu.paste", "Paste");
}

std::string selectAll()
{
    return text("menu.selectAll", "Select All");
}

std::string find()
{
    return text("menu.find", "Find");
}

std::string window()
{
    return text("menu.window", "Window");
}

std::string minimize()
{
    return text("menu.minimize", "Minimize");
}

std::string close()
{
    return text("menu.close", "Close");
}

std::string help()
{
    return text("menu.help", "Help");
}

std::string helpFor(std::string_view appName)
{
    return format("menu.helpFor", "%@ Help", {appName});
}

} // namespace Menus

namespace Keys
{
namespace
{

struct NamedKey {
    int code;
    std::string_view key;
    std::string_view english;
};

constexpr std::array<NamedKey, 15> namedKeys{{
    {36, "key.return", "Return"},
    {48, "key.tab", "Tab"},
    {49, "key.space", "Space"},
    {51, "key.delete", "Delete"},
    {53, "key.escape", "Escape"},
    {76, "key.enter", "Enter"},
    {115, "key.home", "Home"},
    {116, "key.pageUp", "Page Up"},
    {117, "key.forwardDelete", "Forward Delete"},
    {119, "key.end", "End"},
    {121, "key.pageDown", "Page Down"},
    {123, "key.left", "Left Arrow"},
    {124, "key.right", "Right Arrow"},
    {125, "key.down", "Down Arrow"},
    {126, "key.up", "Up Arrow"},
}};

} // namespace

std::string control()
{
    return text("key.control", "Control");
}

std::string option()
{
    return text("key.option", "Option");
}

std::string shift()
{
    return text("key.shift", "Shift");
}

std::string command()
{
    return text("key.command", "Command");
}

std::optional<std::string> name(int keyCode)
{
    for (const NamedKey &named : namedKeys) {
        if (named.code == keyCode) {
            return text(named.key, named.english);
        }
    }
    return std::nullopt;
}

} // namespace Keys

} // namespace gantrix::Copy
