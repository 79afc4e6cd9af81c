// HotKeys, the process's system-wide shortcuts, plus the desktop's shortcuts and layout key names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "GantrixKit/Shortcut.h"

namespace platform
{
class HotKeyGrabber;
}

namespace gantrix
{

/// System-wide keyboard shortcuts of the process: a table of named bindings and one handler called with the name of
/// the binding pressed anywhere on the desktop. Holds suspend every binding (the shortcut field holds "recording"
/// while it records). Main thread only.
class HotKeys final
{
public:
    using Handler = std::function<void(const std::string &name)>;
    using RefusedHandler = std::function<void(const std::set<std::string> &names)>;

    /// The process's service on the session's grabber, made on first use (needs the GUI application).
    static HotKeys &shared();
    /// Makes the shared service register through `grabber` instead of the session's (tests: a fake grabber); only
    /// before the first use of `shared`. False, and `grabber` unused, once the shared service exists.
    static bool useForShared(std::unique_ptr<platform::HotKeyGrabber> grabber);

    /// A service registering through `grabber` (tests pass a fake).
    explicit HotKeys(std::unique_ptr<platform::HotKeyGrabber> grabber);
    ~HotKeys();
    HotKeys(const HotKeys &) = delete;
    HotKeys &operator=(const HotKeys &) = delete;

    /// Replaces the bindings and the handler, then registers afresh; returns the names the system refused.
    std::set<std::string> bind(std::map<std::string, Shortcut> bindings, Handler handler);
    /// Drops every registration and, unless held, registers the bindings under fresh ids 1, 2, ... in name order;
    /// returns the names refused (a refused name still uses up its id). Held: registers nothing, returns none.
    std::set<std::string> reinstall();
    /// Adds (`on`) or removes the hold `name`; the first hold drops every registration and the release of the last
    /// one registers the bindings again. Other changes register nothing.
    void hold(const std::string &name, bool on);
    /// True while any hold is present.
    bool isHeld() const { return !m_holds.empty(); }
    /// How many bindings are registered now.
    std::size_t registeredCount() const { return m_refs.size(); }
    /// Told which names were refused, whenever a registration pass (or the desktop, later) refuses some.
    const RefusedHandler &onRefused() const { return m_onRefused; }
    /// Sets the refusal listener.
    void setOnRefused(RefusedHandler onRefused) { m_onRefused = std::move(onRefused); }
    /// Calls the handler with the name registered under `id`; an id of an earlier pass, or no handler, does nothing.
    void fire(std::uint32_t id);

    /// The bindings asked for.
    const std::map<std::string, Shortcut> &bindings() const { return m_bindings; }
    /// The name registered under `id` by the latest pass.
    std::optional<std::string> name(std::uint32_t id) const;

    /// Whether hot keys may be used: true when `checked` is false; false when `checked` and `disabled` are both
    /// true; otherwise true unless the arguments hold "--no-hotkeys". Nothing calls it; registration ignores it.
    static bool allowed(const std::vector<std::string> &arguments, bool checked, bool disabled);

    /// The four-character code "GNTX" as a number, the first letter in the most significant byte.
    static constexpr std::uint32_t signature =
        (std::uint32_t{'G'} << 24) | (std::uint32_t{'N'} << 16) | (std::uint32_t{'T'} << 8) | std::uint32_t{'X'};

private:
    void refusedLater(const std::set<std::uint32_t> &ids);

    std::unique_ptr<platform::HotKeyGrabber> m_grabber;
    std::map<std::uint32_t, Shortcut> m_refs; ///< the registrations held, by id
    std::map<std::uint32_t, std::string> m_names; ///< the binding name of each registered id
    std::map<std::string, Shortcut> m_bindings;
    Handler m_handler;
    std::set<std::string> m_holds;
    bool m_installed = false;
    RefusedHandler m_onRefused;
};

/// The shortcuts the desktop itself has taken.
namespace SystemShortcuts
{
/// The desktop's enabled shortcuts: GNOME's keybinding settings and KDE's global shortcuts, where present.
std::unordered_set<Shortcut> all();
} // namespace SystemShortcuts

/// Names keys by what they type in the user's current keyboard layout.
namespace KeyboardLayout
{
/// The text the key of a stored key code types in the current layout without modifiers, trimmed; none for a dead
/// key, a key typing only white space or control characters, or where the layout cannot be read.
std::optional<std::string> keyName(std::uint16_t keyCode);
/// The shortcut's display text with the key named by `keyName`, as the shortcut field shows it.
std::string text(const Shortcut &shortcut);
} // namespace KeyboardLayout

} // namespace gantrix
