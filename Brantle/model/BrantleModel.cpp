#include "Brantle/model/BrantleModel.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include <QTimer>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/DefaultRole.h"
#include "Brantle/model/LinkRoad.h"
#include "Brantle/model/PickerChoices.h"
#include "Brantle/model/SettingsFileWatch.h"
#include "Brantle/model/WidgetWriter.h"
#include "BrantleCore/OwnURL.h"
#include "BrantleCore/WordsSettingsFile.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/TestHost.h"
#include "GantrixKit/Uuid.h"
#include "GantrixUI/foundation/AppContext.h"
#include "GantrixUI/foundation/PermissionMonitor.h"

namespace brantle
{

struct BrantleModel::SaveWork {
    BrantleSettings settings;
    gantrix::JSONFileStore<BrantleSettings> store;
};

namespace
{

constexpr auto saveDelay = std::chrono::milliseconds(300);

std::filesystem::path homeFolder()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return std::filesystem::temp_directory_path() / "brantle-no-browser-data";
}

} // namespace

BrantleModel::BrantleModel(const gantrix::AppContext &context,
    DebugOptions debug,
    const Desktop &desktop,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_debug(std::move(debug))
    , m_selfID(context.bundleId())
    , m_scheme(OwnURL::scheme())
    , m_store(std::make_unique<const gantrix::JSONFileStore<BrantleSettings>>(
          gantrix::JSONFileStore<BrantleSettings>{context.folders().app / "settings.json", context.bundleId()}))
    , m_log(context.bundleId(), "links")
    , m_desktop(desktop)
    , m_widgetKey(gantrix::Uuid::random().text())
    // browsers keep their data under the home folder on this platform; the test host never reads real ones
    , m_browserData(
          gantrix::TestHost::active ? std::filesystem::temp_directory_path() / "brantle-no-browser-data" : homeFolder())
    , m_saveTimer(new QTimer(this))
{
    m_catalog = std::make_unique<AppCatalog>(*this);
    m_role = std::make_unique<DefaultRole>(*this);
    m_profiles = std::make_unique<ProfileReader>(*this);
    m_road = std::make_unique<LinkRoad>(*this);
    m_choices = std::make_unique<PickerChoices>(*this);
    m_widget = std::make_unique<WidgetWriter>(*this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(saveDelay);
    connect(m_saveTimer, &QTimer::timeout, this, [this] {
        if (m_saveWork) {
            saveNow(m_saveWork->settings);
        }
    });

    loadSettings();
    m_status = DefaultStatus{std::nullopt, std::nullopt, m_selfID};
    refreshApps();
    refreshDefaultStatus();
    m_accessGranted = m_debug.pretendAccess
        ? *m_debug.pretendAccess
        : gantrix::PermissionMonitor::isGranted(gantrix::Permission::accessibility(), m_desktop.accessibility);
}

BrantleModel::~BrantleModel() = default;

const gantrix::JSONFileStore<BrantleSettings> &BrantleModel::store() const
{
    return *m_store;
}

void BrantleModel::loadSettings()
{
    gantrix::StoreLoadOutcome outcome;
    std::optional<BrantleSettings> loaded = m_store->load(outcome);
    using Status = gantrix::StoreLoadOutcome::Status;
    if (outcome.status == Status::unreadable) {
        // a file that is there but cannot be read holds the user's settings: never write over it
        m_settingsFileLocked = true;
        m_log.error("settings file {} cannot be read ({}); running on the defaults and never saving over it",
            m_store->url.string(),
            outcome.error ? outcome.error.message() : std::string("unknown error"));
    } else if (outcome.status == Status::undecodable) {
        // its contents are lost either way; keeping it would lose every change of this run too
        m_log.error("settings file {} cannot be decoded or moved aside ({}); the next save replaces it",
            m_store->url.string(),
            outcome.error ? outcome.error.message() : std::string("unknown error"));
    }
    if (loaded) {
        m_settingsOnDisk = *loaded;
    }
    m_settingsFileBytes = outcome.bytes;
    m_settings = loaded ? std::move(*loaded) : BrantleSettings{};
}

bool BrantleModel::writeSettings(const BrantleSettings &settings)
{
    std::optional<BrantleSettings> written = m_store->saveChange(settings, m_settingsOnDisk, m_settingsFileBytes);
    if (!written) {
        // a hand edit in progress: the reload tells the user and holds saves until it decodes or a setting changes
        reloadSettingsFile();
        return false;
    }
    // the watch then sees this very record and leaves it alone
    m_settingsOnDisk = *written;
    if (*written != m_settings) {
        Q_EMIT willChange();
        m_settings = std::move(*written);
        Q_EMIT settingsChanged(m_settings);
        refreshInstalled();
    }
    return true;
}

void BrantleModel::saveNow(const BrantleSettings &settings)
{
    try {
        if (!writeSettings(settings)) {
            m_log.error("save settings failed: the settings file was changed and cannot be decoded");
        }
    } catch (const std::exception &error) {
        m_log.error("save settings failed: {}", error.what());
    }
}

void BrantleModel::saveSettingsNow()
{
    if (!writeSettings(m_settings)) {
        throw std::runtime_error("the settings file was changed by something else and cannot be decoded");
    }
    m_saveTimer->stop();
    m_saveWork.reset();
}

void BrantleModel::watchSettingsFile()
{
    if (m_fileWatch != nullptr) {
        return;
    }
    m_fileWatch = new SettingsFileWatch(m_store->url, this);
    connect(m_fileWatch, &SettingsFileWatch::changed, this, &BrantleModel::reloadSettingsFile);
}

void BrantleModel::reloadSettingsFile()
{
    std::string text;
    auto decoded = readSettingsFile(m_store->url, &text);
    if (std::holds_alternative<std::error_code>(decoded)) {
        // a removed file is written again by the next save; an unreadable one was never ours to judge
        return;
    }
    // a save from now on writes over this text only with the user's word
    m_settingsFileBytes = text;
    if (auto *problem = std::get_if<SettingsFileProblem>(&decoded)) {
        if (m_settingsFileBroken) {
            return;
        }
        m_settingsFileBroken = true;
        // a waiting save would write over the file the user is still fixing
        m_saveTimer->stop();
        m_saveWork.reset();
        std::string notice;
        if (problem->line && problem->column) {
            m_log.error("settings file {} changed and cannot be decoded at line {}, column {}: {}; keeping the current "
                        "settings and not saving over it until it is fixed or a setting is changed",
                m_store->url.string(),
                *problem->line,
                *problem->column,
                problem->message);
            notice = Words::settingsFileBrokenAt(*problem->line, *problem->column);
        } else {
            m_log.error("settings file {} changed and cannot be decoded: {}; keeping the current settings and not "
                        "saving over it until it is fixed or a setting is changed",
                m_store->url.string(),
                problem->message);
            notice = Words::settingsFileBroken(problem->message);
        }
        Q_EMIT settingsFileProblem(QString::fromStdString(notice));
        return;
    }
    BrantleSettings &settings = std::get<BrantleSettings>(decoded);
    if (m_settingsFileBroken || m_settingsFileLocked) {
        m_log.info("settings file {} can be read again", m_store->url.string());
    }
    m_settingsFileBroken = false;
    m_settingsFileLocked = false;
    // our own save, or a file that says what the model holds already
    if (settings == m_settings || (m_settingsOnDisk && settings == *m_settingsOnDisk)) {
        m_settingsOnDisk = std::move(settings);
        return;
    }
    m_log.info("settings file {} changed by something else; reloaded", m_store->url.string());
    // the file is the newer word; a change still waiting to be saved is re-applied to it, not dropped
    BrantleSettings next = settings;
    if (m_saveWork && m_saveTimer->isActive()) {
        next = gantrix::JSONFileStore<BrantleSettings>::reapply(m_settingsOnDisk.value_or(BrantleSettings{}),
            m_saveWork->settings,
            settings);
    }
    m_settingsOnDisk = std::move(settings);
    if (next == *m_settingsOnDisk) {
        m_saveTimer->stop();
        m_saveWork.reset();
    } else if (m_saveWork) {
        m_saveWork->settings = next;
    }
    if (next == m_settings) {
        return;
    }
    Q_EMIT willChange();
    m_settings = std::move(next);
    Q_EMIT settingsChanged(m_settings);
    refreshInstalled();
}

void BrantleModel::setSettings(BrantleSettings settings)
{
    const BrantleSettings previous = m_settings;
    Q_EMIT willChange();
    m_settings = std::move(settings);
    Q_EMIT settingsChanged(m_settings);
    if (m_settings == previous) {
        return;
    }
    if (m_settingsFileBroken) {
        // a changed setting is the user's word: it is saved over the broken file
        m_settingsFileBroken = false;
        m_log.info("a setting changed; saving over the settings file {} again", m_store->url.string());
    }
    scheduleSave();
    refreshInstalled();
}

void BrantleModel::editSettings(const std::function<void(BrantleSettings &)> &change)
{
    BrantleSettings copy = m_settings;
    change(copy);
    setSettings(std::move(copy));
}

void BrantleModel::setApps(std::vector<AppInfo> apps)
{
    Q_EMIT willChange();
    m_apps = std::move(apps);
    Q_EMIT appsChanged(m_apps);
}

void BrantleModel::setHistory(LinkHistory history)
{
    Q_EMIT willChange();
    m_history = std::move(history);
    Q_EMIT historyChanged(m_history);
}

void BrantleModel::setStatus(DefaultStatus status)
{
    Q_EMIT willChange();
    m_status = std::move(status);
    Q_EMIT statusChanged(m_status);
}

void BrantleModel::setProfileProblem(std::map<std::string, std::string> problems)
{
    Q_EMIT willChange();
    m_profileProblem = std::move(problems);
    Q_EMIT profileProblemChanged(m_profileProblem);
}

void BrantleModel::setAccessGranted(bool granted)
{
    Q_EMIT willChange();
    m_accessGranted = granted;
    Q_EMIT accessGrantedChanged(m_accessGranted);
}

void BrantleModel::setClipboardShortcutRefused(bool refused)
{
    Q_EMIT willChange();
    m_clipboardShortcutRefused = refused;
    Q_EMIT clipboardShortcutRefusedChanged(m_clipboardShortcutRefused);
}

void BrantleModel::setDraftRule(std::optional<Rule> rule)
{
    Q_EMIT willChange();
    m_draftRule = std::move(rule);
    Q_EMIT draftRuleChanged(m_draftRule);
}

void BrantleModel::sendChangeNotice()
{
    Q_EMIT willChange();
}

void BrantleModel::scheduleSave()
{
    // the reason was logged at start, or when the file stopped decoding
    if (m_settingsFileLocked || m_settingsFileBroken) {
        return;
    }
    // a waiting save is replaced: a burst of changes writes once, with the last state
    m_saveTimer->stop();
    m_saveWork = std::make_unique<SaveWork>(SaveWork{m_settings, *m_store});
    m_saveTimer->start();
}

void BrantleModel::performPendingSave()
{
    if (m_saveTimer->isActive() && m_saveWork) {
        m_saveTimer->stop();
        saveNow(m_saveWork->settings);
    }
    m_saveWork.reset();
}

bool BrantleModel::savePending() const
{
    return m_saveTimer->isActive();
}

// ---- Delegated to the parts ----

const std::set<std::string> &BrantleModel::installed() const
{
    return m_catalog->installed();
}

const std::map<std::string, std::string> &BrantleModel::safetyNets() const
{
    return m_catalog->safetyNets();
}

const HandOffLog &BrantleModel::handOffs() const
{
    return m_road->handOffs();
}

const gantrix::GrantWatch &BrantleModel::defaultWatch() const
{
    return m_role->defaultWatch();
}

bool BrantleModel::givingBack() const
{
    return m_role->givingBack();
}

void BrantleModel::handle(const Request &request, bool cold, double arrival)
{
    m_road->handle(request, cold, arrival);
}

Router::Context BrantleModel::routerContext(gantrix::Date now) const
{
    return m_road->routerContext(now);
}

void BrantleModel::deliver(const Decision &decision, const Request &request, double arrival, double decided, bool cold)
{
    m_road->deliver(decision, request, arrival, decided, cold);
}

void BrantleModel::record(const Request &request,
    const Decision &decision,
    std::optional<double> handOff,
    double arrival,
    double decided,
    bool cold)
{
    m_road->record(request, decision, handOff, arrival, decided, cold);
}

void BrantleModel::handOffFailed(const gantrix::Error &error,
    const Target &target,
    const Decision &decision,
    const Request &request)
{
    m_road->handOffFailed(error, target, decision, request);
}

void BrantleModel::deliverFallback(const Decision &decision,
    const Request &request,
    const std::optional<std::string> &failedApp)
{
    m_road->deliverFallback(decision, request, failedApp);
}

void BrantleModel::openWithDefaultApp(const Decision &decision)
{
    m_road->openWithDefaultApp(decision);
}

void BrantleModel::handed(QPointer<BrantleModel> model,
    const gantrix::Expected<void> &result,
    const Target &target,
    const gantrix::Url &link,
    double start,
    const std::function<void(const gantrix::Expected<void> &)> &followUp)
{
    LinkRoad::handed(std::move(model), result, target, link, start, followUp);
}

void BrantleModel::openClipboard()
{
    m_road->openClipboard();
}

void BrantleModel::debugLog(const nlohmann::json &event) const
{
    m_road->debugLog(event);
}

const std::vector<LinkKind> &BrantleModel::kindList()
{
    return AppCatalog::kindList();
}

const QIcon &BrantleModel::placeholderIcon()
{
    return AppCatalog::placeholderIcon();
}

void BrantleModel::refreshApps()
{
    m_catalog->refreshApps();
}

std::vector<AppInfo> BrantleModel::scanApps(const gantrix::Url &url, std::string_view selfID) const
{
    return m_catalog->scanApps(url, selfID);
}

void BrantleModel::refreshInstalled()
{
    m_catalog->refreshInstalled();
}

std::vector<AppInfo> BrantleModel::appsOpening(const gantrix::Url &url) const
{
    return m_catalog->appsOpening(url);
}

std::optional<std::string> BrantleModel::appURL(std::string_view id) const
{
    return m_catalog->appURL(id);
}

std::string BrantleModel::appName(std::string_view id) const
{
    return m_catalog->appName(id);
}

std::string BrantleModel::nameOnDisk(std::string_view id) const
{
    return m_catalog->nameOnDisk(id);
}

std::optional<std::string> BrantleModel::findApp(std::string_view text) const
{
    return m_catalog->findApp(text);
}

QIcon BrantleModel::icon(std::string_view id) const
{
    return m_catalog->icon(id);
}

void BrantleModel::refreshDefaultStatus()
{
    m_role->refreshDefaultStatus();
}

std::optional<std::string> BrantleModel::handlerID(std::string_view scheme) const
{
    return m_role->handlerID(scheme);
}

std::optional<std::string> BrantleModel::currentHandler(const LinkKind &kind) const
{
    return m_role->currentHandler(kind);
}

void BrantleModel::offerActivation(platform::Activation activation)
{
    m_activation = std::move(activation);
    m_activationTaken = false;
}

platform::Activation BrantleModel::takeActivation()
{
    if (!m_activation.empty()) {
        m_activationTaken = true;
    }
    return std::exchange(m_activation, {});
}

bool BrantleModel::withdrawActivation()
{
    m_activation = {};
    return std::exchange(m_activationTaken, false);
}

void BrantleModel::makeDefault(std::function<void(const std::string &reason)> failed)
{
    m_role->makeDefault(std::move(failed));
}

void BrantleModel::takeOver(const LinkKind &kind)
{
    m_role->takeOver(kind);
}

void BrantleModel::giveBack(const LinkKind &kind, std::function<void()> done)
{
    m_role->giveBack(kind, std::move(done));
}

void BrantleModel::giveBackWeb(std::function<void()> done)
{
    m_role->giveBackWeb(std::move(done));
}

std::string BrantleModel::giveBackName(const LinkKind &kind) const
{
    return m_role->giveBackName(kind);
}

std::string BrantleModel::previousBrowserName() const
{
    return m_role->previousBrowserName();
}

std::optional<std::string> BrantleModel::ifInstalled(const std::string &id) const
{
    return m_role->ifInstalled(id);
}

std::vector<LinkKind> BrantleModel::kindsHeld() const
{
    return m_role->kindsHeld();
}

void BrantleModel::stopUsing(std::function<void(std::vector<GiveBackResult>)> finished)
{
    m_role->stopUsing(std::move(finished));
}

const std::optional<GiveBackResult> &BrantleModel::lastGiveBack() const
{
    return m_role->lastGiveBack();
}

void BrantleModel::setHandlers(const std::string &app, std::vector<std::string> schemes, std::function<void()> done)
{
    m_role->setHandlers(app, std::move(schemes), std::move(done));
}

void BrantleModel::refreshProfiles(const std::string &id, bool askOnRefusal)
{
    m_profiles->refreshProfiles(id, askOnRefusal);
}

void BrantleModel::chooseProfileFolder(const std::string &id)
{
    m_profiles->chooseProfileFolder(id);
}

void BrantleModel::addProfile(const std::string &id, std::string_view folder, std::string_view name)
{
    m_profiles->addProfile(id, folder, name);
}

BrantleModel::ProfileRead BrantleModel::readProfiles(const std::string &id,
    const KnownBrowser &browser,
    const std::vector<std::filesystem::path> &folders)
{
    return m_profiles->readProfiles(id, browser, folders);
}

std::optional<std::filesystem::path> BrantleModel::grantedFolder(const std::string &id)
{
    return m_profiles->grantedFolder(id);
}

const std::shared_ptr<const WidgetState> &BrantleModel::lastWidget() const
{
    return m_widget->lastWidget();
}

void BrantleModel::refreshWidget()
{
    m_widget->refreshWidget();
}

std::vector<Browsers::Choice> BrantleModel::choices(const gantrix::Url &link) const
{
    return m_choices->choices(link);
}

void BrantleModel::choose(const Target &target, const PickerRequest &request, bool remember)
{
    m_choices->choose(target, request, remember);
}

std::optional<std::pair<Decision, std::string>>
BrantleModel::test(std::string_view text, const Source &source, const Keys &keys) const
{
    return m_choices->test(text, source, keys);
}

std::string BrantleModel::newRule(const std::optional<std::string> &site,
    const std::optional<std::string> &fromApp,
    const std::string &browser,
    const std::optional<std::string> &profile)
{
    return m_choices->newRule(site, fromApp, browser, profile);
}

Words::Names BrantleModel::names() const
{
    return m_choices->names();
}

void BrantleModel::makeRule(const LinkHistory::Entry &entry)
{
    m_choices->makeRule(entry);
}

} // namespace brantle
