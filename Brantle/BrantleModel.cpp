#include "Brantle/BrantleModel.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include <QTimer>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/TestHost.h"
#include "GantrixKit/Uuid.h"
#include "GantrixUI/AppContext.h"
#include "GantrixUI/PermissionMonitor.h"
#include "Platform/Accessibility.h"
#include "Platform/AppRegistry.h"
#include "Platform/AppleScript.h"
#include "Platform/Launcher.h"
#include "Platform/RunningApps.h"

namespace brantle
{

namespace
{

constexpr auto saveDelay = std::chrono::milliseconds(300);

std::string ownScheme()
{
    const nlohmann::json info = gantrix::Bundle::mainInfo();
    if (info.is_object()) {
        const auto found = info.find("BrantleURLScheme");
        // used unchanged when it is text, even an empty one
        if (found != info.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return "brantle";
}

std::filesystem::path homeFolder()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return std::filesystem::temp_directory_path() / "brantle-no-browser-data";
}

} // namespace

BrantleModel::BrantleModel(const gantrix::AppContext &context, DebugOptions debug, QObject *parent)
    : BrantleModel(context, std::move(debug), SystemCalls::live(), Desktop{}, parent)
{
}

BrantleModel::BrantleModel(const gantrix::AppContext &context,
    DebugOptions debug,
    SystemCalls system,
    Desktop desktop,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_debug(std::move(debug))
    , m_selfID(context.bundleId())
    , m_scheme(ownScheme())
    , m_store{context.folders().app / "settings.json", context.bundleId()}
    , m_log(context.bundleId(), "links")
    , m_desktop(std::move(desktop))
    , m_widgetKey(gantrix::Uuid::random().text())
    // browsers keep their data under the home folder on this platform; the test host never reads real ones
    , m_browserData(
          gantrix::TestHost::active ? std::filesystem::temp_directory_path() / "brantle-no-browser-data" : homeFolder())
    , m_system(std::move(system))
    , m_saveTimer(new QTimer(this))
{
    fillDesktop();
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(saveDelay);
    connect(m_saveTimer, &QTimer::timeout, this, [this] {
        if (m_saveWork) {
            save(m_saveWork->store, m_saveWork->settings, m_log);
        }
    });

    loadSettings();
    m_status = DefaultStatus{std::nullopt, std::nullopt, m_selfID};
    refreshApps();
    refreshDefaultStatus();
    m_accessGranted = m_debug.pretendAccess
        ? *m_debug.pretendAccess
        : gantrix::PermissionMonitor::isGranted(gantrix::Permission::accessibility());
}

BrantleModel::~BrantleModel() = default;

void BrantleModel::fillDesktop()
{
    if (m_desktop.registry == nullptr) {
        m_desktop.registry = &platform::liveAppRegistry();
    }
    if (m_desktop.launcher == nullptr) {
        m_desktop.launcher = &platform::liveLauncher();
    }
    if (m_desktop.accessibility == nullptr) {
        m_desktop.accessibility = &platform::liveAccessibility();
    }
    if (m_desktop.appleScript == nullptr) {
        m_desktop.appleScript = &platform::liveAppleScript();
    }
    if (!m_desktop.runningApps) {
        platform::AppRegistry *registry = m_desktop.registry;
        std::string self = m_selfID;
        m_desktop.runningApps = [registry, self] {
            return platform::runningApps(*registry, self);
        };
    }
}

void BrantleModel::loadSettings()
{
    gantrix::StoreLoadOutcome outcome;
    std::optional<BrantleSettings> loaded = m_store.load(outcome);
    using Status = gantrix::StoreLoadOutcome::Status;
    if (outcome.status == Status::unreadable || outcome.status == Status::undecodable) {
        // a file that is there but cannot be read (or set aside) holds the user's settings: never write over it
        m_settingsFileLocked = true;
        m_log.error("settings file {} cannot be read ({}); running on the defaults and never saving over it",
            m_store.url.string(),
            outcome.error ? outcome.error.message() : std::string("cannot be decoded or moved aside"));
    }
    m_settings = loaded ? std::move(*loaded) : BrantleSettings{};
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
    // the reason was logged at start
    if (m_settingsFileLocked) {
        return;
    }
    // a waiting save is replaced: a burst of changes writes once, with the last state
    m_saveTimer->stop();
    m_saveWork = SaveWork{m_settings, m_store};
    m_saveTimer->start();
}

void BrantleModel::save(const gantrix::JSONFileStore<BrantleSettings> &store,
    const BrantleSettings &settings,
    const gantrix::Log &log)
{
    try {
        store.save(settings);
    } catch (const std::exception &error) {
        log.error("save settings failed: {}", error.what());
    }
}

void BrantleModel::performPendingSave()
{
    if (m_saveTimer->isActive() && m_saveWork) {
        m_saveTimer->stop();
        save(m_saveWork->store, m_saveWork->settings, m_log);
    }
    m_saveWork.reset();
}

bool BrantleModel::savePending() const
{
    return m_saveTimer->isActive();
}

} // namespace brantle
