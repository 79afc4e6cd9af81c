// The application delegate: launch wiring, link intake, settings saves and life-cycle handling.
#include "Brantle/app/AppDelegate.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include "Brantle/app/HostManifestSetup.h"
#include "Brantle/app/HotKeys.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/Updater.h"
#include "Brantle/notices/AccessView.h"
#include "Brantle/notices/LostDefaultView.h"
#include "Brantle/onboarding/OnboardingView.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Formatting.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/Palette.h"
#include "GantrixKit/StoreFolders.h"
#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/PermissionMonitor.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "Platform/ActivationToken.h"
#include "Platform/AppRegistry.h"
#include "Platform/Autostart.h"
#include "Platform/HandlerWatch.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/QuitSignals.h"
#include "Platform/WaylandSeat.h"

namespace brantle
{

namespace
{

constexpr auto widgetDebounce = std::chrono::milliseconds(300);
constexpr auto statusInterval = std::chrono::seconds(300);
// the longest the menu and the tray wait for the first picker's first frame
constexpr auto shellWait = std::chrono::seconds(1);
// how long after the first picker has gone the program chosen in it may still put its first window over the
// first-run window (a browser making its first profile in a new home)
constexpr auto chosenProgramShows = std::chrono::seconds(8);
// the longest the first-run window waits for the tray panel it opened to take the keys before it goes
constexpr auto firstRunHandOver = std::chrono::seconds(1);

QPointer<AppDelegate> &sharedDelegate()
{
    static QPointer<AppDelegate> delegate;
    return delegate;
}

// The first of the user's languages that the program has texts for (a region-less match counts), else "en".
std::string interfaceLanguage(const std::vector<std::string> &shipped)
{
    for (const QString &wanted : QLocale::system().uiLanguages()) {
        const std::string full = QString(wanted).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
        const std::string base = full.substr(0, full.find('_'));
        for (const std::string &candidate : {full, base}) {
            if (std::find(shipped.begin(), shipped.end(), candidate) != shipped.end()) {
                return candidate;
            }
        }
    }
    return "en";
}

} // namespace

AppDelegate::Options AppDelegate::Options::live()
{
    Options options;
    const char *autostart = std::getenv("DESKTOP_AUTOSTART_ID");
    const std::vector<std::string> arguments = platform::ProcessEnvironment::arguments();
    options.startedInBackground = (autostart != nullptr && *autostart != '\0')
        || (arguments.size() > 1
            && std::find(arguments.begin() + 1, arguments.end(), platform::Autostart::loginSwitch) != arguments.end());
    // left in the environment, the toolkit would spend it on the first window before the compositor shows it
    // (through Qt, which guards the environment against its own threads)
    if (qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) {
        options.startActivation.token = platform::Activation::checked(qgetenv("XDG_ACTIVATION_TOKEN").toStdString());
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    return options;
}

AppDelegate::AppDelegate(std::vector<std::string> arguments,
    const DesktopServices &desktop,
    Options options,
    QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
    , m_options(std::move(options))
{
    // the compositor's answers come while the start goes on, and its first window needs no OpenGL
    platform::WaylandSeat::prepare();
    // every window is described as a frame or a dialog from the first look of assistive technology
    gantrix::AccessibleControl::install();
    // one rule for every window on which key presses press anything
    gantrix::KeyPolicy::install();
    const std::string bundleId =
        gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier));
    m_context = std::make_unique<gantrix::AppContext>(bundleId,
        gantrix::AccentPair::brantle(),
        gantrix::OwnerConfig::main(),
        arguments,
        false);
    // what saves killed midway left behind (never a file being written now, nor one of another user)
    for (const auto &removed : m_context->folders().removeStaleTemporaries()) {
        gantrix::Log(bundleId, "store").info("removed a temporary file an interrupted save left: {}", removed.string());
    }
    sharedDelegate() = this;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        m_quitting = true;
        // the link the picker asks about goes on before the quit closes the windows: that close is no answer
        if (m_picker) {
            m_picker->leaveUnanswered();
        }
    }
    return QObject::eventFilter(watched, event);
}

AppDelegate::~AppDelegate()
{
    // an action still waiting for the start hears that it will not come
    endLaunchWaits(false);
    m_menu.reset();
    // the windows and the status item go before the model they point at
    m_settings.reset();
    m_status.reset();
    if (m_picker) {
        m_picker->model = nullptr;
    }
    if (m_model) {
        m_model->setViews(nullptr);
    }
}

AppDelegate *AppDelegate::shared()
{
    return sharedDelegate().data();
}

BrantleModel &AppDelegate::model()
{
    if (!m_model) {
        m_model = m_options.makeModel ? m_options.makeModel(*m_context, m_desktop)
                                      : std::make_unique<BrantleModel>(*m_context, DebugOptions{}, m_desktop);
    }
    return *m_model;
}

PickerPanel &AppDelegate::picker()
{
    if (!m_picker) {
        m_picker = std::make_unique<PickerPanel>();
        if (m_pickerHasModel) {
            m_picker->model = &model();
        }
    }
    return *m_picker;
}

std::size_t AppDelegate::handOffsWaiting() const
{
    return m_model ? m_model->road().queue().size() : 0;
}

void AppDelegate::bringForward(QWidget *window, const platform::Activation &activation) const
{
    // the click's own tokens let the window take the focus from the program that had it
    if (window != nullptr && !activation.empty() && m_desktop.activateWith) {
        m_desktop.activateWith(window, activation);
    }
}

void AppDelegate::willFinishLaunching()
{
    // links from other processes reach the intake through the bus service the entry claimed before this
}

void AppDelegate::didFinishLaunching()
{
    // 1. interface locale: the system's region with the language the program speaks best to this user (its texts
    //    live with the routing core)
    const std::string region = QLocale::system().name().section(QLatin1Char('_'), 1, 1).toStdString();
    const std::string language = interfaceLanguage(Words::bundle().localizations());
    gantrix::Formatting::setLocale(region.empty() ? language : language + "_" + region);

    QPointer<AppDelegate> self(this);
    // 2. the update delegate exists from here on
    Updater::shared();

    // 3. the picker gets the model (in a start without links this builds the model)
    m_pickerHasModel = true;
    if (m_picker) {
        m_picker->model = &model();
    }

    // 4. the model asks the delegate for its windows (the delegate outlives it and removes itself first)
    BrantleModel &m = model();
    m.setViews(this);

    // read before the links are handed on: a start with nothing to open shows the settings (12.)
    const bool nothingToOpen = m.road().queue().size() == 0;

    // 5. launched; the links that came before are handled as cold links, in order. The link this start came
    //    for takes its road now, before the tray and its panel are built; the others follow one per turn.
    const auto launch = [this, &m] {
        if (m_launched) {
            return;
        }
        m_launched = true;
        m.road().queue().release();
    };
    if (m.settings().onboarded) {
        launch();
        m.road().queue().takeFirst();
    }
    // the browsers' profiles, for the pickers and the first-run window (the first link did not wait for them)
    m.profiles().readInstalledOnce();

    // 6.-10. the menu, the tray and what watches the desktop; a picker the first link opened draws its first frame
    //    before them (at the latest after shellWait)
    if (m_picker && m_picker->panel()->isVisible()) {
        m_picker->panel()->afterNextFrame([self] {
            if (self) {
                self->buildShell();
            }
        });
        QTimer::singleShot(shellWait, this, &AppDelegate::buildShell);
    } else {
        buildShell();
    }

    // 11. launched (above, or here on a first run, whose window comes before any link)
    launch();

    // an installed Brantle gives this user's browsers the host's manifests a package's install could not write
    HostManifestSetup::writeMissing(QCoreApplication::applicationFilePath().toStdString(), context().bundleId(), this);

    // 12. first run; a later start with nothing to open shows the settings, except a start in the background (the
    //     session's own at login, or one for an action or a share, which shows what the action shows). A start told
    //     to quit meanwhile shows neither: the quit comes at the loop's next turn, and a window built and drawn first
    //     would hold it back (under Wayland until the compositor has answered its frames).
    const bool quitComing = platform::QuitSignals::pending();
    if (model().settings().onboarded && nothingToOpen && !m_options.startedInBackground && !quitComing) {
        showSettings(std::nullopt, m_options.startActivation);
    }
    if (!model().settings().onboarded && !quitComing) {
        if (nothingToOpen) {
            showFirstRun(m_options.startActivation);
        } else {
            // the link this start came for takes its road at the queue's next turn, and its click's token with it:
            // when it asks in the picker, the picker keeps the keyboard and the first-run window waits until it
            // has gone (a browser chosen in it comes forward meanwhile)
            QTimer::singleShot(0, this, [self] {
                if (self) {
                    self->showFirstRunAfterPicker();
                }
            });
        }
    }

    // 13. what waited for the start (an action that asked for the picker) is carried out now
    m_launchEnded = true;
    endLaunchWaits(true);
}

void AppDelegate::afterLaunch(std::function<void(bool launched)> then)
{
    if (m_launchEnded || m_terminated) {
        then(m_launchEnded && !m_terminated);
        return;
    }
    m_afterLaunch.push_back(std::move(then));
}

void AppDelegate::endLaunchWaits(bool launched)
{
    // taken out first: a waiting one may ask to wait again, or end the program
    for (auto &then : std::exchange(m_afterLaunch, {})) {
        then(launched);
    }
}

void AppDelegate::showFirstRunAfterPicker()
{
    // the link this start came for goes first, when the queue has not taken it yet
    if (!m_picker || !m_picker->waiting()) {
        model().road().queue().takeFirst();
    }
    if (!m_picker || !m_picker->waiting()) {
        showFirstRun({});
        return;
    }
    QPointer<AppDelegate> self(this);
    m_firstRunWait = connect(m_picker.get(), &PickerPanel::gone, this, [self] {
        // a picker asking again keeps the window waiting
        if (!self || (self->m_picker && self->m_picker->waiting())) {
            return;
        }
        disconnect(self->m_firstRunWait);
        if (self->m_quitting || self->model().settings().onboarded) {
            return;
        }
        // a program chosen that has not taken the keyboard from the picker yet shows its window later, over the
        // first-run window on a desktop that gives every new window the keyboard
        const bool chosenStillComing =
            self->m_picker && self->m_picker->handedToken() && QGuiApplication::focusWindow() != nullptr;
        self->showFirstRun({});
        QWidget *window = self->m_onboarding.window();
        if (chosenStillComing && window != nullptr) {
            platform::ActivationToken::keepInFront(window->windowHandle(), chosenProgramShows);
        }
    });
}

void AppDelegate::showFirstRun(const platform::Activation &activation)
{
    QPointer<AppDelegate> self(this);
    // opening at login is off until the user turns its switch on: the view reports each flip
    loginChoice = false;
    m_onboarding.show(
        QString::fromStdString(context().product().name),
        [self] {
            // quitting closes every window; that is no answer to the onboarding
            if (self && !self->m_quitting) {
                self->finishOnboarding(self->loginChoice, false);
            }
        },
        {},
        [self](QWidget *window) -> QWidget * {
            // the first-run window keeps its size: the desktop offers no maximise button for it
            window->setWindowFlags(
                (window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                    | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
                & ~Qt::WindowMaximizeButtonHint);
            return self ? self->showOnboarding() : nullptr;
        },
        600,
        560);
    bringForward(m_onboarding.window(), activation);
}

bool AppDelegate::shellLeftForQuit()
{
    if (!platform::QuitSignals::pending()) {
        return false;
    }
    QTimer::singleShot(0, this, &AppDelegate::buildShell);
    return true;
}

void AppDelegate::buildShell()
{
    if (m_shellBuilt || m_terminated || shellLeftForQuit()) {
        return;
    }
    QPointer<AppDelegate> self(this);
    BrantleModel &m = model();

    // 6. main menu, made once, after the first link: a tray application shows no menu bar here, so its keys reach
    //    every window of the application through that window's shortcuts (the picker reads its own keys)
    if (!m_menu) {
        m_menu.reset(gantrix::StandardMenus::mainMenu(QString::fromStdString(context().product().name),
            m_desktop.mac.quit,
            [self] {
                if (self) {
                    self->showSettings();
                }
            }));
        gantrix::StandardMenus::installEverywhere(m_menu.get());
        // the tray takes longest: a quit that came meanwhile goes first
        if (shellLeftForQuit()) {
            return;
        }
    }
    m_shellBuilt = true;

    // 7. the status item
    m_status = std::make_unique<StatusController>(m, [self](const platform::Activation &activation) {
        if (self) {
            self->showSettings(std::nullopt, activation);
        }
    });

    // 8. the three subscriptions
    subscribe();

    // 9. applications installed or removed and default handlers changed re-read the installed applications and
    //    the default status: a browser installed while the program runs is a choice at the next picker
    if (m_options.watchDesktop) {
        m_handlerWatch = new platform::HandlerWatch(this);
        connect(m_handlerWatch, &platform::HandlerWatch::changed, this, [self] {
            if (self) {
                self->model().catalog().refreshApps();
                self->model().role().refreshDefaultStatus();
                // the other kinds' handlers are read through the model: their views read them again
                self->model().sendChangeNotice();
            }
        });
    }

    // a hand edit of the settings file is read at once; one that does not decode is told in the tray
    connect(&m, &BrantleModel::settingsFileProblem, this, [self](const QString &notice) {
        if (self && self->m_status) {
            self->m_status->showNotice(notice.toStdString());
        }
    });
    m.watchSettingsFile();

    // 10. the default status is re-read every 300 seconds
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(statusInterval);
    connect(m_statusTimer, &QTimer::timeout, this, [self] {
        if (self) {
            self->model().role().refreshDefaultStatus();
        }
    });
    m_statusTimer->start();
}

void AppDelegate::subscribe()
{
    QPointer<AppDelegate> self(this);
    BrantleModel &m = model();
    m.subscribe(&BrantleModel::settingsChanged, this, [self](const BrantleSettings &settings) {
        if (!self) {
            return;
        }
        if (self->m_shownIcon != settings.showIcon) {
            self->m_shownIcon = settings.showIcon;
            if (self->m_status) {
                self->m_status->setVisible(settings.showIcon);
            }
        }
        if (self->m_boundShortcut != settings.clipboardShortcut) {
            self->m_boundShortcut = settings.clipboardShortcut;
            self->setClipboardShortcut(settings.clipboardShortcut);
        }
    });

    // settings and default status together, 300 ms after the last change of either
    m_widgetDebounce = new QTimer(this);
    m_widgetDebounce->setSingleShot(true);
    m_widgetDebounce->setInterval(widgetDebounce);
    connect(m_widgetDebounce, &QTimer::timeout, this, [self] {
        if (self) {
            self->model().widget().refreshWidget();
        }
    });
    m.subscribe(&BrantleModel::settingsChanged, this, [self](const BrantleSettings &) {
        if (self) {
            self->m_widgetDebounce->start();
        }
    });
    m.subscribe(&BrantleModel::statusChanged, this, [self](const DefaultStatus &) {
        if (self) {
            self->m_widgetDebounce->start();
        }
    });
}

void AppDelegate::didBecomeActive()
{
    BrantleModel &m = model();
    m.role().refreshDefaultStatus();
    m.catalog().refreshApps();
    m.setAccessGranted(m.debug().pretendAccess
            ? *m.debug().pretendAccess
            : gantrix::PermissionMonitor::isGranted(gantrix::Permission::accessibility(), m_desktop.accessibility));
}

bool AppDelegate::shouldHandleReopen(bool hasVisibleWindows, const platform::Activation &activation)
{
    Q_UNUSED(hasVisibleWindows);
    if (!model().settings().showIcon) {
        // with the tray item hidden, reopening is the only way back in: the general tab
        showSettings(SettingsTab::general, activation);
    } else {
        showSettings(std::nullopt, activation);
    }
    // the desktop's busy pointer ends with the window in front
    completeStartup(m_desktop, activation);
    return false;
}

void AppDelegate::willTerminate(bool windowsGone)
{
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    // an action that waits for a start that ends here is told it did not come
    endLaunchWaits(false);
    // every link the senders were told was taken is handed off before the end, in the order they came: the one the
    // picker still asks about, then those still waiting for their turn (none of which may open a picker now)
    if (m_picker) {
        m_picker->leaveUnanswered(!windowsGone);
    }
    if (m_model) {
        m_model->road().leave(Why::Unanswered::Cause::quit);
        m_model->performPendingSave();
    }
}

void AppDelegate::showSettings(std::optional<SettingsTab> tab, const platform::Activation &activation)
{
    if (!m_settings) {
        m_settings = std::make_unique<SettingsWindowController>(model(), &Updater::shared());
    }
    m_settings->show(tab);
    bringForward(m_settings->glass().window(), activation);
}

void AppDelegate::showPickerAtMouse(const PickerRequest &request)
{
    picker().show(request, QCursor::pos());
    bringForward(picker().panel(), request.activation);
}

void AppDelegate::showLostDefault()
{
    QPointer<AppDelegate> self(this);
    const auto close = [self] {
        if (self) {
            self->m_notice.close();
        }
    };
    m_notice.show(
        QString::fromStdString(context().product().name),
        {},
        {},
        [self, close](QWidget *) -> QWidget * {
            return self ? new LostDefaultView(self->model(), close) : nullptr;
        },
        460,
        230);
}

void AppDelegate::showAccess()
{
    QPointer<AppDelegate> self(this);
    const auto close = [self] {
        if (self) {
            self->m_access.close();
        }
    };
    m_access.show(
        QString::fromStdString(Words::accessTitle(context().product().name)),
        {},
        {},
        [self, close](QWidget *) -> QWidget * {
            return self ? new AccessView(self->model(), close) : nullptr;
        },
        560,
        520);
}

void AppDelegate::setClipboardShortcut(const std::optional<gantrix::Shortcut> &shortcut)
{
    static const std::string name = "clipboard";
    std::map<std::string, gantrix::Shortcut> bindings;
    if (shortcut) {
        bindings.emplace(name, *shortcut);
    }
    QPointer<AppDelegate> self(this);
    HotKeys &keys = HotKeys::shared();
    // the desktop may refuse at once or later (a portal asks the user first): either way the user is told
    keys.setOnRefused([self](const std::set<std::string> &names) {
        if (self && names.contains(name)) {
            self->setShortcutRefused(true);
        }
    });
    const std::set<std::string> refused = keys.bind(bindings, [self](const std::string &) {
        if (self) {
            self->model().road().openClipboard();
        }
    });
    setShortcutRefused(refused.contains(name));
}

void AppDelegate::setShortcutRefused(bool refused)
{
    if (!m_model || refused == m_model->clipboardShortcutRefused()) {
        return;
    }
    m_model->setClipboardShortcutRefused(refused);
    if (refused) {
        gantrix::Log(context().bundleId(), "hotkeys")
            .info("the desktop refused the clipboard shortcut; the command open-clipboard can be bound instead");
    }
}

QWidget *AppDelegate::showOnboarding()
{
    QPointer<AppDelegate> self(this);
    return new OnboardingView(
        model(),
        [self](bool openAtLogin, bool toBrowsers) {
            if (self) {
                self->finishOnboarding(openAtLogin, toBrowsers);
            }
        },
        [self](bool openAtLogin) {
            if (self) {
                self->loginChoice = openAtLogin;
            }
        });
}

void AppDelegate::closeFirstRunOnceFocused(QWidget *next)
{
    if (next->windowHandle() == QGuiApplication::focusWindow()) {
        m_onboarding.close();
        return;
    }
    // a panel is no window a window manager hands the keys back to: it takes them before the first-run window
    // goes (at the latest after firstRunHandOver, for one that never gives them)
    auto *wait = new QObject(this);
    // both ends run only while `wait` lives, and a second close finds nothing to close
    const auto close = [self = QPointer<AppDelegate>(this), wait] {
        wait->deleteLater();
        if (self) {
            self->m_onboarding.close();
        }
    };
    connect(qGuiApp,
        &QGuiApplication::focusWindowChanged,
        wait,
        [next = QPointer<QWidget>(next), close](QWindow *focus) {
            if (next == nullptr || focus == next->windowHandle()) {
                close();
            }
        });
    QTimer::singleShot(firstRunHandOver, wait, close);
}

void AppDelegate::finishOnboarding(bool openAtLogin, bool toBrowsers)
{
    BrantleModel &m = model();
    // closing the window runs this again: then there is nothing left to do
    if (m.settings().onboarded) {
        return;
    }
    m.editSettings([](BrantleSettings &settings) {
        settings.onboarded = true;
    });
    if (m.desktop().mac.loginStatus && m.desktop().mac.setLogin) {
        const auto status = m.desktop().mac.loginStatus();
        const bool registered = status != gantrix::LoginItem::Status::off;
        if (openAtLogin != registered) {
            // on failure the setting stays as the system has it
            m.desktop().mac.setLogin(openAtLogin).ignore();
        }
    }
    // the press that finished holds the keyboard in the first-run window: a token of its own lets the next window
    // take it
    QWidget *window = m_onboarding.window();
    const platform::Activation press{window != nullptr ? platform::ActivationToken::fresh(window->windowHandle())
                                                       : std::string(),
        {}};
    // The next window comes before the first-run window goes, as when the user closes it: the keys pass straight
    // from one to the other. A window manager hands the keys of a focused window that leaves to a window of its
    // choice (never a panel), which would take them from a panel that came just before.
    if (toBrowsers) {
        showSettings(SettingsTab::browsers, press);
    } else if (!m.status().isBrantle()) {
        // not the default browser: the tray panel says so and offers it (read afresh first); where no tray shows,
        // Settings stands in for the panel
        if (m_status && m_status->showsInTray()) {
            m_status->showPanel();
            bringForward(m_status->panel().panel(), press);
            closeFirstRunOnceFocused(m_status->panel().panel());
            return;
        } else {
            m.role().refreshDefaultStatus();
            showSettings(std::nullopt, press);
        }
    }
    m_onboarding.close();
}

} // namespace brantle
