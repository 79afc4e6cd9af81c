// The application delegate: owns the program's long-lived objects and wires the model to the interface.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/model/PickerRequest.h"
#include "Brantle/picker/PickerPanel.h"
#include "Brantle/settings/SettingsWindowController.h"
#include "Brantle/tray/StatusController.h"
#include "GantrixKit/Shortcut.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "Platform/Launcher.h"

class QMenuBar;
class QTimer;

namespace gantrix
{
class AppContext;
}

namespace platform
{
class HandlerWatch;
}

namespace brantle
{

class BrantleModel;

/// The application delegate: owns every long-lived object of the program for the whole run, wires the model to
/// the interface at launch (releasing the links held until then to the model's road) and answers the application's
/// life-cycle events. Lives on the main thread.
class AppDelegate final : public QObject, public ModelViews
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    /// The settings tabs.
    using SettingsTab = SettingsWindowController::Tab;

    /// How the delegate runs, apart from the desktop it reaches.
    struct Options {
        /// Builds the central model on the delegate's desktop services; unset: the model with no debug options.
        std::function<std::unique_ptr<BrantleModel>(const gantrix::AppContext &, const DesktopServices &)> makeModel;
        /// Watch the desktop's default handlers (off in tests that drive refreshes themselves).
        bool watchDesktop = true;
        /// Started in the background: by the session at login (the autostart entry's `--login`, or
        /// DESKTOP_AUTOSTART_ID), or by a program for an action, a share or links it hands over: a start without
        /// links shows nothing.
        bool startedInBackground = false;
        /// The token of the click that started this process, for the first window it shows (settings, first run).
        platform::Activation startActivation;

        /// The options of a normal start: `startedInBackground` when this process's arguments or environment say
        /// the session started it at login, and the start's token, taken out of it (XDG_ACTIVATION_TOKEN): it is
        /// this process's alone, used once the window is on screen.
        static Options live();
    };

    /// Builds the context from the main bundle, the picker and the three windows on `desktop`, which must outlive
    /// the delegate; becomes `shared()`.
    AppDelegate(std::vector<std::string> arguments,
        const DesktopServices &desktop,
        Options options = Options::live(),
        QObject *parent = nullptr);
    ~AppDelegate() override;

    /// The delegate of the process while it lives; none before its construction and after its end.
    static AppDelegate *shared();

    /// Who the application is and where it keeps state.
    const gantrix::AppContext &context() const { return *m_context; }
    /// The central model, built on first use.
    BrantleModel &model();
    /// True once the model exists.
    bool hasModel() const { return static_cast<bool>(m_model); }
    /// True once launch has finished.
    bool launched() const { return m_launched; }
    /// True once every launch step has run (the picker can be shown from here on).
    bool launchEnded() const { return m_launchEnded; }
    /// Runs `then` with true once every launch step has run (at once when they have), or with false when the
    /// program ends first; each waiting one once, in the order given.
    void afterLaunch(std::function<void(bool launched)> then);
    /// The desktop services, as given.
    const DesktopServices &desktop() const { return m_desktop; }

    // ---- Life cycle ----

    /// Before launch: nothing to register here (the bus service is claimed by the entry).
    void willFinishLaunching();
    /// The launch steps in their fixed order, ending with the replay of held links and the onboarding.
    void didFinishLaunching();
    /// The application became active: re-reads the default handlers, the applications and the access grant.
    void didBecomeActive();
    /// The user started the application again while it runs: opens the settings (also over an open first-run
    /// window), with the start's `activation`; always false.
    bool shouldHandleReopen(bool hasVisibleWindows, const platform::Activation &activation = {});
    /// Closing the last window never quits.
    bool shouldTerminateAfterLastWindowClosed() const { return false; }
    /// Termination, once: every link held (the picker's, then those waiting for their turn, held for the launch or
    /// not) goes where routing paused sends it, each with its history line; then a settings save still waiting is
    /// written. `windowsGone`: the display went away, so no window is touched on the way.
    void willTerminate(bool windowsGone = false);

    /// How many accepted links wait for their turn on the road (held until launch, or queued).
    std::size_t handOffsWaiting() const;

    // ---- Windows and the model's callbacks ----

    /// Shows the settings window, on `tab` when given, else on the tab it showed last, brought forward with the
    /// `activation` of the click that asked for it.
    void showSettings(std::optional<SettingsTab> tab = std::nullopt, const platform::Activation &activation = {});
    /// Shows the picker at the pointer.
    void showPickerAtMouse(const PickerRequest &request);
    /// Shows the notice that another application took web links.
    void showLostDefault();
    /// Shows the window that asks for the Accessibility permission.
    void showAccess();

    // ---- What the model asks of the interface ----

    /// The picker at the pointer.
    void showPicker(const PickerRequest &request) override { showPickerAtMouse(request); }
    /// The lost-default notice.
    void lostDefault() override { showLostDefault(); }
    /// The Accessibility request.
    void needsAccess() override { showAccess(); }
    /// The settings window on its last tab.
    void openSettings() override { showSettings(); }

    /// Registers the clipboard hot key, or removes it when none.
    void setClipboardShortcut(const std::optional<gantrix::Shortcut> &shortcut);
    /// The onboarding window's content.
    QWidget *showOnboarding();
    /// Ends onboarding once: marks it done and applies the login choice; opens the settings on the browsers tab when
    /// `toBrowsers`, else, unless this program is the default browser, the tray panel (Settings where no tray
    /// shows); then closes the window, so the keys pass to the window that came.
    void finishOnboarding(bool openAtLogin, bool toBrowsers);

    /// The open-at-login choice last made in onboarding; off until the switch has been shown.
    bool loginChoice = false;

    /// The picker panel, built on first use: a start whose link a rule decides never builds it.
    PickerPanel &picker();
    /// The status controller, once launch has finished (none while a quit signal waits for the loop).
    StatusController *status() const { return m_status.get(); }
    /// The settings window controller, once first shown.
    SettingsWindowController *settings() const { return m_settings.get(); }
    /// The standard menus, once launch has finished (none while a quit signal waits for the loop).
    QMenuBar *menu() const { return m_menu.get(); }
    /// The first-run window.
    gantrix::GlassWindow &onboarding() { return m_onboarding; }
    /// The Accessibility window.
    gantrix::GlassWindow &access() { return m_access; }
    /// The lost-default notice.
    gantrix::GlassWindow &notice() { return m_notice; }

protected:
    /// Notes the application's quit request: windows it closes are not closed by the user; the picker's link goes on
    /// first.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The menu, the tray, the subscriptions and the desktop watches, once; none once the program has ended.
    void buildShell();
    /// True when a quit signal waits for the loop: the rest of the shell is left to the loop's next turn, which ends
    /// the program first (a quitting program needs no tray, menu or watches) or builds it when the program goes on.
    bool shellLeftForQuit();
    /// Shows the first-run window, brought forward with `activation`.
    void showFirstRun(const platform::Activation &activation);
    /// Shows the first-run window once the picker asks no more and has gone.
    void showFirstRunAfterPicker();
    /// Closes the first-run window once `next` has the keys (at the latest after a while).
    void closeFirstRunOnceFocused(QWidget *next);
    void subscribe();
    void bringForward(QWidget *window, const platform::Activation &activation) const;
    void setShortcutRefused(bool refused);
    /// Runs the work waiting for the end of launch, each with `launched`.
    void endLaunchWaits(bool launched);

    const DesktopServices &m_desktop;
    Options m_options;
    std::unique_ptr<gantrix::AppContext> m_context;
    std::unique_ptr<BrantleModel> m_model;
    std::unique_ptr<PickerPanel> m_picker;
    // the picker reads the model from the end of launch on
    bool m_pickerHasModel = false;
    std::unique_ptr<StatusController> m_status;
    std::unique_ptr<SettingsWindowController> m_settings;
    gantrix::GlassWindow m_onboarding{false, false};
    gantrix::GlassWindow m_access{false, false};
    gantrix::GlassWindow m_notice{false, false};
    bool m_launched = false;
    bool m_launchEnded = false;
    // what waits for the last launch step (an action that asked for the picker while the program started)
    std::vector<std::function<void(bool)>> m_afterLaunch;
    bool m_shellBuilt = false;
    bool m_quitting = false;
    bool m_terminated = false;
    // the standard menus, never shown: their keys reach each window
    std::unique_ptr<QMenuBar> m_menu;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_widgetDebounce = nullptr;
    platform::HandlerWatch *m_handlerWatch = nullptr;
    // the first-run window waiting for the first link's picker to go
    QMetaObject::Connection m_firstRunWait;
    std::optional<bool> m_shownIcon;
    std::optional<std::optional<gantrix::Shortcut>> m_boundShortcut;
};

} // namespace brantle
