// Updater: starts the release feed checks, picks the release to offer and shows the update notice.
#include "Brantle/model/Updater.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QTimer>

#include "GantrixKit/AppContext.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/ReleaseDay.h"
#include "Platform/HttpFetch.h"

namespace brantle
{

Updater &Updater::shared()
{
    // Created on the first call and never deleted. The user agent is "Brantle/" followed by the
    // app's version.
    static Updater *updater = [] {
        const std::string agent = "Brantle/" + gantrix::AppContext::version();
        return new Updater(
            gantrix::OwnerConfig::main(),
            [agent](const std::string &url) {
                return platform::HttpFetch::get(url, agent);
            },
            &showUpdateNotice);
    }();
    return *updater;
}

Updater::Updater(const gantrix::OwnerConfig &config,
    platform::UpdateChecker::Fetch fetch,
    std::function<void(const UpdateNotice &)> present,
    QObject *parent)
    : QObject(parent)
    , m_present(std::move(present))
{
    // Without both a feed URL and a public key, no checker is made and no schedule starts, so the
    // constructor ends here.
    const auto feed = config.value(gantrix::OwnerConfig::feedUrlKey);
    if (!feed || !config.value(gantrix::OwnerConfig::publicKeyKey)) {
        return;
    }
    // The `QPointer` turns null once this `Updater` is destroyed, so each delegate callback checks
    // it first. `bestUpdate` then offers nothing.
    QPointer<Updater> self(this);
    platform::UpdateChecker::Delegate delegate;
    delegate.bestUpdate = [self](const std::vector<platform::Appcast::Item> &items) {
        return self ? self->bestUpdate(items) : std::nullopt;
    };
    delegate.foundUpdate = [self](const platform::Appcast::Item &item, bool) {
        if (!self) {
            return;
        }
        self->foundUpdate(item);
        // an offer is shown whoever started the check
        if (self->m_present) {
            self->m_present(UpdateNotice{UpdateNotice::Kind::offer, item.displayVersion, item.releasePage, {}});
        }
    };
    // Only a check the user started reports finding nothing. An empty error shows as up to date;
    // any other text shows as a failure. Scheduled checks stay silent.
    delegate.foundNothing = [self](const std::string &error, bool userStarted) {
        if (!self) {
            return;
        }
        self->foundNothing();
        if (userStarted && self->m_present) {
            self->m_present(error.empty() ? UpdateNotice{UpdateNotice::Kind::upToDate, {}, {}, {}}
                                          : UpdateNotice{UpdateNotice::Kind::failed, {}, {}, error});
        }
    };
    m_controller = new platform::UpdateChecker(*feed, std::move(delegate), std::move(fetch), this);
    // The checker's signal is forwarded only when the value differs from the cached `m_canCheck`,
    // so repeats are not re-emitted.
    connect(m_controller, &platform::UpdateChecker::canCheckChanged, this, [self](bool canCheck) {
        if (self && self->m_canCheck != canCheck) {
            self->m_canCheck = canCheck;
            Q_EMIT self->canCheckChanged(canCheck);
        }
    });
    // Read after connecting, so a change between the two steps is still reflected.
    m_canCheck = m_controller->canCheck();
    m_controller->startSchedule();
}

Updater::~Updater() = default;

void Updater::checkForUpdatesAction()
{
    if (m_controller != nullptr) {
        m_controller->checkForUpdates();
    }
}

std::string Updater::runningVersion()
{
    // A missing info object, missing key or non-string value leaves "0" as the running version
    // that feed entries are compared against.
    const nlohmann::json info = gantrix::Bundle::mainInfo();
    if (info.is_object()) {
        const auto found = info.find("CFBundleVersion");
        if (found != info.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return "0";
}

// The day and download are filled in only when the item has a date or a file URL.
gantrix::AppcastEntry Updater::entry(const platform::Appcast::Item &item)
{
    gantrix::AppcastEntry entry;
    entry.version = item.version;
    entry.displayVersion = item.displayVersion;
    if (item.date) {
        entry.day = gantrix::ReleaseDay::fromInstant(*item.date);
    }
    if (item.fileURL) {
        entry.download = gantrix::Url::parse(*item.fileURL);
    }
    return entry;
}

// Returns the position in `items` of the entry the rules chose, matched by version. With duplicate
// versions the first match wins. When nothing is offered, or no item carries the chosen version,
// the result is none.
std::optional<std::size_t> Updater::bestUpdate(const std::vector<platform::Appcast::Item> &items) const
{
    std::vector<gantrix::AppcastEntry> entries;
    entries.reserve(items.size());
    for (const auto &item : items) {
        entries.push_back(entry(item));
    }
    const gantrix::UpdatePick pick =
        gantrix::UpdateRules::pick(entries, runningVersion(), &platform::Appcast::compareVersions);
    const gantrix::AppcastEntry *offer = pick.offer();
    if (offer == nullptr) {
        return std::nullopt;
    }
    const auto found = std::find_if(items.begin(), items.end(), [offer](const platform::Appcast::Item &item) {
        return item.version == offer->version;
    });
    if (found == items.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - items.begin());
}

void Updater::foundUpdate(const platform::Appcast::Item &item)
{
    // set after the report has returned, as the checker expects
    QTimer::singleShot(0, this, [this, version = item.displayVersion] {
        setNewerVersion(version);
    });
}

void Updater::foundNothing()
{
    QTimer::singleShot(0, this, [this] {
        setNewerVersion(std::nullopt);
    });
}

void Updater::setNewerVersion(std::optional<std::string> version)
{
    m_newerVersion = std::move(version);
    // Emitted on every call, even when the version is unchanged.
    Q_EMIT newerVersionChanged(m_newerVersion);
}

} // namespace brantle
