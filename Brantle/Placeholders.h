#pragma once

// Minimal placeholders for the picker panel, the status item, the glass windows with the settings, onboarding,
// notice and Accessibility contents, and the global hot keys. The application shell needs them to start and to be
// usable; each is replaced by the real piece when that exists, under the same calls.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "Brantle/PickerRequest.h"
#include "GantrixKit/Shortcut.h"

class QMenu;
class QSystemTrayIcon;

namespace brantle
{

class BrantleModel;

/// Placeholder of the glass window: a plain top-level window of a fixed size, created on its first showing with
/// content built once, kept when closed, calling its close action whenever it closes.
class PlaceholderGlassWindow final
{
public:
    /// No platform window exists until the first `show`.
    PlaceholderGlassWindow(bool resizable, bool closesOnEscape);
    ~PlaceholderGlassWindow();
    PlaceholderGlassWindow(const PlaceholderGlassWindow &) = delete;
    PlaceholderGlassWindow &operator=(const PlaceholderGlassWindow &) = delete;

    /// Shows the window with this title and close action; the first call creates it `width` x `height` with the
    /// content `build` makes. Brings it to the front.
    void show(const std::string &title,
        std::function<void()> closeAction,
        const std::function<QWidget *()> &build,
        int width,
        int height);
    /// Closes the window when it is on screen; its close action then runs.
    void close();
    /// True while it is on screen.
    bool isVisible() const;
    /// The platform window, none before the first showing.
    QWidget *window() const { return m_window; }

private:
    friend class PlaceholderFrame;
    void closed();

    bool m_resizable;
    bool m_closesOnEscape;
    QPointer<QWidget> m_window;
    std::function<void()> m_closeAction;
};

/// Placeholder of the picker panel: a menu at the pointer listing the choices; a pick goes back to the model.
class PlaceholderPickerPanel final
{
public:
    PlaceholderPickerPanel();
    ~PlaceholderPickerPanel();
    PlaceholderPickerPanel(const PlaceholderPickerPanel &) = delete;
    PlaceholderPickerPanel &operator=(const PlaceholderPickerPanel &) = delete;

    /// The model picks are handed to (weak).
    QPointer<BrantleModel> model;
    /// Shows the request's choices at `at`.
    void show(const PickerRequest &request, QPoint at);
    /// The request shown last (tests).
    const std::optional<PickerRequest> &lastRequest() const { return m_last; }

private:
    std::optional<PickerRequest> m_last;
    QMenu *m_menu = nullptr;
};

/// Placeholder of the status-item controller: a tray icon with pause, settings and quit.
class PlaceholderStatusController final
{
public:
    /// The tray item for the model; `openSettings` opens the settings window.
    PlaceholderStatusController(BrantleModel &model, std::function<void()> openSettings);
    ~PlaceholderStatusController();
    PlaceholderStatusController(const PlaceholderStatusController &) = delete;
    PlaceholderStatusController &operator=(const PlaceholderStatusController &) = delete;

    /// Shows or hides the tray item.
    void setVisible(bool visible);
    /// True while the tray item is meant to be shown.
    bool isVisible() const { return m_visible; }
    /// Opens the item's menu at the pointer (in place of the status panel).
    void showPanel();
    /// How often the panel was opened (tests).
    int panelShown() const { return m_panelShown; }

private:
    QPointer<BrantleModel> m_model;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    bool m_visible = false;
    int m_panelShown = 0;
};

/// Placeholder of the settings window controller and its navigation: the tab, and a window with the
/// default-browser buttons.
class PlaceholderSettingsWindow final
{
public:
    /// The settings tabs with their stored numbers.
    enum class Tab {
        general = 0,
        browsers = 1,
        rules = 2,
        other = 3,
        extras = 4,
        about = 6,
    };

    explicit PlaceholderSettingsWindow(BrantleModel &model);

    /// The tab shown; starts on general.
    Tab tab = Tab::general;
    /// Shows the window, "Settings…", 760 x 560.
    void show();
    /// The window.
    PlaceholderGlassWindow &window() { return m_window; }

private:
    QPointer<BrantleModel> m_model;
    PlaceholderGlassWindow m_window{false, false};
};

/// Placeholder of the onboarding view: make default, then finish.
QWidget *placeholderOnboardingView(BrantleModel &model, std::function<void(bool openAtLogin, bool toBrowsers)> finish);
/// Placeholder of the lost-default notice: ask again or close.
QWidget *placeholderLostDefaultView(BrantleModel &model, std::function<void()> close);
/// Placeholder of the Accessibility request: why it is needed, and done.
QWidget *placeholderAccessView(BrantleModel &model, std::function<void()> close);

/// Placeholder of the global hot keys: keeps the bindings but registers none, so every name is refused.
class PlaceholderHotKeys final
{
public:
    /// The one service of the process.
    static PlaceholderHotKeys &shared();
    /// Replaces the bindings; returns the names that could not be registered (all of them here).
    std::set<std::string> bind(const std::map<std::string, gantrix::Shortcut> &bindings,
        std::function<void(const std::string &name)> handler);
    /// The bindings last asked for.
    const std::map<std::string, gantrix::Shortcut> &bindings() const { return m_bindings; }
    /// Runs the handler as if the hot key of `name` was pressed (tests).
    void press(const std::string &name) const;

private:
    std::map<std::string, gantrix::Shortcut> m_bindings;
    std::function<void(const std::string &)> m_handler;
};

} // namespace brantle
