// Announce: asks assistive technology to speak a sentence.
#pragma once

#include <functional>
#include <string>

class QObject;

namespace gantrix
{

/// Asks assistive technology to speak a sentence. Qt has no announcement request of its own, so the text goes out
/// through the accessibility bridge as a notification of the active window (or the first window on screen) that
/// shows for a few seconds, named by the sentence.
struct Announce {
    /// Sees every announced text before it is posted; it does not replace the posting.
    using Observer = std::function<void(const std::string &)>;
    /// Posts a text for an element (the main window or the application object) at a priority.
    using Poster = std::function<void(QObject *element, const std::string &text, int priority)>;

    /// High priority, as every announcement of the kit asks for.
    static constexpr int priority = 90;

    /// Empty at start.
    static Observer observer;

    /// Calls the observer when set, then posts the text for `element()`.
    static void post(const std::string &text);
    /// The same for a given window, which need not be active yet (a window speaking as it opens).
    static void postIn(QObject *window, const std::string &text);

    /// The active window when there is one, else the application object.
    static QObject *element();

    /// The posting in use: the accessibility bridge unless a test replaced it.
    static Poster &poster();
    /// The posting through the accessibility bridge.
    static void postThroughBridge(QObject *element, const std::string &text, int priority);
};

} // namespace gantrix
