// The kit's texts for the standard menus and the spoken and printed names of keys.
#include <algorithm>
#include <array>

#include "GantrixKit/Copy.h"

namespace gantrix::Copy
{

namespace Menus
{

std::string settings()
{
    // The default ends in the single ellipsis character, not three full stops.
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

/// A key named rather than shown by what it types: its spoken name and its shown name, each with its key.
struct NamedKey {
    // The virtual key code that `namedKey` matches against.
    int code;
    // Lookup key and English default of the spoken name returned by `name`.
    std::string_view key;
    std::string_view english;
    // Lookup key and default of the shown name returned by `symbol`. Space uses its word here, not
    // a symbol.
    std::string_view symbolKey;
    std::string_view symbol;
};

// Fifteen entries, searched in order. Each code should appear once, because only the first match
// is ever used.
constexpr std::array<NamedKey, 15> namedKeys{{
    {36, "key.return", "Return", "key.symbol.return", "\u21A9"},
    {48, "key.tab", "Tab", "key.symbol.tab", "\u21E5"},
    {49, "key.space", "Space", "key.symbol.space", "Space"},
    {51, "key.delete", "Delete", "key.symbol.delete", "\u232B"},
    {53, "key.escape", "Escape", "key.symbol.escape", "\u238B"},
    {76, "key.enter", "Enter", "key.symbol.enter", "\u2324"},
    {115, "key.home", "Home", "key.symbol.home", "\u2196"},
    {116, "key.pageUp", "Page Up", "key.symbol.pageUp", "\u21DE"},
    {117, "key.forwardDelete", "Forward Delete", "key.symbol.forwardDelete", "\u2326"},
    {119, "key.end", "End", "key.symbol.end", "\u2198"},
    {121, "key.pageDown", "Page Down", "key.symbol.pageDown", "\u21DF"},
    {123, "key.left", "Left Arrow", "key.symbol.left", "\u2190"},
    {124, "key.right", "Right Arrow", "key.symbol.right", "\u2192"},
    {125, "key.down", "Down Arrow", "key.symbol.down", "\u2193"},
    {126, "key.up", "Up Arrow", "key.symbol.up", "\u2191"},
}};

// A linear scan of the static table. The pointer stays valid for the whole run, and any code not
// listed gives null.
const NamedKey *namedKey(int keyCode)
{
    const auto *found = std::find_if(namedKeys.begin(), namedKeys.end(), [keyCode](const NamedKey &named) {
        return named.code == keyCode;
    });
    return found == namedKeys.end() ? nullptr : found;
}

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
    const NamedKey *named = namedKey(keyCode);
    // Both the name and the symbol are absent for any code missing from the table, rather than
    // falling back to some text.
    return named != nullptr ? std::optional(text(named->key, named->english)) : std::nullopt;
}

std::optional<std::string> symbol(int keyCode)
{
    const NamedKey *named = namedKey(keyCode);
    return named != nullptr ? std::optional(text(named->symbolKey, named->symbol)) : std::nullopt;
}

std::string controlSymbol()
{
    return text("key.symbol.control", "\u2303");
}

std::string optionSymbol()
{
    return text("key.symbol.option", "\u2325");
}

std::string shiftSymbol()
{
    return text("key.symbol.shift", "\u21E7");
}

std::string commandSymbol()
{
    return text("key.symbol.command", "\u2318");
}

std::string symbolOrder()
{
    // The modifiers' order is a looked-up text, so a translation can reorder the four words.
    return text("key.symbol.order", "control option shift command");
}

std::string symbolSeparator()
{
    // The empty default puts nothing between the modifiers and the key; a translation may supply a
    // separator.
    return text("key.symbol.separator", "");
}

} // namespace Keys

} // namespace gantrix::Copy
