// Turns Linux key events into the stored key codes and modifier flags the key tables use.
#include "Platform/KeyAdapter.h"

#include <algorithm>
#include <array>
#include <memory>

#include <xkbcommon/xkbcommon.h>

#include <QKeyEvent>

#include "Platform/KeyLayout.h"

namespace platform::KeyAdapter
{
namespace
{

/// One physical key: its stored code, its evdev code, the keysym it types in the US layout and its Qt key
/// (0: the upper-cased keysym, which is Qt's value for every printable ASCII key; -1: none, the character
/// belongs to a US key).
struct PhysicalKey {
    std::uint16_t code;
    std::uint16_t evdev;
    std::uint32_t keysym;
    int qtKey = 0;
    bool keypad = false;
};

// clang-format off
constexpr PhysicalKey physicalKeys[] = {
    {0, 30, 'a'}, {1, 31, 's'}, {2, 32, 'd'}, {3, 33, 'f'}, {4, 35, 'h'}, {5, 34, 'g'}, {6, 44, 'z'},
    {7, 45, 'x'}, {8, 46, 'c'}, {9, 47, 'v'}, {10, 86, '<', -1}, {11, 48, 'b'}, {12, 16, 'q'}, {13, 17, 'w'},
    {14, 18, 'e'}, {15, 19, 'r'}, {16, 21, 'y'}, {17, 20, 't'}, {18, 2, '1'}, {19, 3, '2'}, {20, 4, '3'},
    {21, 5, '4'}, {22, 7, '6'}, {23, 6, '5'}, {24, 13, '='}, {25, 10, '9'}, {26, 8, '7'}, {27, 12, '-'},
    {28, 9, '8'}, {29, 11, '0'}, {30, 27, ']'}, {31, 24, 'o'}, {32, 22, 'u'}, {33, 26, '['}, {34, 23, 'i'},
    {35, 25, 'p'}, {37, 38, 'l'}, {38, 36, 'j'}, {39, 40, '\''}, {40, 37, 'k'}, {41, 39, ';'}, {42, 43, '\\'},
    {43, 51, ','}, {44, 53, '/'}, {45, 49, 'n'}, {46, 50, 'm'}, {47, 52, '.'}, {50, 41, '`'},
    {36, 28, 0xff0d, Qt::Key_Return},
    {48, 15, 0xff09, Qt::Key_Tab},
    {49, 57, ' ', Qt::Key_Space},
    {51, 14, 0xff08, Qt::Key_Backspace},
    {53, 1, 0xff1b, Qt::Key_Escape},
    // Ctrl stands for command, Super for control, Alt for option
    {55, 29, 0xffe3, Qt::Key_Control},
    {54, 97, 0xffe4, Qt::Key_Control},
    {56, 42, 0xffe1, Qt::Key_Shift},
    {57, 58, 0xffe5, Qt::Key_CapsLock},
    {58, 56, 0xffe9, Qt::Key_Alt},
    {59, 125, 0xffeb, Qt::Key_Meta},
    {60, 54, 0xffe2, Qt::Key_Shift},
    {61, 100, 0xffea, Qt::Key_AltGr},
    {62, 126, 0xffec, Qt::Key_Super_R},
    {64, 187, 0xffce, Qt::Key_F17},
    {65, 83, 0xffae, Qt::Key_Period, true},
    {67, 55, 0xffaa, Qt::Key_Asterisk, true},
    {69, 78, 0xffab, Qt::Key_Plus, true},
    // the Mac keypad's Clear sits where Num Lock is
    {71, 69, 0xff7f, Qt::Key_NumLock},
    {72, 115, 0x1008ff13, Qt::Key_VolumeUp},
    {73, 114, 0x1008ff11, Qt::Key_VolumeDown},
    {74, 113, 0x1008ff12, Qt::Key_VolumeMute},
    {75, 98, 0xffaf, Qt::Key_Slash, true},
    {76, 96, 0xff8d, Qt::Key_Enter, true},
    {78, 74, 0xffad, Qt::Key_Minus, true},
    {79, 188, 0xffcf, Qt::Key_F18},
    {80, 189, 0xffd0, Qt::Key_F19},
    {81, 117, 0xffbd, Qt::Key_Equal, true},
    {82, 82, 0xffb0, Qt::Key_0, true},
    {83, 79, 0xffb1, Qt::Key_1, true},
    {84, 80, 0xffb2, Qt::Key_2, true},
    {85, 81, 0xffb3, Qt::Key_3, true},
    {86, 75, 0xffb4, Qt::Key_4, true},
    {87, 76, 0xffb5, Qt::Key_5, true},
    {88, 77, 0xffb6, Qt::Key_6, true},
    {89, 71, 0xffb7, Qt::Key_7, true},
    {90, 190, 0xffd1, Qt::Key_F20},
    {91, 72, 0xffb8, Qt::Key_8, true},
    {92, 73, 0xffb9, Qt::Key_9, true},
    {93, 124, 0xa5, Qt::Key_yen},
    {94, 89, '_', -1},
    {95, 95, 0xffac, Qt::Key_Comma, true},
    {96, 63, 0xffc2, Qt::Key_F5},
    {97, 64, 0xffc3, Qt::Key_F6},
    {98, 65, 0xffc4, Qt::Key_F7},
    {99, 61, 0xffc0, Qt::Key_F3},
    {100, 66, 0xffc5, Qt::Key_F8},
    {101, 67, 0xffc6, Qt::Key_F9},
    {102, 94, 0xff22, Qt::Key_Muhenkan},
    {103, 87, 0xffc8, Qt::Key_F11},
    {104, 92, 0xff23, Qt::Key_Henkan},
    {105, 183, 0xffca, Qt::Key_F13},
    {106, 186, 0xffcd, Qt::Key_F16},
    {107, 184, 0xffcb, Qt::Key_F14},
    {109, 68, 0xffc7, Qt::Key_F10},
    {110, 127, 0xff67, Qt::Key_Menu},
    {111, 88, 0xffc9, Qt::Key_F12},
    {113, 185, 0xffcc, Qt::Key_F15},
    // Help sits where Insert is
    {114, 110, 0xff63, Qt::Key_Insert},
    {115, 102, 0xff50, Qt::Key_Home},
    {116, 104, 0xff55, Qt::Key_PageUp},
    {117, 111, 0xffff, Qt::Key_Delete},
    {118, 62, 0xffc1, Qt::Key_F4},
    {119, 107, 0xff57, Qt::Key_End},
    {120, 60, 0xffbf, Qt::Key_F2},
    {121, 109, 0xff56, Qt::Key_PageDown},
    {122, 59, 0xffbe, Qt::Key_F1},
    {123, 105, 0xff51, Qt::Key_Left},
    {124, 106, 0xff53, Qt::Key_Right},
    {125, 108, 0xff54, Qt::Key_Down},
    {126, 103, 0xff52, Qt::Key_Up},
};

// Qt keys of the shifted US characters, so that a key event without a physical key still finds its key
constexpr std::array<std::pair<int, std::uint16_t>, 21> shiftedKeys{{
    {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20}, {Qt::Key_Dollar, 21},
    {Qt::Key_Percent, 23}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_Ampersand, 26}, {Qt::Key_Asterisk, 28},
    {Qt::Key_ParenLeft, 25}, {Qt::Key_ParenRight, 29}, {Qt::Key_Underscore, 27}, {Qt::Key_Plus, 24},
    {Qt::Key_BraceLeft, 33}, {Qt::Key_BraceRight, 30}, {Qt::Key_Bar, 42}, {Qt::Key_Colon, 41},
    {Qt::Key_QuoteDbl, 39}, {Qt::Key_Less, 43}, {Qt::Key_Greater, 47}, {Qt::Key_Question, 44},
    {Qt::Key_AsciiTilde, 50},
}};
// clang-format on

// Qt's Meta is Super on Linux; the keys below are the ones some layouts report for it
constexpr std::array<std::pair<int, std::uint16_t>, 3> extraQtKeys{{
    {Qt::Key_Super_L, 59},
    {Qt::Key_Backtab, 48},
    {Qt::Key_Hyper_L, 59},
}};

int qtKeyOf(const PhysicalKey &key)
{
    if (key.qtKey != 0) {
        return key.qtKey;
    }
    // printable ASCII: Qt's key is the upper-case character
    return static_cast<int>(QChar::toUpper(static_cast<char32_t>(key.keysym)));
}

const PhysicalKey *byCode(std::uint16_t code)
{
    for (const PhysicalKey &key : physicalKeys) {
        if (key.code == code) {
            return &key;
        }
    }
    return nullptr;
}

bool isControlText(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// What the key types without Ctrl, Super and Alt: Qt's text holds control characters under Ctrl, so printable keys
// are named from their Qt key then, upper-case only with Shift.
std::string charactersOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const QString text = event.text();
    const bool chorded = mods.testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
    if (!chorded || (!text.isEmpty() && !isControlText(text))) {
        if (!chorded && event.key() == Qt::Key_Backtab) {
            return "\t";
        }
        return text.toStdString();
    }
    const int key = event.key();
    if (key >= Qt::Key_Space && key < Qt::Key_Escape) {
        const char32_t unit = static_cast<char32_t>(key);
        const QString typed = QString::fromUcs4(&unit, 1);
        return (mods.testFlag(Qt::ShiftModifier) ? typed.toUpper() : typed.toLower()).toStdString();
    }
    return text.toStdString();
}

// The Qt key of a key symbol; 0 when Qt has none for it.
int qtKeyOfSymbol(std::uint32_t symbol)
{
    for (const PhysicalKey &key : physicalKeys) {
        if (key.qtKey > 0 && key.keysym == symbol) {
            return key.qtKey;
        }
    }
    // Shift-Tab and the third-level shift most layouts put on the right Alt
    constexpr std::uint32_t leftTab = 0xfe20;
    constexpr std::uint32_t levelThreeShift = 0xfe03;
    if (symbol == leftTab) {
        return Qt::Key_Backtab;
    }
    if (symbol == levelThreeShift) {
        return Qt::Key_AltGr;
    }
    const char32_t typed = xkb_keysym_to_utf32(symbol);
    if (typed < 0x20 || typed == 0x7f) {
        return 0;
    }
    return static_cast<int>(QChar::toUpper(typed));
}

bool isKeypadCode(std::uint16_t code)
{
    const PhysicalKey *key = byCode(code);
    return key != nullptr && key->keypad;
}

// The stored code of an event: by physical key unless the keyboard map (asked only when the physical key and Qt's
// key disagree) says that key cannot give Qt's key.
template<class KeymapOf>
std::optional<std::uint16_t> codeOf(const QKeyEvent &event, KeymapOf &&keymapOf)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    const std::optional<std::uint16_t> byQt = fromQtKey(event.key(), keypad);
    if (event.nativeScanCode() == 0) {
        return byQt;
    }
    const std::optional<std::uint16_t> physical = fromX11Keycode(event.nativeScanCode());
    if (!physical || !byQt || *byQt == *physical || (keypad && isKeypadCode(*physical))) {
        return physical ? physical : byQt;
    }
    const KeyLayout::Keymap *keymap = keymapOf();
    if (keymap == nullptr) {
        return physical;
    }
    const std::vector<std::uint32_t> symbols = keymap->symbols(event.nativeScanCode());
    const bool gives = std::any_of(symbols.begin(), symbols.end(), [&](std::uint32_t symbol) {
        return qtKeyOfSymbol(symbol) == event.key();
    });
    return gives ? physical : byQt;
}

std::optional<MacKey> keyOf(const QKeyEvent &event, std::optional<std::uint16_t> code)
{
    if (!code) {
        return std::nullopt;
    }
    std::uint64_t flags = eventFlags(event.modifiers());
    // Shift-Tab arrives as its own key
    if (event.key() == Qt::Key_Backtab) {
        flags |= EventFlags::shift;
    }
    return MacKey{*code, charactersOf(event), flags};
}

} // namespace

std::optional<std::uint16_t> fromX11Keycode(std::uint32_t keycode)
{
    if (keycode < 8) {
        return std::nullopt;
    }
    for (const PhysicalKey &key : physicalKeys) {
        if (key.evdev + 8u == keycode) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> toX11Keycode(std::uint16_t code)
{
    const PhysicalKey *key = byCode(code);
    return key ? std::optional<std::uint32_t>(key->evdev + 8u) : std::nullopt;
}

std::optional<std::uint32_t> usKeysym(std::uint16_t code)
{
    const PhysicalKey *key = byCode(code);
    return key ? std::optional<std::uint32_t>(key->keysym) : std::nullopt;
}

std::optional<std::uint16_t> fromQtKey(int qtKey, bool keypad)
{
    // the numeric pad's own keys first when the event came from it, else the main keys first
    for (const bool pass : {keypad, !keypad}) {
        for (const PhysicalKey &key : physicalKeys) {
            if (key.keypad == pass && qtKeyOf(key) == qtKey) {
                return key.code;
            }
        }
    }
    for (const auto &[shifted, code] : shiftedKeys) {
        if (shifted == qtKey) {
            return code;
        }
    }
    for (const auto &[other, code] : extraQtKeys) {
        if (other == qtKey) {
            return code;
        }
    }
    return std::nullopt;
}

std::uint64_t eventFlags(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        flags |= EventFlags::shift;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        flags |= EventFlags::control;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        flags |= EventFlags::option;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        flags |= EventFlags::command;
    }
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        flags |= EventFlags::numericPad;
    }
    return flags;
}

gantrix::Shortcut::Modifiers shortcutModifiers(Qt::KeyboardModifiers modifiers)
{
    return gantrix::Shortcut::Modifiers::fromEventFlags(eventFlags(modifiers));
}

Qt::KeyboardModifiers qtModifiers(gantrix::Shortcut::Modifiers modifiers)
{
    using M = gantrix::Shortcut::Modifiers;
    Qt::KeyboardModifiers result;
    result.setFlag(Qt::ShiftModifier, modifiers.contains(M::shift));
    result.setFlag(Qt::MetaModifier, modifiers.contains(M::control));
    result.setFlag(Qt::AltModifier, modifiers.contains(M::option));
    result.setFlag(Qt::ControlModifier, modifiers.contains(M::command));
    return result;
}

std::optional<MacKey> fromQKeyEvent(const QKeyEvent &event)
{
    std::shared_ptr<const KeyLayout::Keymap> keymap;
    return keyOf(event, codeOf(event, [&keymap] {
        keymap = KeyLayout::Keymap::live();
        return keymap.get();
    }));
}

std::optional<MacKey> fromQKeyEvent(const QKeyEvent &event, const KeyLayout::Keymap *keymap)
{
    return keyOf(event, codeOf(event, [keymap] {
        return keymap;
    }));
}

} // namespace platform::KeyAdapter
