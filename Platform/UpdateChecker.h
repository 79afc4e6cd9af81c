// UpdateChecker: checks an update feed daily and on request; it never downloads or runs anything.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/Appcast.h"

class QTimer;

namespace platform
{

/// Checks an update feed once a day and when asked: fetches it away from the main thread, lets the delegate choose
/// the release to offer and tells it the outcome on the main thread. It offers; it never downloads or runs anything.
class UpdateChecker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateChecker)

public:
    /// What the application decides and is told; every call runs on the main thread.
    struct Delegate {
        /// The index of the release to offer among the feed's items, or none.
        std::function<std::optional<std::size_t>(const std::vector<Appcast::Item> &items)> bestUpdate;
        /// A check found this release to offer.
        std::function<void(const Appcast::Item &item, bool userStarted)> foundUpdate;
        /// A check found nothing to offer; `error` says why when the feed could not be read ("" otherwise).
        std::function<void(const std::string &error, bool userStarted)> foundNothing;
    };
    /// Reads the feed at an address, blocking; throws with the reason. Runs away from the main thread.
    using Fetch = std::function<gantrix::Expected<std::string>(const std::string &url)>;

    /// The automatic checks: the first one a minute after start, then once a day.
    static constexpr std::chrono::minutes firstCheck{1};
    /// The time between two automatic checks.
    static constexpr std::chrono::hours interval{24};

    /// An updater for the feed at `feedUrl`, read through `fetch` (the live one is `HttpFetch::get`).
    UpdateChecker(std::string feedUrl, Delegate delegate, Fetch fetch, QObject *parent = nullptr);
    ~UpdateChecker() override;

    /// True while no check runs, so one can start now.
    bool canCheck() const { return !m_checking; }
    /// Starts a check the user asked for; does nothing while one runs.
    void checkForUpdates();
    /// Starts a check of the schedule; does nothing while one runs.
    void checkInBackground();
    /// Starts the automatic checks.
    void startSchedule(std::chrono::milliseconds first = firstCheck, std::chrono::milliseconds every = interval);
    /// The feed's address.
    const std::string &feedUrl() const { return m_feedUrl; }

Q_SIGNALS:
    /// `canCheck` changed.
    void canCheckChanged(bool canCheck);

private:
    void check(bool userStarted);
    void finish(const std::vector<Appcast::Item> &items, const std::string &error, bool userStarted);

    std::string m_feedUrl;
    Delegate m_delegate;
    Fetch m_fetch;
    bool m_checking = false;
    QTimer *m_timer = nullptr;
    std::chrono::milliseconds m_every = interval;
};

} // namespace platform
