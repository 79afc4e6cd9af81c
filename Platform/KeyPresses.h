// KeyPresses: tells a fresh key press from a held key's repeats, whatever the repeat flag says.
#pragma once

#include <optional>

class QKeyEvent;
class QObject;

/// One application event filter that follows every key of the keyboard: a key press counts as a press only when its
/// key went down in the window it reaches while that window showed. Its repeats (flagged, or the release and press of
/// one time X11 sends when Qt's look-ahead misses them), a key held since before the window showed and a key pressed in
/// another window do not.
namespace platform::KeyPresses
{

/// What a key press is, as judged where it is delivered.
struct Verdict {
    bool fresh = true; ///< the key went down in this window while it showed
    bool foreign = false; ///< held, and its press was not made in this window
};

/// The window a receiver of key events counts in: itself for a window, none for an object that is part of no window
/// whose presses are judged.
using WindowOf = QObject *(*)(QObject *receiver);

/// Installs the filter on the application, once; nothing before a QGuiApplication exists. `windowOf` tells a
/// receiver's window; none: a QWindow is its own, any other receiver is in the window with the keys. A later install
/// with a `windowOf` makes it the one used.
void install(WindowOf windowOf = nullptr);

/// The verdict on `event` (a key press or its shortcut override) as it reaches `receiver`, judged once per delivery:
/// `first` is false while it climbs from the receiver that judged it to that one's parents. None for an event not
/// judged (before install, or as it reaches a QWindow that passes it on).
struct Step {
    Verdict verdict;
    bool first = true;
};
std::optional<Step> see(QObject *receiver, QKeyEvent &event);

/// True when `event` is a fresh press of its key in its window, false for a repeat or a key held from elsewhere. An
/// event not being delivered now counts by its repeat flag.
bool isPress(const QKeyEvent &event);

} // namespace platform::KeyPresses
