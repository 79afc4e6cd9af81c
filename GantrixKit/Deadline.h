// Blocking work run with a time limit: work pools, delayed calls and the one-time value hand-over.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

/// Blocking work run with a time limit: the caller gets the work's value when it comes in time, else nothing. The
/// work is never interrupted; it runs to its end on its own thread and a value that comes too late is dropped. The
/// work therefore must own everything it uses (capture by value or through shared pointers).
namespace gantrix::Deadline
{

/// A bound on how many pieces of work run at the same time; more wait their turn in order.
class Pool final
{
public:
    /// A pool running at most `width` pieces of work at once; a width below 1 sets no bound.
    explicit Pool(int width);
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;
    /// Work already handed over still runs after the pool has gone.
    ~Pool();

    struct State;

private:
    friend void submit(const Pool *pool, std::function<void()> item);
    std::shared_ptr<State> m_state;
};

/// Starts `item` off the calling thread and returns at once: on the pool when one is given, else on a thread of
/// its own.
void submit(const Pool *pool, std::function<void()> item);

/// Calls `action` once, on a shared timer thread, `seconds` from now (at once for 0 or less or no number).
void runAfter(double seconds, std::function<void()> action);

/// The moment `seconds` from now on the steady clock (now for 0 or less or no number; far off at most).
std::chrono::steady_clock::time_point deadlineAfter(double seconds);

/// The one-time hand-over of a call's value: the first `finish` wins, later ones are ignored, and the handler
/// given to `arm` receives the value exactly once, outside the lock, whichever comes first.
template<class V>
class Once final
{
public:
    /// True once a value was delivered.
    bool isDone() const
    {
        const std::lock_guard lock(m_lock);
        return m_result.has_value();
    }

    /// Delivers `value` when nothing was delivered yet.
    void finish(V value)
    {
        std::function<void(V)> handler;
        std::shared_ptr<void> cancellation;
        {
            const std::lock_guard lock(m_lock);
            if (m_result) {
                return;
            }
            m_result = value;
            handler = std::exchange(m_continuation, nullptr);
            cancellation = std::exchange(m_cancellation, nullptr);
        }
        if (handler) {
            handler(std::move(value));
        }
        // the call is over: its cancellation handler goes (outside the lock, as it may be running right now)
        cancellation.reset();
    }

    /// Hands over `handler`; it runs at once when a value was already delivered.
    void arm(std::function<void(V)> handler)
    {
        std::optional<V> delivered;
        {
            const std::lock_guard lock(m_lock);
            if (!m_result) {
                m_continuation = std::move(handler);
                return;
            }
            delivered = m_result;
        }
        handler(std::move(*delivered));
    }

    /// Keeps the call's cancellation handler registered until a value is delivered.
    void holdCancellation(std::shared_ptr<void> registration)
    {
        {
            const std::lock_guard lock(m_lock);
            if (!m_result) {
                m_cancellation = std::move(registration);
                return;
            }
        }
        registration.reset();
    }

private:
    mutable std::mutex m_lock;
    std::function<void(V)> m_continuation;
    std::optional<V> m_result;
    std::shared_ptr<void> m_cancellation;
};

/// The value of a `wait`, stored by the work's thread and read by the waiting one at most once, in time.
template<class T>
struct Box {
    std::mutex lock;
    std::optional<T> stored;
    /// Stands for the semaphore the work signals when it has stored its value.
    std::condition_variable signal;
    bool signalled = false;
};

/// Answers true once the call is over for its caller (value delivered, limit passed or cancelled); long work may
/// ask it and stop early.
using Probe = std::function<bool()>;

namespace detail
{

/// The value type of a piece of work that takes a probe or nothing.
template<class Work>
struct ResultOf {
    using type = std::invoke_result_t<Work>;
};
template<class Work>
requires std::is_invocable_v<Work, const Probe &>
struct ResultOf<Work> {
    using type = std::invoke_result_t<Work, const Probe &>;
};

/// Cancels a call from the caller's stop source.
template<class T>
struct Cancel {
    std::weak_ptr<Once<std::optional<T>>> once;
    void operator()() const
    {
        if (const auto alive = once.lock()) {
            alive->finish(std::nullopt);
        }
    }
};

} // namespace detail

/// Runs `work` (taking a `Probe`, or nothing) off the calling thread with a limit of `seconds`, on `pool` when one is
/// given, and returns at once. `done` receives exactly once, on whichever thread decides: the work's value when it
/// comes in time, else nothing at the limit or when `cancel` is requested (at once, before `run` returns, when it
/// already was). Work whose turn comes after the call is over does not run; work that throws gives nothing.
/// A caller with an event loop hops back to its own thread in `done`.
template<class Work, class Done>
void run(double seconds, const Pool *pool, Work work, Done done, std::stop_token cancel = {})
{
    using T = typename detail::ResultOf<Work>::type;
    using V = std::optional<T>;
    auto once = std::make_shared<Once<V>>();
    if (cancel.stop_possible()) {
        auto registration =
            std::make_shared<std::stop_callback<detail::Cancel<T>>>(std::move(cancel), detail::Cancel<T>{once});
        once->holdCancellation(std::move(registration));
    }
    once->arm(std::function<void(V)>(std::move(done)));
    submit(pool, [once, work = std::move(work)]() mutable {
        if (once->isDone()) {
            return;
        }
        V value;
        try {
            if constexpr (std::is_invocable_v<Work, const Probe &>) {
                const Probe probe = [weak = std::weak_ptr<Once<V>>(once)] {
                    const auto alive = weak.lock();
                    return !alive || alive->isDone();
                };
                value.emplace(work(probe));
            } else {
                value.emplace(work());
            }
        } catch (...) {
            value.reset();
        }
        once->finish(std::move(value));
    });
    runAfter(seconds, [once] {
        once->finish(std::nullopt);
    });
}

/// Runs `work` on a thread of its own and blocks the calling thread until its value comes or `seconds` have
/// passed; nothing in the second case (or when the work throws). A value stored after the limit is never read.
template<class Work>
auto wait(double seconds, Work work) -> std::optional<std::invoke_result_t<Work>>
{
    using T = std::invoke_result_t<Work>;
    auto box = std::make_shared<Box<T>>();
    submit(nullptr, [box, work = std::move(work)]() mutable {
        std::optional<T> value;
        try {
            value.emplace(work());
        } catch (...) {
            value.reset();
        }
        const std::lock_guard lock(box->lock);
        box->stored = std::move(value);
        box->signalled = true;
        box->signal.notify_all();
    });
    std::unique_lock lock(box->lock);
    if (!box->signal.wait_until(lock, deadlineAfter(seconds), [&box] {
            return box->signalled;
        })) {
        return std::nullopt;
    }
    return std::move(box->stored);
}

} // namespace gantrix::Deadline
