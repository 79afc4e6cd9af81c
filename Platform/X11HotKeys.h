// X11HotKeys and KeyRepeatFilter: global hot keys as X11 key grabs, with key repeat filtered out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QObject>

#include "Platform/HotKeyGrabber.h"

struct xcb_connection_t;

namespace platform
{

/// Tells first presses from key repeat. X11 repeats a held key either as more presses (detectable repeat, which
/// Qt turns on) or as release-press pairs with one timestamp; only the first press counts.
class KeyRepeatFilter final
{
public:
    /// True for a first press of `keycode`; false while it is held or when it repeats a release of the same time.
    bool press(std::uint32_t keycode, std::uint32_t time);
    /// Notes the release of `keycode`.
    void release(std::uint32_t keycode, std::uint32_t time);
    /// Forgets every held key (the grabs changed).
    void reset();

private:
    std::vector<std::uint32_t> m_down;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> m_lastRelease;
};

/// Global hot keys as passive key grabs on the root windows of an X11 connection (Qt's own, so that its event
/// loop delivers the presses). Each combination is grabbed with and without Caps Lock and Num Lock; a
/// combination another client holds is refused.
class X11HotKeys final : public HotKeyGrabber, public QAbstractNativeEventFilter
{
public:
    /// Grabs on `connection`, whose events reach this process's event filters (Qt's connection).
    explicit X11HotKeys(xcb_connection_t *connection);
    ~X11HotKeys() override;

    /// The grabber on the GUI application's X11 connection; none when the application is not on X11.
    static std::unique_ptr<X11HotKeys> forApplication();

    std::set<std::uint32_t> replace(const std::vector<HotKeyBinding> &bindings) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    /// The modifier mask of shortcut modifiers: command as Control, control as Super (Mod4), option as Alt
    /// (Mod1), shift as Shift.
    static std::uint16_t modifierMask(gantrix::Shortcut::Modifiers modifiers);

private:
    struct Grab {
        std::uint32_t id = 0;
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    void ungrabAll();
    bool grab(const Grab &grab);
    void ungrab(const Grab &grab);

    xcb_connection_t *m_connection = nullptr;
    std::vector<Grab> m_grabs;
    KeyRepeatFilter m_repeats;
    QObject m_context; ///< presses are handed on from the event loop while this grabber lives
};

} // namespace platform
