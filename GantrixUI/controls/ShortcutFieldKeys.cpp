// How the shortcut field reads physical keys and writes a shortcut as text.
#include <array>
#include <utility>

#include <QKeyEvent>

#include "GantrixKit/Copy.h"
#include "GantrixKit/KeyNames.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "Platform/KeyAdapter.h"

// How the shortcut field reads keys and writes shortcuts.
namespace gantrix
{

std::optional<ShortcutField::KeyPress> ShortcutField::keyPressOf(const QKeyEvent &event)
{
    // by the physical key, so Shift and other layouts still give the key the shortcut is typed on
    const std::optional<platform::MacKey> key = platform::KeyAdapter::fromQKeyEvent(event);
    if (!key) {
        return std::nullopt;
    }
    return KeyPress{key->code, Shortcut::Modifiers::fromEventFlags(key->flags)};
}

std::string ShortcutField::displayText(const Shortcut &shortcut)
{
    std::string text;
    const std::array<std::pair<Shortcut::Modifiers, std::string (*)()>, 4> order{{
        {Shortcut::Modifiers::command, &Copy::Keys::command},
        {Shortcut::Modifiers::option, &Copy::Keys::option},
        {Shortcut::Modifiers::shift, &Copy::Keys::shift},
        {Shortcut::Modifiers::control, &Copy::Keys::control},
    }};
    for (const auto &[modifier, word] : order) {
        if (shortcut.modifiers.contains(modifier)) {
            text += word() + "+";
        }
    }
    const std::optional<std::string> typed = services().keyName ? services().keyName(shortcut.keyCode) : std::nullopt;
    return text + KeyNames::keyName(shortcut.keyCode, typed);
}

} // namespace gantrix
