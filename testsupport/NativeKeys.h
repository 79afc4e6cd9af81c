// Keys as the window system delivers them: with a scan code and a time, through the window's shortcuts first.
#pragma once

#include <cstdint>

#include <QtCore/qnamespace.h>

class QWidget;

namespace testsupport
{

/// One key of a keyboard: Return by default, with the X11 key code the server gives it.
struct NativeKey {
    Qt::Key key = Qt::Key_Return;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::uint32_t scan = 36;
};

/// How a held key repeats: each repeat a release and a press of one time, flagged as repeats, or neither flagged (as
/// X11 repeats reach a window that Qt's look-ahead missed).
enum class Repeats {
    flagged,
    pairs,
};

/// Sends a press (`down`) or a release of `key`, flagged a repeat when `repeat`, to the window that has the keys
/// now (once every pending event is handled), as the window system does: a press goes through the window's shortcut
/// override and shortcuts, then to the focused widget. Each event is a little later than the one before.
void sendNativeKey(const NativeKey &key, bool down, bool repeat = false);

/// A press and the release of `key`, as `sendNativeKey` sends them.
void tapNativeKey(const NativeKey &key);

/// Shows `window` active, with the keys on `focus` (none: on the window itself, where no control has them).
void showWithKeys(QWidget &window, QWidget *focus);

/// Sends `repeats` repeats of the kind `how` of a key held down, each to the window with the keys at that moment.
void repeatKey(const NativeKey &key, int repeats, Repeats how);

/// Holds `key`: a press, `repeats` repeats of the kind `how`, and the release, each sent to the window with the
/// keys at that moment.
void holdKey(const NativeKey &key, int repeats, Repeats how);

} // namespace testsupport
