// Work pools, the shared timer thread and deadlines behind running blocking work with a time limit.
#include "GantrixKit/Deadline.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace gantrix::Deadline
{

struct Pool::State {
    std::mutex lock;
    std::deque<std::function<void()>> items;
    int running = 0;
    int width = 0;
};

namespace
{

using Clock = std::chrono::steady_clock;

/// Runs the pool's items in order until none is left; then the thread ends.
void drain(const std::shared_ptr<Pool::State> &state)
{
    while (true) {
        std::function<void()> item;
        {
            const std::lock_guard lock(state->lock);
            if (state->items.empty()) {
                --state->running;
                return;
            }
            item = std::move(state->items.front());
            state->items.pop_front();
        }
        item();
    }
}

/// One thread that runs every timed action at its moment, in order.
class Timer final
{
public:
    Timer()
        : m_thread([this] {
            loop();
        })
    {
    }
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;
    ~Timer()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void add(Clock::time_point at, std::function<void()> action)
    {
        {
            const std::lock_guard lock(m_lock);
            m_actions.emplace(at, std::move(action));
        }
        m_wake.notify_all();
    }

private:
    void loop()
    {
        std::unique_lock lock(m_lock);
        while (!m_stopping) {
            if (m_actions.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto first = m_actions.begin();
            if (Clock::now() < first->first) {
                m_wake.wait_until(lock, first->first);
                continue;
            }
            std::function<void()> action = std::move(first->second);
            m_actions.erase(first);
            lock.unlock();
            action();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::function<void()>> m_actions;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

Pool::Pool(int width)
    : m_state(std::make_shared<State>())
{
    m_state->width = width;
}

Pool::~Pool() = default;

void submit(const Pool *pool, std::function<void()> item)
{
    if (pool == nullptr) {
        std::thread(std::move(item)).detach();
        return;
    }
    const std::shared_ptr<Pool::State> &state = pool->m_state;
    {
        const std::lock_guard lock(state->lock);
        state->items.push_back(std::move(item));
        if (state->width >= 1 && state->running >= state->width) {
            return;
        }
        ++state->running;
    }
    // the thread keeps the pool's state, so queued work outlives the pool
    std::thread([state] {
        drain(state);
    }).detach();
}

Clock::time_point deadlineAfter(double seconds)
{
    // about thirty years: later moments would overflow the clock
    constexpr double farOff = 1.0e9;
    const double bounded = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, farOff);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

void runAfter(double seconds, std::function<void()> action)
{
    static Timer timer;
    timer.add(deadlineAfter(seconds), std::move(action));
}

} // namespace gantrix::Deadline
