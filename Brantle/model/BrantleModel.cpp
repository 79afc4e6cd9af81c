// The central model: loading and saving settings, published state and the operations the interface calls.
#include "Brantle/model/BrantleModel.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include <QTimer>

#include "Brantle/model/SettingsFileWatch.h"
#include "BrantleCore/OwnURL.h"
#include "BrantleCore/WordsSettingsFile.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/JSONFileStore.h"
#include "GantrixKit/TestHost.h"
#include "GantrixKit/Uuid.h"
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
    // each part is given only siblings built before it
    , m_catalog(*this, m_desktop)
    , m_profiles(*this, m_catalog, m_desktop)
    , m_road(*this, m_catalog, m_profiles, m_desktop)
    , m_choices(*this, m_catalog, m_road)
    , m_role(*this, m_catalog, m_choices, m_desktop)
    , m_widget(*this, m_catalog, m_choices)
{
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(saveDelay);
    connect(m_saveTimer, &QTimer::timeout, this, [this] {
        if (m_saveWork) {
            saveNow(m_saveWork->settings);
        }
    });

    loadSettings();
    m_status = DefaultStatus{std::nullopt, std::nullopt, m_selfID};
    m_catalog.refreshApps();
    m_role.refreshDefaultStatus();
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
        m_settingsFileError = outcome.error ? outcome.error : std::make_error_code(std::errc::io_error);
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
        m_catalog.refreshInstalled();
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
    // a broken file whose text could not be kept aside is not written over
    if (m_settingsFileBroken && m_brokenTextNotKept) {
        throw std::runtime_error(Words::settingsFileNotCopied(m_brokenTextNotKept.message()));
    }
    if (m_settingsFileBroken || !writeSettings(m_settings)) {
        throw std::runtime_error(Words::settingsFileUndecodable());
    }
    dropPendingSave();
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
    if (const auto *error = std::get_if<std::error_code>(&decoded)) {
        if (gantrix::isMissingFileError(*error)) {
            // a removed file is written again by the next save
            if (settingsFileLocked()) {
                m_log.info("settings file {} is gone; the next save writes it again", m_store->url.string());
            }
            m_settingsFileError.clear();
            return;
        }
        // never read, so never ours to judge or to save over: as a file unreadable at start
        if (!settingsFileLocked()) {
            m_log.error("settings file {} changed and cannot be read ({}); keeping the current settings and never "
                        "saving over it while it cannot be read",
                m_store->url.string(),
                error->message());
            dropPendingSave();
        }
        m_settingsFileError = *error;
        return;
    }
    // a save from now on writes over this text only with the user's word
    m_settingsFileBytes = text;
    if (auto *problem = std::get_if<SettingsFileProblem>(&decoded)) {
        if (m_settingsFileBroken) {
            return;
        }
        m_settingsFileBroken = true;
        m_brokenTextNotKept.clear();
        // a waiting save would write over the file the user is still fixing
        dropPendingSave();
        std::string notice;
        if (problem->line && problem->column) {
            m_log.error("settings file {} changed and cannot be decoded at line {}, column {}: {}; keeping the current "
                        "settings and not saving over it until it is fixed or a setting is changed",
                m_store->url.string(),
                *problem->line,
                *problem->column,
                problem->message);
            notice = Words::settingsFileBrokenAt(m_context.product().name, *problem->line, *problem->column);
        } else {
            m_log.error("settings file {} changed and cannot be decoded: {}; keeping the current settings and not "
                        "saving over it until it is fixed or a setting is changed",
                m_store->url.string(),
                problem->message);
            notice = Words::settingsFileBroken(m_context.product().name, problem->why);
        }
        Q_EMIT settingsFileProblem(QString::fromStdString(notice));
        return;
    }
    BrantleSettings &settings = std::get<BrantleSettings>(decoded);
    if (m_settingsFileBroken || settingsFileLocked()) {
        m_log.info("settings file {} can be read again", m_store->url.string());
    }
    m_settingsFileBroken = false;
    m_brokenTextNotKept.clear();
    m_settingsFileError.clear();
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
        dropPendingSave();
    } else if (m_saveWork) {
        m_saveWork->settings = next;
    }
    if (next == m_settings) {
        return;
    }
    Q_EMIT willChange();
    m_settings = std::move(next);
    Q_EMIT settingsChanged(m_settings);
    m_catalog.refreshInstalled();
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
        // a changed setting is the user's word: it is saved over the broken file, whose text is kept beside it first
        // as a start keeps it; a text that cannot be kept is not written over
        const std::error_code notKept = gantrix::detail::keepDamagedCopy(m_store->url,
            m_store->subsystem,
            "a setting changed",
            m_settingsFileBytes.value_or(std::string()));
        m_brokenTextNotKept = notKept;
        if (!notKept) {
            m_settingsFileBroken = false;
            m_log.info("a setting changed; saving over the settings file {} again", m_store->url.string());
        }
    }
    scheduleSave();
    m_catalog.refreshInstalled();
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
    if (settingsFileLocked() || m_settingsFileBroken) {
        return;
    }
    // a waiting save is replaced: a burst of changes writes once, with the last state
    m_saveTimer->stop();
    m_saveWork = std::make_unique<SaveWork>(SaveWork{m_settings, *m_store});
    m_saveTimer->start();
}

void BrantleModel::dropPendingSave()
{
    m_saveTimer->stop();
    m_saveWork.reset();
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

} // namespace brantle
