// HotKeyGrabber and HotKeyBinding: system-wide key combinations registered for the process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GantrixKit/Shortcut.h"

namespace platform
{

/// One system-wide key combination to register: the caller's id for it, its name and its keys.
struct HotKeyBinding {
    std::uint32_t id = 0;
    std::string name;
    gantrix::Shortcut shortcut;

    bool operator==(const HotKeyBinding &) const = default;
};

/// Registers system-wide key combinations for the process and reports their presses. Main thread only.
class HotKeyGrabber
{
public:
    HotKeyGrabber() = default;
    HotKeyGrabber(const HotKeyGrabber &) = delete;
    HotKeyGrabber &operator=(const HotKeyGrabber &) = delete;
    virtual ~HotKeyGrabber() = default;

    /// Drops every registration, then registers `bindings`; returns the ids the system refused. An empty list
    /// leaves nothing registered.
    virtual std::set<std::uint32_t> replace(const std::vector<HotKeyBinding> &bindings) = 0;

    /// Called on the main thread, from the event loop, with the id of a pressed binding; key repeat and releases
    /// never call it.
    std::function<void(std::uint32_t id)> pressed;
    /// Called when ids of the latest `replace` are refused after it returned (the desktop may ask the user first).
    std::function<void(const std::set<std::uint32_t> &ids)> refusedLater;

    /// The grabber of this session: X11 key grabs on an X11 display, the desktop portal's global shortcuts under
    /// Wayland when the portal offers them, else one that refuses every binding. Needs the GUI application.
    static std::unique_ptr<HotKeyGrabber> live();

protected:
    /// Calls `pressed` with `id`; an exception it throws is logged and goes no further (this runs in a slot).
    void deliver(std::uint32_t id) const;
};

/// A grabber that registers nothing and refuses every binding (no way to grab keys in this session).
class RefusingGrabber final : public HotKeyGrabber
{
public:
    /// Every id of `bindings`.
    std::set<std::uint32_t> replace(const std::vector<HotKeyBinding> &bindings) override;
};

} // namespace platform
