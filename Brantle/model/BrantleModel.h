#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <QIcon>
#include <QObject>
#include <QPointer>

#include "Brantle/model/DebugOptions.h"
#include "Brantle/model/DefaultRole.h"
#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/model/PickerRequest.h"
#include "Brantle/model/ProfileReader.h"
#include "BrantleCore/AppInfo.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/Decision.h"
#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/HandOffLog.h"
#include "BrantleCore/KnownBrowser.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Expected.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/Permission.h"
#include "GantrixKit/Url.h"
#include "Platform/Launcher.h"

class QTimer;

namespace gantrix
{
class AppContext;
template<class Record>
struct JSONFileStore;
} // namespace gantrix

namespace brantle
{

class AppCatalog;
class DefaultRole;
class LinkRoad;
class PickerChoices;
class SettingsFileWatch;
class WidgetWriter;
struct WidgetState;

/// The program's one central model: owns the user's settings and keeps them on disk, and holds everything the
/// interface shows about the program's state. Lives on the main thread for the whole run.
///
/// Published properties (`settings`, `apps`, `history`, `status`, `profileProblem`, `accessGranted`,
/// `clipboardShortcutRefused`, `draftRule`) announce `willChange()` and then their own signal on every assignment,
/// equal or not; each `subscribe<Name>` hands a new subscriber the current value at once.
class BrantleModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrantleModel)

public:
    /// The desktop services the model reads and drives.
    using Desktop = DesktopServices;

    /// The outcome of one reading of a browser's profile list.
    using ProfileRead = brantle::ProfileRead;

    /// Builds the model on `desktop` (the live services in a normal start, fakes in tests): loads the settings,
    /// lists the applications, reads the default handlers and the Accessibility grant. `context` and `desktop` must
    /// outlive the model. Cannot fail.
    BrantleModel(const gantrix::AppContext &context,
        DebugOptions debug,
        const Desktop &desktop,
        QObject *parent = nullptr);
    ~BrantleModel() override;

    // ---- Fields (central model) ----

    /// The application context, as given.
    const gantrix::AppContext &context() const { return m_context; }
    /// The check-run switches, as given.
    const DebugOptions &debug() const { return m_debug; }
    /// The program's own bundle identifier.
    const std::string &selfID() const { return m_selfID; }
    /// The program's own URL scheme: the Info value `BrantleURLScheme` when it is text (even empty), else "brantle".
    const std::string &scheme() const { return m_scheme; }
    /// Where the settings live: "settings.json" in the application folder.
    const gantrix::JSONFileStore<BrantleSettings> &store() const;
    /// The model's logger: subsystem `selfID`, category "links".
    const gantrix::Log &log() const { return m_log; }
    /// The desktop services in use, as given.
    const Desktop &desktop() const { return m_desktop; }
    /// The key that the widget's pause and resume links must carry; new at every launch.
    const std::string &widgetKey() const { return m_widgetKey; }
    /// The folder under which browsers keep their data: the home folder.
    const std::filesystem::path &browserData() const { return m_browserData; }
    /// True when the settings file exists but could not be read: the model then never saves over it.
    bool settingsFileLocked() const { return m_settingsFileLocked; }

    /// Bundle identifiers the router may open.
    const std::set<std::string> &installed() const;
    /// Per link-kind raw value, the last-resort handler's bundle identifier.
    const std::map<std::string, std::string> &safetyNets() const;
    /// Recent hand-offs, for spotting links that bounce back.
    const HandOffLog &handOffs() const;
    /// Whether the program was the default browser at the last reading.
    const gantrix::GrantWatch &defaultWatch() const;
    /// The desktop services again (the same record as `desktop()`), under the name views reach the system
    /// operations by: the kit's calls, the alert sound, the handler changes.
    const Desktop &system() const { return m_desktop; }
    /// True while web links are being handed back.
    bool givingBack() const;
    /// The widget state last written or tried; null when none.
    const std::shared_ptr<const WidgetState> &lastWidget() const;

    /// The interface the model asks to show the picker, the lost-default notice, the Accessibility request and the
    /// settings; null until the application delegate sets it at the end of launch.
    ModelViews *views() const { return m_views; }
    /// Sets (or, with null, removes) the interface; the caller keeps it alive while it is set.
    void setViews(ModelViews *views) { m_views = views; }

    // ---- Published properties ----

    /// The user's settings; the truth while the program runs.
    const BrantleSettings &settings() const { return m_settings; }
    /// Stores and publishes the record; a record that differs from the previous one schedules a save 0.3 s later
    /// and recomputes the installed set.
    void setSettings(BrantleSettings settings);
    /// Applies `change` to a copy of the settings and stores it through `setSettings`.
    void editSettings(const std::function<void(BrantleSettings &)> &change);

    /// Installed applications that open web links.
    const std::vector<AppInfo> &apps() const { return m_apps; }
    /// Stores and publishes the list.
    void setApps(std::vector<AppInfo> apps);

    /// The last links and where each went (memory only).
    const LinkHistory &history() const { return m_history; }
    /// Stores and publishes the history.
    void setHistory(LinkHistory history);

    /// The http and https handlers.
    const DefaultStatus &status() const { return m_status; }
    /// Stores and publishes the status.
    void setStatus(DefaultStatus status);

    /// Per browser bundle identifier, why its profiles could not be read.
    const std::map<std::string, std::string> &profileProblem() const { return m_profileProblem; }
    /// Stores and publishes the problems.
    void setProfileProblem(std::map<std::string, std::string> problems);

    /// Whether the program may use the Accessibility interface.
    bool accessGranted() const { return m_accessGranted; }
    /// Stores and publishes the grant.
    void setAccessGranted(bool granted);

    /// Whether the desktop refused the clipboard shortcut (the command open-clipboard can be bound instead).
    bool clipboardShortcutRefused() const { return m_clipboardShortcutRefused; }
    /// Stores and publishes the refusal.
    void setClipboardShortcutRefused(bool refused);

    /// A rule prepared from a link for the rules editor.
    const std::optional<Rule> &draftRule() const { return m_draftRule; }
    /// Stores and publishes the draft.
    void setDraftRule(std::optional<Rule> rule);

    /// Calls `slot` with the current settings at once, then with every assigned record, while `receiver` lives.
    template<class Slot>
    QMetaObject::Connection subscribeSettings(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_settings, &BrantleModel::settingsChanged, receiver, std::move(slot));
    }
    /// The same for `apps`.
    template<class Slot>
    QMetaObject::Connection subscribeApps(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_apps, &BrantleModel::appsChanged, receiver, std::move(slot));
    }
    /// The same for `history`.
    template<class Slot>
    QMetaObject::Connection subscribeHistory(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_history, &BrantleModel::historyChanged, receiver, std::move(slot));
    }
    /// The same for `status`.
    template<class Slot>
    QMetaObject::Connection subscribeStatus(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_status, &BrantleModel::statusChanged, receiver, std::move(slot));
    }
    /// The same for `profileProblem`.
    template<class Slot>
    QMetaObject::Connection subscribeProfileProblem(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_profileProblem, &BrantleModel::profileProblemChanged, receiver, std::move(slot));
    }
    /// The same for `accessGranted`.
    template<class Slot>
    QMetaObject::Connection subscribeAccessGranted(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_accessGranted, &BrantleModel::accessGrantedChanged, receiver, std::move(slot));
    }
    /// The same for `clipboardShortcutRefused`.
    template<class Slot>
    QMetaObject::Connection subscribeClipboardShortcutRefused(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_clipboardShortcutRefused,
            &BrantleModel::clipboardShortcutRefusedChanged,
            receiver,
            std::move(slot));
    }
    /// The same for `draftRule`.
    template<class Slot>
    QMetaObject::Connection subscribeDraftRule(const QObject *receiver, Slot slot)
    {
        return subscribeTo(m_draftRule, &BrantleModel::draftRuleChanged, receiver, std::move(slot));
    }

    /// Announces a change of state that views read through the model's operations (`willChange`).
    void sendChangeNotice();

    // ---- Settings persistence ----

    /// Replaces any waiting save by one of the current settings, 0.3 s from now.
    void scheduleSave();
    /// Writes the current settings now and drops a waiting save. A file changed by someone else since the model read
    /// it keeps that change: the model's own change is re-applied to it, and the result is written and published.
    /// Throws std::runtime_error (std::filesystem::filesystem_error from the file system) when nothing was written,
    /// a file changed into something that does not decode included.
    void saveSettingsNow();
    /// Termination: runs a save that is still waiting at once, then forgets it.
    void performPendingSave();
    /// True while a save is waiting.
    bool savePending() const;
    /// Starts watching the settings file for changes made by something else; each is read by `reloadSettingsFile`.
    void watchSettingsFile();
    /// Reads the settings file again: settings that decode and differ from the current and last saved ones are
    /// published (not saved); a file that does not decode keeps the current settings, is told once through
    /// `settingsFileProblem` and is not saved over until it decodes again or a setting is changed.
    void reloadSettingsFile();
    /// True while the settings file, changed by something else, does not decode.
    bool settingsFileBroken() const { return m_settingsFileBroken; }

    // ---- Link handling and hand-off ----

    /// The whole road of one request: decide, then show the picker or hand the link over, and record it.
    void handle(const Request &request, bool cold, double arrival);
    /// The activation tokens of the click whose links are handled now, until `withdrawActivation`.
    void offerActivation(platform::Activation activation);
    /// The offered tokens for a program brought to the front; later calls get none.
    platform::Activation takeActivation();
    /// Forgets the offered tokens; true when a hand-off took them.
    bool withdrawActivation();
    /// The facts the router needs, at `now`.
    Router::Context routerContext(gantrix::Date now) const;
    /// Carries out a decision and records it; `cold` when the link launched the program.
    void deliver(const Decision &decision, const Request &request, double arrival, double decided, bool cold = false);
    /// The history entry and the "link" event of a decided request.
    void record(const Request &request,
        const Decision &decision,
        std::optional<double> handOff,
        double arrival,
        double decided,
        bool cold = false);
    /// Follow-up of a failed first hand-off: one plain retry (Safari family) or a decision without rules.
    void
    handOffFailed(const gantrix::Error &error, const Target &target, const Decision &decision, const Request &request);
    /// A second decision without rules, `failedApp` counted as not installed.
    void deliverFallback(const Decision &decision, const Request &request, const std::optional<std::string> &failedApp);
    /// Opens a file link with the desktop's own handler for it.
    void openWithDefaultApp(const Decision &decision);
    /// The completion of every hand-off: the "handed" event (while the model lives), then the follow-up.
    static void handed(QPointer<BrantleModel> model,
        const gantrix::Expected<void> &result,
        const Target &target,
        const gantrix::Url &link,
        double start,
        const std::function<void(const gantrix::Expected<void> &)> &followUp);
    /// Routes the link on the clipboard; beeps when there is none.
    void openClipboard();
    /// Appends one event (a JSON object) to the debug link log, when there is one.
    void debugLog(const nlohmann::json &event) const;

    // ---- Picker choices and rule operations ----

    /// What the picker offers for a link.
    std::vector<Browsers::Choice> choices(const gantrix::Url &link) const;
    /// Carries out a picked choice, first remembering it as a rule for the link's site when asked.
    void choose(const Target &target, const PickerRequest &request, bool remember);
    /// Where a typed link would go and why, without opening anything; none when the text makes no usable link.
    std::optional<std::pair<Decision, std::string>>
    test(std::string_view text, const Source &source, const Keys &keys) const;
    /// Adds a rule from plain texts and returns its summary; throws `BrantleIntentError`.
    std::string newRule(const std::optional<std::string> &site,
        const std::optional<std::string> &fromApp,
        const std::string &browser,
        const std::optional<std::string> &profile);
    /// The naming functions for sentences, from copies taken now.
    Words::Names names() const;
    /// Prepares a draft rule for the entry's site and opens the settings window.
    void makeRule(const LinkHistory::Entry &entry);

    // ---- Widget state file ----

    /// Writes the widget state file when the state changed since the last try.
    void refreshWidget();

    // ---- Installed applications and names ----

    /// The link kinds offered: web, mail, tel, ssh, sftp, ftp, vnc, webcal, magnet.
    static const std::vector<LinkKind> &kindList();
    /// The icon of an application that cannot be found: a grey rounded square with a globe.
    static const QIcon &placeholderIcon();
    /// Lists the applications that open web links as `apps`, then `refreshInstalled`.
    void refreshApps();
    /// The applications that open `url`, one per identifier, this application left out.
    std::vector<AppInfo> scanApps(const gantrix::Url &url, std::string_view selfID) const;
    /// Recomputes `installed` and `safetyNets` from the applications and the settings.
    void refreshInstalled();
    /// The applications that can open a link, in display order.
    std::vector<AppInfo> appsOpening(const gantrix::Url &url) const;
    /// The desktop file of the application with this identifier, or none.
    std::optional<std::string> appURL(std::string_view id) const;
    /// The application's display name; the identifier when it cannot be found.
    std::string appName(std::string_view id) const;
    /// The installed application's display name, else a known browser's name, else the identifier.
    std::string nameOnDisk(std::string_view id) const;
    /// The identifier of the application named by `text` (an identifier or a display name), or none.
    std::optional<std::string> findApp(std::string_view text) const;
    /// The application's icon, else the placeholder.
    QIcon icon(std::string_view id) const;

    // ---- Default-browser role ----

    /// Reads the http and https handlers, publishes a changed status, and reports a lost default-browser role.
    void refreshDefaultStatus();
    /// The identifier of the handler of a web scheme, or none.
    std::optional<std::string> handlerID(std::string_view scheme) const;
    /// The identifier of the handler of a kind, or none.
    std::optional<std::string> currentHandler(const LinkKind &kind) const;
    /// Makes the program the handler of http, then https; `failed` hears why when the program is not the default
    /// browser afterwards.
    void makeDefault(std::function<void(const std::string &reason)> failed = {});
    /// Makes the program the handler of a kind other than web.
    void takeOver(const LinkKind &kind);
    /// Gives a kind back to its previous handler; `done` runs when finished or not possible.
    void giveBack(const LinkKind &kind, std::function<void()> done = {});
    /// Gives web links back to the previous browser.
    void giveBackWeb(std::function<void()> done = {});
    /// The name of the application a kind would go back to.
    std::string giveBackName(const LinkKind &kind) const;
    /// The name of the browser web links would go back to; empty when no other browser is installed.
    std::string previousBrowserName() const;
    /// The identifier when the application can be found, else none.
    std::optional<std::string> ifInstalled(const std::string &id) const;
    /// The kinds the program handles now: web first when held, then the others in list order.
    std::vector<LinkKind> kindsHeld() const;
    /// Gives every kind back and removes the login item; then `finished` hears each kind's result, or without one
    /// the application quits.
    void stopUsing(std::function<void(std::vector<GiveBackResult>)> finished = {});
    /// The result of the last give-back that finished.
    const std::optional<GiveBackResult> &lastGiveBack() const;
    /// Makes the application of a desktop file the handler of each scheme in turn; then `done`.
    void setHandlers(const std::string &app, std::vector<std::string> schemes, std::function<void()> done = {});

    // ---- Browser profiles on disk ----

    /// Reads a browser's profile list into the settings, or records why it could not; a refused reading asks for
    /// the folder only when `askOnRefusal` (a user's click), else it becomes the browser's problem.
    void refreshProfiles(const std::string &id, bool askOnRefusal = true);
    /// Asks the user for a browser's data folder and reads the list there.
    void chooseProfileFolder(const std::string &id);
    /// Adds (or renames) a profile typed by hand.
    void addProfile(const std::string &id, std::string_view folder, std::string_view name);
    /// Reads the list file in the first candidate folder that holds it and merges it into the settings.
    ProfileRead
    readProfiles(const std::string &id, const KnownBrowser &browser, const std::vector<std::filesystem::path> &folders);
    /// The folder the user granted for a browser, or none.
    std::optional<std::filesystem::path> grantedFolder(const std::string &id);

Q_SIGNALS:
    /// Sent before any published property is assigned.
    void willChange();
    /// `settings` was assigned.
    void settingsChanged(const brantle::BrantleSettings &settings);
    /// `apps` was assigned.
    void appsChanged(const std::vector<brantle::AppInfo> &apps);
    /// `history` was assigned.
    void historyChanged(const brantle::LinkHistory &history);
    /// `status` was assigned.
    void statusChanged(const brantle::DefaultStatus &status);
    /// `profileProblem` was assigned.
    void profileProblemChanged(const std::map<std::string, std::string> &problems);
    /// `accessGranted` was assigned.
    void accessGrantedChanged(const bool &granted);
    /// `clipboardShortcutRefused` was assigned.
    void clipboardShortcutRefusedChanged(const bool &refused);
    /// `draftRule` was assigned.
    void draftRuleChanged(const std::optional<brantle::Rule> &rule);
    /// The settings file was changed by something else and does not decode; `notice` tells the user.
    void settingsFileProblem(const QString &notice);

private:
    template<class T, class Slot>
    QMetaObject::Connection
    subscribeTo(const T &current, void (BrantleModel::*signal)(const T &), const QObject *receiver, Slot slot)
    {
        slot(current);
        return connect(this, signal, receiver, std::move(slot));
    }

    void loadSettings();
    /// Writes the record as `saveSettingsNow` does; a failure is logged "save settings failed: <error>" and nothing
    /// else.
    void saveNow(const BrantleSettings &settings);
    /// The save of `saveNow` and `saveSettingsNow`; false when the file changed into something that does not decode.
    bool writeSettings(const BrantleSettings &settings);

    const gantrix::AppContext &m_context;
    DebugOptions m_debug;
    std::string m_selfID;
    std::string m_scheme;
    std::unique_ptr<const gantrix::JSONFileStore<BrantleSettings>> m_store;
    gantrix::Log m_log;
    const Desktop &m_desktop;
    std::string m_widgetKey;
    std::filesystem::path m_browserData;
    bool m_settingsFileLocked = false;
    bool m_settingsFileBroken = false;
    // what the file holds as far as the model knows: read at start or by a reload, or written by a save
    std::optional<BrantleSettings> m_settingsOnDisk;
    // the file's bytes at that moment (nothing: no file), so that a save can tell a change made since
    std::optional<std::string> m_settingsFileBytes;

    BrantleSettings m_settings;
    std::vector<AppInfo> m_apps;
    LinkHistory m_history;
    DefaultStatus m_status;
    platform::Activation m_activation;
    bool m_activationTaken = false;
    std::map<std::string, std::string> m_profileProblem;
    bool m_accessGranted = false;
    bool m_clipboardShortcutRefused = false;
    std::optional<Rule> m_draftRule;

    ModelViews *m_views = nullptr;

    QTimer *m_saveTimer = nullptr;
    // a settings save waiting to run: copies taken when it was scheduled
    struct SaveWork;
    std::unique_ptr<SaveWork> m_saveWork;

    // the parts the model delegates to, one per area; they live as long as the model
    std::unique_ptr<AppCatalog> m_catalog;
    std::unique_ptr<DefaultRole> m_role;
    std::unique_ptr<ProfileReader> m_profiles;
    std::unique_ptr<LinkRoad> m_road;
    std::unique_ptr<PickerChoices> m_choices;
    std::unique_ptr<WidgetWriter> m_widget;
    SettingsFileWatch *m_fileWatch = nullptr;
};

} // namespace brantle
