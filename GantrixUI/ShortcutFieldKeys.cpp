#include <array>
#include <utility>

#include <QKeyEvent>

#include "GantrixKit/Copy.h"
#include "GantrixKit/KeyNames.h"
#include "GantrixUI/ShortcutField.h"

// How the shortcut field reads keys and writes shortcuts.
namespace gantrix
{

namespace
{

// Stand-in until the platform key adapter is connected: Qt keys of a US layout to their key codes. Shifted symbols
// name the key they are typed on, so Shift-1 is still the 1 key.
constexpr std::array<std::pair<int, std::uint16_t>, 96> qtKeys{{
    {Qt::Key_A, 0},
    {Qt::Key_S, 1},
    {Qt::Key_D, 2},
    {Qt::Key_F, 3},
    {Qt::Key_H, 4},
    {Qt::Key_G, 5},
    {Qt::Key_Z, 6},
    {Qt::Key_X, 7},
    {Qt::Key_C, 8},
    {Qt::Key_V, 9},
    {Qt::Key_B, 11},
    {Qt::Key_Q, 12},
    {Qt::Key_W, 13},
    {Qt::Key_E, 14},
    {Qt::Key_R, 15},
    {Qt::Key_Y, 16},
    {Qt::Key_T, 17},
    {Qt::Key_1, 18},
    {Qt::Key_Exclam, 18},
    {Qt::Key_2, 19},
    {Qt::Key_At, 19},
    {Qt::Key_3, 20},
    {Qt::Key_NumberSign, 20},
    {Qt::Key_4, 21},
    {Qt::Key_Dollar, 21},
    {Qt::Key_6, 22},
    {Qt::Key_AsciiCircum, 22},
    {Qt::Key_5, 23},
    {Qt::Key_Percent, 23},
    {Qt::Key_Equal, 24},
    {Qt::Key_Plus, 24},
    {Qt::Key_9, 25},
    {Qt::Key_ParenLeft, 25},
    {Qt::Key_7, 26},
    {Qt::Key_Ampersand, 26},
    {Qt::Key_Minus, 27},
    {Qt::Key_Underscore, 27},
    {Qt::Key_8, 28},
    {Qt::Key_Asterisk, 28},
    {Qt::Key_0, 29},
    {Qt::Key_ParenRight, 29},
    {Qt::Key_BracketRight, 30},
    {Qt::Key_BraceRight, 30},
    {Qt::Key_O, 31},
    {Qt::Key_U, 32},
    {Qt::Key_BracketLeft, 33},
    {Qt::Key_BraceLeft, 33},
    {Qt::Key_I, 34},
    {Qt::Key_P, 35},
    {Qt::Key_Return, 36},
    {Qt::Key_L, 37},
    {Qt::Key_J, 38},
    {Qt::Key_Apostrophe, 39},
    {Qt::Key_QuoteDbl, 39},
    {Qt::Key_K, 40},
    {Qt::Key_Semicolon, 41},
    {Qt::Key_Colon, 41},
    {Qt::Key_Backslash, 42},
    {Qt::Key_Bar, 42},
    {Qt::Key_Comma, 43},
    {Qt::Key_Less, 43},
    {Qt::Key_Slash, 44},
    {Qt::Key_Question, 44},
    {Qt::Key_N, 45},
    {Qt::Key_M, 46},
    {Qt::Key_Period, 47},
    {Qt::Key_Greater, 47},
    {Qt::Key_Tab, 48},
    {Qt::Key_Backtab, 48},
    {Qt::Key_Space, 49},
    {Qt::Key_QuoteLeft, 50},
    {Qt::Key_AsciiTilde, 50},
    {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},
    {Qt::Key_Control, 55},
    {Qt::Key_Shift, 56},
    {Qt::Key_CapsLock, 57},
    {Qt::Key_Alt, 58},
    {Qt::Key_Meta, 59},
    {Qt::Key_Super_L, 59},
    {Qt::Key_Super_R, 62},
    {Qt::Key_AltGr, 61},
    {Qt::Key_Enter, 76},
    {Qt::Key_Home, 115},
    {Qt::Key_PageUp, 116},
    {Qt::Key_Delete, 117},
    {Qt::Key_End, 119},
    {Qt::Key_PageDown, 121},
    {Qt::Key_Left, 123},
    {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},
    {Qt::Key_F1, 122},
    {Qt::Key_F2, 120},
    {Qt::Key_F3, 99},
    {Qt::Key_F4, 118},
}};

constexpr std::array<std::uint16_t, 16>
    laterFunctionKeys{96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

} // namespace

std::optional<ShortcutField::KeyPress> ShortcutField::standInKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers flags = event.modifiers();
    Shortcut::Modifiers modifiers;
    if (flags & Qt::ControlModifier) {
        modifiers.insert(Shortcut::Modifiers::command);
    }
    if (flags & Qt::AltModifier) {
        modifiers.insert(Shortcut::Modifiers::option);
    }
    if ((flags & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab) {
        modifiers.insert(Shortcut::Modifiers::shift);
    }
    if (flags & Qt::MetaModifier) {
        modifiers.insert(Shortcut::Modifiers::control);
    }
    const int key = event.key();
    if (key >= Qt::Key_F5 && key <= Qt::Key_F20) {
        return KeyPress{laterFunctionKeys[static_cast<std::size_t>(key - Qt::Key_F5)], modifiers};
    }
    for (const auto &[qtKey, code] : qtKeys) {
        if (qtKey == key) {
            return KeyPress{code, modifiers};
        }
    }
    return std::nullopt;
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
