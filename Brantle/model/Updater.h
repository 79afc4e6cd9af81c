// Updater and UpdateNotice: release feed checks and the release offered; it never downloads anything.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/UpdateRules.h"
#include "Platform/Appcast.h"
#include "Platform/UpdateChecker.h"

namespace brantle
{

/// What the update windows show: a release on offer, or the end of a check the user started.
struct UpdateNotice {
    /// The kinds of notice.
    enum class Kind {
        /// A newer release: its display version and its page.
        offer,
        /// A check the user started found nothing newer.
        upToDate,
        /// A check the user started could not read the feed.
        failed,
    };
    Kind kind = Kind::upToDate;
    std::string displayVersion;
    std::optional<std::string> releasePage;
    std::string error;

    bool operator==(const UpdateNotice &) const = default;
};

/// The application's update delegate: starts the feed checks when the build names a feed and a signing key,
/// chooses the release to offer and publishes whether a check can start and which newer version was found. It
/// offers the release page; it never downloads or runs anything.
class Updater final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Updater)

public:
    /// The one updater of the run, made on first use from the main bundle's information and kept.
    static Updater &shared();

    /// An updater for the owner settings `config`: without a feed address and a signing key nothing starts.
    /// `fetch` reads the feed (live: the web); `present` shows a notice (live: a window offering the page).
    Updater(const gantrix::OwnerConfig &config,
        platform::UpdateChecker::Fetch fetch,
        std::function<void(const UpdateNotice &)> present,
        QObject *parent = nullptr);
    ~Updater() override;

    /// Whether a check can start now; false while updates are not set up.
    bool canCheck() const { return m_canCheck; }
    /// The display version of the release the last check found; none after a check that found nothing.
    const std::optional<std::string> &newerVersion() const { return m_newerVersion; }
    /// The running checker; none when updates are not set up.
    platform::UpdateChecker *controller() const { return m_controller; }

    /// The check the user asks for; does nothing when updates are not set up.
    void checkForUpdatesAction();
    /// The item of the feed to offer: the newest release above the running version, the first of equals.
    std::optional<std::size_t> bestUpdate(const std::vector<platform::Appcast::Item> &items) const;
    /// The release record of a feed item.
    static gantrix::AppcastEntry entry(const platform::Appcast::Item &item);
    /// A check found a release: its display version becomes `newerVersion` right after this returns.
    void foundUpdate(const platform::Appcast::Item &item);
    /// A check found nothing: `newerVersion` is cleared right after this returns.
    void foundNothing();
    /// The running version: the main bundle's "CFBundleVersion" when it is text, else "0".
    static std::string runningVersion();

Q_SIGNALS:
    /// `canCheck` changed.
    void canCheckChanged(bool canCheck);
    /// `newerVersion` was set.
    void newerVersionChanged(const std::optional<std::string> &version);

private:
    void setNewerVersion(std::optional<std::string> version);

    bool m_canCheck = false;
    std::optional<std::string> m_newerVersion;
    platform::UpdateChecker *m_controller = nullptr;
    std::function<void(const UpdateNotice &)> m_present;
};

/// Shows a notice as a window; an offer opens the release page when the user asks.
void showUpdateNotice(const UpdateNotice &notice);

} // namespace brantle
