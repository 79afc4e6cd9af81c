// Tests of KeyAdapter: key events by physical key, when the scan code counts, and both modifier forms.
#include "Platform/KeyAdapter.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "Platform/KeyLayout.h"
#include "Platform/tests/MacKeyPrinter.h"
#include "testsupport/QtApplication.h"

using platform::MacKey;
namespace KeyAdapter = platform::KeyAdapter;
namespace KeyLayout = platform::KeyLayout;
namespace Flags = platform::EventFlags;

namespace
{

// X11 keycodes (evdev + 8) of the keys the cases press
constexpr quint32 keyA = 38, key1 = 10, keyK = 45, keyReturn = 36, keyTab = 23, keyEscape = 9, keyLeft = 113,
                  keyUp = 111, keyLeftCtrl = 37, keyRightCtrl = 105, keySuper = 133, keyKeypad1 = 87,
                  keyKeypadEnter = 104, keyPrint = 107, keyDelete = 119, keyBackspace = 22, keyF1 = 67;

// One key press as Qt delivers it (X11 keycode, Qt key, modifiers, text) and the stored key the
// adapter must return, or nullopt when it must return none; `name` labels the row in a failure.
struct Case {
    const char *name;
    // Zero stands for "no physical key known"; the rows with zero show that the Qt key then
    // decides the stored code.
    quint32 scanCode;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<MacKey> expected;
};

} // namespace

// Without a keymap the physical key picks the stored code whatever character the layout made:
// keycode 10 gives code 18 for "!", "&" and "1" alike. Ctrl becomes command, Meta (super) control,
// Alt option, and the keypad modifier numericPad. The text mostly passes through, with these
// exceptions: ctrl-a's "\x01" comes back as "a", or "A" with shift; backtab gets "\t"; and Escape
// without a scan code keeps its empty text.
TEST(KeyAdapter, KeyEventsByPhysicalKey)
{
    // key events need the application's input devices, which must outlive the events
    testsupport::ensureApplication();
    // A value-initialised modifier set holds no modifier; it only shortens the rows.
    const Qt::KeyboardModifiers none;
    // In the modifier-alone rows Qt still reports ControlModifier, yet the flags expected are 0,
    // so the adapter must clear the flag of the key being pressed itself. Keycodes 37 and 105 both
    // arrive as Key_Control and differ only by stored code (55 against 54).
    const Case cases[] = {
        {"plain letter", keyA, Qt::Key_A, none, QStringLiteral("a"), MacKey{0, "a", 0}},
        {"shift-1 is still the key 1",
            key1,
            Qt::Key_Exclam,
            Qt::ShiftModifier,
            QStringLiteral("!"),
            MacKey{18, "!", Flags::shift}},
        {"AZERTY digit row", key1, Qt::Key_Ampersand, none, QStringLiteral("&"), MacKey{18, "&", 0}},
        {"AZERTY shift-1", key1, Qt::Key_1, Qt::ShiftModifier, QStringLiteral("1"), MacKey{18, "1", Flags::shift}},
        {"ctrl letter is command, characters without the control character",
            keyA,
            Qt::Key_A,
            Qt::ControlModifier,
            QStringLiteral("\x01"),
            MacKey{0, "a", Flags::command}},
        {"ctrl-shift letter keeps the shift",
            keyA,
            Qt::Key_A,
            Qt::ControlModifier | Qt::ShiftModifier,
            QStringLiteral("\x01"),
            MacKey{0, "A", Flags::command | Flags::shift}},
        {"super is control, alt is option",
            keyK,
            Qt::Key_K,
            Qt::MetaModifier | Qt::AltModifier,
            QStringLiteral("k"),
            MacKey{40, "k", Flags::control | Flags::option}},
        {"ctrl digit", key1, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), MacKey{18, "1", Flags::command}},
        {"return", keyReturn, Qt::Key_Return, none, QStringLiteral("\r"), MacKey{36, "\r", 0}},
        {"keypad enter",
            keyKeypadEnter,
            Qt::Key_Enter,
            Qt::KeypadModifier,
            QStringLiteral("\r"),
            MacKey{76, "\r", Flags::numericPad}},
        {"keypad digit",
            keyKeypad1,
            Qt::Key_1,
            Qt::KeypadModifier,
            QStringLiteral("1"),
            MacKey{83, "1", Flags::numericPad}},
        {"escape", keyEscape, Qt::Key_Escape, none, QStringLiteral("\x1b"), MacKey{53, "\x1b", 0}},
        {"backspace is delete", keyBackspace, Qt::Key_Backspace, none, QStringLiteral("\b"), MacKey{51, "\b", 0}},
        {"delete is forward delete", keyDelete, Qt::Key_Delete, none, QString(), MacKey{117, "", 0}},
        {"left arrow", keyLeft, Qt::Key_Left, none, QString(), MacKey{123, "", 0}},
        {"up arrow", keyUp, Qt::Key_Up, none, QString(), MacKey{126, "", 0}},
        {"F1", keyF1, Qt::Key_F1, none, QString(), MacKey{122, "", 0}},
        {"shift-tab arrives as backtab",
            keyTab,
            Qt::Key_Backtab,
            Qt::ShiftModifier,
            QString(),
            MacKey{48, "\t", Flags::shift}},
        // a modifier key's own press: Qt drops its flag, the code alone tells the key
        {"left ctrl alone is the command key",
            keyLeftCtrl,
            Qt::Key_Control,
            Qt::ControlModifier,
            QString(),
            MacKey{55, "", 0}},
        {"right ctrl alone", keyRightCtrl, Qt::Key_Control, Qt::ControlModifier, QString(), MacKey{54, "", 0}},
        {"super alone is the control key", keySuper, Qt::Key_Super_L, Qt::NoModifier, QString(), MacKey{59, "", 0}},
        {"a key without a stored code", keyPrint, Qt::Key_Print, none, QString(), std::nullopt},
        // no physical key known (offscreen and synthetic events): the Qt key decides
        {"no scan code: letter", 0, Qt::Key_K, Qt::ControlModifier, QString(), MacKey{40, "k", Flags::command}},
        {"no scan code: shifted digit",
            0,
            Qt::Key_Exclam,
            Qt::ShiftModifier,
            QStringLiteral("!"),
            MacKey{18, "!", Flags::shift}},
        {"no scan code: keypad digit",
            0,
            Qt::Key_1,
            Qt::KeypadModifier,
            QStringLiteral("1"),
            MacKey{83, "1", Flags::numericPad}},
        {"no scan code: digit", 0, Qt::Key_1, none, QStringLiteral("1"), MacKey{18, "1", 0}},
        {"no scan code: enter without keypad", 0, Qt::Key_Enter, none, QStringLiteral("\r"), MacKey{76, "\r", 0}},
        {"no scan code: minus", 0, Qt::Key_Minus, none, QStringLiteral("-"), MacKey{27, "-", 0}},
        {"no scan code: keypad minus",
            0,
            Qt::Key_Minus,
            Qt::KeypadModifier,
            QStringLiteral("-"),
            MacKey{78, "-", Flags::numericPad}},
        {"no scan code: escape", 0, Qt::Key_Escape, none, QString(), MacKey{53, "", 0}},
        {"no scan code: unknown key", 0, Qt::Key_Print, none, QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor's fourth argument is the native scan code, the value the adapter reads
        // as the physical key; native virtual key and native modifiers are left at 0.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0, c.text);
        // Called without a keymap, unlike the next test, so these rows check the physical-key path
        // on its own.
        EXPECT_EQ(KeyAdapter::fromQKeyEvent(event), c.expected);
    }
}

// With a keymap the scan code is believed only when the keymap turns that keycode into the Qt key
// the event carries; otherwise the Qt key picks the code. For example, code 9 with Key_F under
// "us" gives 3 (from F), while the same event with no keymap gives 53 from the physical key,
// keeping the text "f".
TEST(KeyAdapter, ScanCodeCountsOnlyWhenTheKeymapGivesQtsKey)
{
    testsupport::ensureApplication();
    // The names are xkb layout names, and a comma-separated list gives several layouts, so "us,ru"
    // has a second layout for the Cyrillic row.
    const std::optional<KeyLayout::Keymap> us = KeyLayout::Keymap::fromNames("us");
    const std::optional<KeyLayout::Keymap> french = KeyLayout::Keymap::fromNames("fr");
    const std::optional<KeyLayout::Keymap> russian = KeyLayout::Keymap::fromNames("us,ru");
    // Every row takes `&*us` and the like, so the test must stop here when any keymap failed to
    // load.
    ASSERT_TRUE(us && french && russian) << "the system's keyboard data (xkb-data) is missing";
    const Qt::KeyboardModifiers none;
    struct KeymapCase {
        const char *name;
        // nullptr stands for no keymap, as in offscreen sessions.
        const KeyLayout::Keymap *keymap;
        quint32 scanCode;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<MacKey> expected;
    };
    // A row whose keycode matches the keymap's key keeps the physical code (French keycode 24
    // giving code 12). A row where it does not match takes Qt's key (the "tool types" rows), and a
    // dead key, having no stored code of its own, falls back to the physical key.
    const KeymapCase cases[] = {
        // real keyboards: the physical key
        {"US digit", &*us, key1, Qt::Key_1, none, QStringLiteral("1"), MacKey{18, "1", 0}},
        {"US shift-1",
            &*us,
            key1,
            Qt::Key_Exclam,
            Qt::ShiftModifier,
            QStringLiteral("!"),
            MacKey{18, "!", Flags::shift}},
        {"AZERTY digit row", &*french, key1, Qt::Key_Ampersand, none, QStringLiteral("&"), MacKey{18, "&", 0}},
        {"AZERTY letter A where US has Q", &*french, 24, Qt::Key_A, none, QStringLiteral("a"), MacKey{12, "a", 0}},
        {"second layout's letter", &*russian, keyA, 0x424, none, QStringLiteral("\u0444"), MacKey{0, "\u0444", 0}},
        {"shift-tab", &*us, keyTab, Qt::Key_Backtab, Qt::ShiftModifier, QString(), MacKey{48, "\t", Flags::shift}},
        {"keypad key without num lock",
            &*us,
            keyKeypad1,
            Qt::Key_End,
            Qt::KeypadModifier,
            QString(),
            MacKey{83, "", Flags::numericPad}},
        // a tool with a keymap of its own sends code 9 (Escape here) for every key: Qt's key wins
        {"tool types f", &*us, keyEscape, Qt::Key_F, none, QStringLiteral("f"), MacKey{3, "f", 0}},
        {"tool types 1", &*us, keyEscape, Qt::Key_1, none, QStringLiteral("1"), MacKey{18, "1", 0}},
        {"tool types 1 on AZERTY", &*french, keyEscape, Qt::Key_1, none, QStringLiteral("1"), MacKey{18, "1", 0}},
        {"tool types Return", &*us, keyEscape, Qt::Key_Return, none, QStringLiteral("\r"), MacKey{36, "\r", 0}},
        {"tool types Escape", &*us, keyA, Qt::Key_Escape, none, QStringLiteral("\x1b"), MacKey{53, "\x1b", 0}},
        // Qt's key has no stored code (a dead key): the physical key still tells
        {"dead key", &*french, 34, Qt::Key_Dead_Circumflex, none, QString(), MacKey{33, "", 0}},
        // no keymap (offscreen): the physical key, as before
        {"no keymap", nullptr, keyEscape, Qt::Key_F, none, QStringLiteral("f"), MacKey{53, "f", 0}},
    };
    for (const KeymapCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0, c.text);
        // Unlike the first test, the keymap is passed on each call.
        EXPECT_EQ(KeyAdapter::fromQKeyEvent(event, c.keymap), c.expected);
    }
}

// Round trip over the 128 stored codes: each code that has an X11 keycode must map back to itself
// and must have a US key symbol; codes without one are skipped, and the counts below stop an empty
// table from passing.
TEST(KeyAdapter, EveryStoredCodeHasOnePhysicalKey)
{
    int known = 0;
    // A 16-bit counter, so reaching 128 ends the loop without wrapping.
    for (std::uint16_t code = 0; code < 128; ++code) {
        SCOPED_TRACE(code);
        const std::optional<std::uint32_t> keycode = KeyAdapter::toX11Keycode(code);
        // A code with no physical key is a gap, not a failure.
        if (!keycode) {
            continue;
        }
        ++known;
        // a key table with a doubled entry would turn the key into another code
        EXPECT_EQ(KeyAdapter::fromX11Keycode(*keycode), code);
        // Every code that has a physical key must also have a US key symbol.
        EXPECT_TRUE(KeyAdapter::usKeysym(code).has_value());
    }
    // fn (63) and the codes no keyboard sends are the only gaps
    EXPECT_FALSE(KeyAdapter::toX11Keycode(63));
    // Guards against a shrunken table, where the loop above would check almost nothing and still
    // pass.
    EXPECT_GT(known, 100);
    // 0 and 7 lie below 8, the evdev offset named at the top, so neither can be a real keycode.
    EXPECT_FALSE(KeyAdapter::fromX11Keycode(0));
    EXPECT_FALSE(KeyAdapter::fromX11Keycode(7));
}

// Each row is checked three ways: Qt modifiers to event flags, Qt modifiers to shortcut modifiers,
// and shortcut modifiers back to Qt. The way back cannot restore the keypad, which is why its
// expectation masks KeypadModifier out.
TEST(KeyAdapter, ModifiersInBothFlagForms)
{
    using M = gantrix::Shortcut::Modifiers;
    struct ModifierCase {
        Qt::KeyboardModifiers qt;
        std::uint64_t flags;
        M modifiers;
    };
    // Ctrl maps to command and Meta to control, the same crossing as in the key-event cases.
    const ModifierCase cases[] = {
        {Qt::NoModifier, 0, M{}},
        {Qt::ShiftModifier, Flags::shift, M::shift},
        {Qt::ControlModifier, Flags::command, M::command},
        {Qt::MetaModifier, Flags::control, M::control},
        {Qt::AltModifier, Flags::option, M::option},
        {Qt::ControlModifier | Qt::AltModifier, Flags::command | Flags::option, M::command | M::option},
        {Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier,
            Flags::shift | Flags::control | Flags::option | Flags::command,
            M::shift | M::control | M::option | M::command},
        // the numeric pad is a flag of the event, never a modifier of a shortcut
        {Qt::KeypadModifier | Qt::ShiftModifier, Flags::numericPad | Flags::shift, M::shift},
    };
    for (const ModifierCase &c : cases) {
        // The flags value labels the row; no two rows share flags.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(KeyAdapter::eventFlags(c.qt), c.flags);
        EXPECT_EQ(KeyAdapter::shortcutModifiers(c.qt), c.modifiers);
        // The keypad bit is taken off the expectation, since a shortcut holds no keypad modifier
        // to turn back.
        EXPECT_EQ(KeyAdapter::qtModifiers(c.modifiers), c.qt & ~Qt::KeypadModifier);
    }
}
