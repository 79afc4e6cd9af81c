// Accessibility and MenuItem: reading and pressing other applications' menus, unavailable on Linux.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>

namespace platform
{

/// One item of another application's menu, with the handle that presses it.
struct MenuItem {
    std::string title;
    std::string key; ///< the key equivalent, empty when none
    bool shift = false; ///< the key equivalent needs Shift
    int depth = 0; ///< 0 for an item of the menu, 1 for an item of its submenu
    std::uint64_t handle = 0; ///< what `Accessibility::press` takes

    bool operator==(const MenuItem &) const = default;
};

/// Trust to read and press other applications' interface elements. Linux desktops grant no such trust to an
/// application, so the live answer is "not available": not trusted, nothing read, nothing pressed.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    /// True when this process may read and press other applications' elements.
    virtual bool isTrusted() const = 0;
    /// Asks the system to show its trust prompt (nothing where there is none).
    virtual void promptForTrust() = 0;
    /// The items of the menu at `menuIndex` of the application's menu bar and of their submenus, in menu order.
    virtual std::vector<MenuItem> menuItems(int pid, int menuIndex) = 0;
    /// Presses an item read before; false when it could not be pressed.
    virtual bool press(int pid, const MenuItem &item) = 0;
    /// The number of the application's windows; 0 when they cannot be read.
    virtual int windowCount(int pid) = 0;
};

/// The Linux answer: no trust, nothing read, nothing pressed.
class UnavailableAccessibility final : public Accessibility
{
public:
    bool isTrusted() const override { return false; }
    void promptForTrust() override { }
    std::vector<MenuItem> menuItems(int, int) override { return {}; }
    bool press(int, const MenuItem &) override { return false; }
    int windowCount(int) override { return 0; }
};

/// The process-wide live accessibility seam.
Accessibility &liveAccessibility();

/// Tells when the system's accessibility trust may have changed (the desktop never says so on Linux).
class AccessibilityNotices final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// The trust of some application may have changed.
    void changed();
};

/// The process-wide notice source; tests emit `changed` on it.
AccessibilityNotices &accessibilityNotices();

} // namespace platform
