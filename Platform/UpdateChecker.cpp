// UpdateChecker: fetches the update feed daily and on request, and reports the outcome on the main thread.
#include "Platform/UpdateChecker.h"

#include <exception>
#include <memory>
#include <utility>

#include <QThread>
#include <QTimer>

#include "BrantleCore/WordsDesktop.h"
#include "Platform/PlatformError.h"

namespace platform
{

namespace
{

// Filled by the worker thread and read by the finished handler on the main thread; an empty
// `error` means the fetch and the parse both succeeded.
struct FetchResult {
    std::vector<Appcast::Item> items;
    std::string error;
};

} // namespace

UpdateChecker::UpdateChecker(std::string feedUrl, Delegate delegate, Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_feedUrl(std::move(feedUrl))
    , m_delegate(std::move(delegate))
    , m_fetch(std::move(fetch))
    , m_timer(new QTimer(this))
{
    // The timer fires once per start and re-arms itself with `m_every` before each check, so the
    // first delay can differ from the rest: startSchedule(1 min, 24 h) checks after a minute, then
    // every 24 hours.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timer->setInterval(m_every);
        m_timer->start();
        checkInBackground();
    });
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::checkForUpdates()
{
    check(true);
}

void UpdateChecker::checkInBackground()
{
    check(false);
}

void UpdateChecker::startSchedule(std::chrono::milliseconds first, std::chrono::milliseconds every)
{
    m_every = every;
    m_timer->setInterval(first);
    m_timer->start();
}

void UpdateChecker::check(bool userStarted)
{
    // A request made while a check runs is dropped, not queued, whether the user or the schedule
    // asked.
    if (m_checking) {
        return;
    }
    m_checking = true;
    Q_EMIT canCheckChanged(false);

    // Held by both the thread's lambda and the finished handler, so it outlives whichever of them
    // ends first.
    auto result = std::make_shared<FetchResult>();
    // the thread owns copies only, so a check that outlives the updater touches nothing of it
    QThread *worker = QThread::create([fetch = m_fetch, url = m_feedUrl, result] {
        // no exception may leave the thread: a fetch that throws fails like one that answers with its error
        try {
            const gantrix::Expected<std::string> feed = fetch(url);
            if (!feed) {
                result->error = feed.describe();
                return;
            }
            const gantrix::Expected<std::vector<Appcast::Item>> items = Appcast::parse(*feed);
            if (!items) {
                result->error = items.describe();
                return;
            }
            result->items = *items;
        } catch (const std::exception &error) {
            platformLog().error("the update check failed: {}", error.what());
            result->error = brantle::Words::updateFeedUnreadable();
        } catch (...) {
            result->error = brantle::Words::updateFeedUnreadable();
        }
    });
    // The thread object deletes itself once its run ends; nothing else keeps a pointer to it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The signal is emitted from the worker thread, so with `this` as context the handler runs on
    // this object's thread, and not at all once the checker is destroyed.
    connect(worker, &QThread::finished, this, [this, result, userStarted] {
        finish(result->items, result->error, userStarted);
    });
    worker->start();
}

void UpdateChecker::finish(const std::vector<Appcast::Item> &items, const std::string &error, bool userStarted)
{
    m_checking = false;
    Q_EMIT canCheckChanged(true);
    std::optional<std::size_t> best;
    // A failed fetch never reaches `bestUpdate`; without that delegate nothing is ever offered.
    if (error.empty() && m_delegate.bestUpdate) {
        best = m_delegate.bestUpdate(items);
    }
    // An index past the end counts as nothing found, with an empty error: 3 items and an answer of
    // 5 call `foundNothing("")`.
    if (best && *best < items.size()) {
        if (m_delegate.foundUpdate) {
            m_delegate.foundUpdate(items[*best], userStarted);
        }
    } else if (m_delegate.foundNothing) {
        m_delegate.foundNothing(error, userStarted);
    }
}

} // namespace platform
