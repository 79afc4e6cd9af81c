// BrantleModel: the central model that owns the settings and publishes the program's state.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QObject>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/DebugOptions.h"
#include "Brantle/model/DefaultRole.h"
#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/LinkRoad.h"
#include "Brantle/model/ModelState.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/model/PickerChoices.h"
#include "Brantle/model/PickerRequest.h"
#include "Brantle/model/ProfileReader.h"
#include "Brantle/model/WidgetWriter.h"
#include "BrantleCore/AppInfo.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/KnownBrowser.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Rule.h"
#include "GantrixKit/Log.h"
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

class SettingsFileWatch;

/// The program's one central model: owns the user's settings and keeps them on disk, and holds everything the
/// interface shows about the program's state. Lives on the main thread for the whole run.
///
/// Published properties (`settings`, `apps`, `history`, `status`, `profileProblem`, `accessGranted`,
/// `clipboardShortcutRefused`, `draftRule`) announce `willChange()` and then their own signal on every assignment,
/// equal or not; `subscribe` hands a new subscriber the current value at once. Its parts (`catalog`,
/// `role`, `road`, `choices`, `profiles`, `widget`) do the rest of the work and are reached through their accessors.
class BrantleModel final : public QObject, public ModelState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrantleModel)

public:
    /// The desktop services the model reads and drives.
    using Desktop = DesktopServices;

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
    const gantrix::AppContext &context() const override { return m_context; }
    /// The check-run switches, as given.
    const DebugOptions &debug() const override { return m_debug; }
    /// The program's own bundle identifier.
    const std::string &selfID() const override { return m_selfID; }
    /// The program's own URL scheme: the Info value `BrantleURLScheme` when it is text (even empty), else "brantle".
    const std::string &scheme() const override { return m_scheme; }
    /// Where the settings live: "settings.json" in the application folder.
    const gantrix::JSONFileStore<BrantleSettings> &store() const;
    /// The model's logger: subsystem `selfID`, category "links".
    const gantrix::Log &log() const override { return m_log; }
    /// The desktop services in use, as given.
    const Desktop &desktop() const { return m_desktop; }
    /// The key that the widget's pause and resume links must carry; new at every launch.
    const std::string &widgetKey() const override { return m_widgetKey; }
    /// The folder under which browsers keep their data: the home folder.
    const std::filesystem::path &browserData() const override { return m_browserData; }
    /// True when the settings file exists but could not be read, at start or since: the model then never saves
    /// over it.
    bool settingsFileLocked() const { return static_cast<bool>(m_settingsFileError); }
    /// Why the settings file could not be read (EFBIG: larger than any settings file); nothing while it can be.
    const std::error_code &settingsFileError() const { return m_settingsFileError; }

    /// The interface the model asks to show the picker, the lost-default notice, the Accessibility request and the
    /// settings; null until the application delegate sets it at the end of launch.
    ModelViews *views() const override { return m_views; }
    /// The model itself, as the object whose life bounds the parts' late work.
    const QObject &lifetime() const override { return *this; }
    /// Sets (or, with null, removes) the interface; the caller keeps it alive while it is set.
    void setViews(ModelViews *views) { m_views = views; }

    // ---- Parts ----

    /// The installed applications: which open which links, their names and icons.
    AppCatalog &catalog() { return m_catalog; }
    const AppCatalog &catalog() const { return m_catalog; }
    /// The default-browser role: who handles which links, taking them over and giving them back.
    DefaultRole &role() { return m_role; }
    const DefaultRole &role() const { return m_role; }
    /// The road of a link: decide, hand over, record.
    LinkRoad &road() { return m_road; }
    const LinkRoad &road() const { return m_road; }
    /// What the picker offers and the rule operations built on it.
    PickerChoices &choices() { return m_choices; }
    const PickerChoices &choices() const { return m_choices; }
    /// Browsers' profile lists on disk.
    ProfileReader &profiles() { return m_profiles; }
    const ProfileReader &profiles() const { return m_profiles; }
    /// The widget state file.
    WidgetWriter &widget() { return m_widget; }
    const WidgetWriter &widget() const { return m_widget; }

    // ---- Published properties ----

    /// The user's settings; the truth while the program runs.
    const BrantleSettings &settings() const override { return m_settings; }
    /// Stores and publishes the record; a record that differs from the previous one schedules a save 0.3 s later
    /// and recomputes the installed set.
    void setSettings(BrantleSettings settings);
    /// Applies `change` to a copy of the settings and stores it through `setSettings`.
    void editSettings(const std::function<void(BrantleSettings &)> &change) override;

    /// Installed applications that open web links.
    const std::vector<AppInfo> &apps() const override { return m_apps; }
    /// Stores and publishes the list.
    void setApps(std::vector<AppInfo> apps) override;

    /// The last links and where each went (memory only).
    const LinkHistory &history() const override { return m_history; }
    /// Stores and publishes the history.
    void setHistory(LinkHistory history) override;

    /// The http and https handlers.
    const DefaultStatus &status() const override { return m_status; }
    /// Stores and publishes the status.
    void setStatus(DefaultStatus status) override;

    /// Per browser bundle identifier, why its profiles could not be read.
    const std::map<std::string, std::string> &profileProblem() const override { return m_profileProblem; }
    /// Stores and publishes the problems.
    void setProfileProblem(std::map<std::string, std::string> problems) override;

    /// Whether the program may use the Accessibility interface.
    bool accessGranted() const override { return m_accessGranted; }
    /// Stores and publishes the grant.
    void setAccessGranted(bool granted);

    /// Whether the desktop refused the clipboard shortcut (the command open-clipboard can be bound instead).
    bool clipboardShortcutRefused() const { return m_clipboardShortcutRefused; }
    /// Stores and publishes the refusal.
    void setClipboardShortcutRefused(bool refused);

    /// A rule prepared from a link for the rules editor.
    const std::optional<Rule> &draftRule() const { return m_draftRule; }
    /// Stores and publishes the draft.
    void setDraftRule(std::optional<Rule> rule) override;

    /// Calls `slot` with the current value of the published property that `signal` announces (for example
    /// `&BrantleModel::settingsChanged`) at once, then with every value assigned to it, while `receiver` lives.
    template<class T, class Slot>
    QMetaObject::Connection subscribe(void (BrantleModel::*signal)(const T &), const QObject *receiver, Slot slot)
    {
        slot(current(signal));
        return connect(this, signal, receiver, std::move(slot));
    }

    /// Announces a change of state that views read through the model's operations (`willChange`).
    void sendChangeNotice() override;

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
    /// `settingsFileProblem` and is not saved over until it decodes again or a setting is changed. A file that
    /// cannot be read (too large, no permission) keeps them too and is never saved over while it stays so, as one
    /// unreadable at start; a removed one is written again by the next save.
    void reloadSettingsFile();
    /// True while the settings file, changed by something else, does not decode.
    bool settingsFileBroken() const { return m_settingsFileBroken; }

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
    // the published property each change signal announces
    const BrantleSettings &current(void (BrantleModel::*)(const BrantleSettings &)) const { return m_settings; }
    const std::vector<AppInfo> &current(void (BrantleModel::*)(const std::vector<AppInfo> &)) const { return m_apps; }
    const LinkHistory &current(void (BrantleModel::*)(const LinkHistory &)) const { return m_history; }
    const DefaultStatus &current(void (BrantleModel::*)(const DefaultStatus &)) const { return m_status; }
    const std::map<std::string, std::string> &current(
        void (BrantleModel::*)(const std::map<std::string, std::string> &)) const
    {
        return m_profileProblem;
    }
    const std::optional<Rule> &current(void (BrantleModel::*)(const std::optional<Rule> &)) const
    {
        return m_draftRule;
    }
    const bool &current(void (BrantleModel::*signal)(const bool &)) const
    {
        return signal == &BrantleModel::accessGrantedChanged ? m_accessGranted : m_clipboardShortcutRefused;
    }

    void loadSettings();
    /// Writes the record as `saveSettingsNow` does; a failure is logged "save settings failed: <error>" and nothing
    /// else.
    void saveNow(const BrantleSettings &settings);
    /// Forgets a waiting save without writing it.
    void dropPendingSave();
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
    std::error_code m_settingsFileError;
    bool m_settingsFileBroken = false;
    // why the broken file's text could not be copied beside it when a setting changed; clear otherwise
    std::error_code m_brokenTextNotKept;
    // what the file holds as far as the model knows: read at start or by a reload, or written by a save
    std::optional<BrantleSettings> m_settingsOnDisk;
    // the file's bytes at that moment (nothing: no file), so that a save can tell a change made since
    std::optional<std::string> m_settingsFileBytes;

    BrantleSettings m_settings;
    std::vector<AppInfo> m_apps;
    LinkHistory m_history;
    DefaultStatus m_status;
    std::map<std::string, std::string> m_profileProblem;
    bool m_accessGranted = false;
    bool m_clipboardShortcutRefused = false;
    std::optional<Rule> m_draftRule;

    ModelViews *m_views = nullptr;

    QTimer *m_saveTimer = nullptr;
    // a settings save waiting to run: copies taken when it was scheduled
    struct SaveWork;
    std::unique_ptr<SaveWork> m_saveWork;

    // the parts the model delegates to, one per area, in the order they are built (each sees only those before
    // it); they live as long as the model
    AppCatalog m_catalog;
    ProfileReader m_profiles;
    LinkRoad m_road;
    PickerChoices m_choices;
    DefaultRole m_role;
    WidgetWriter m_widget;
    SettingsFileWatch *m_fileWatch = nullptr;
};

} // namespace brantle
