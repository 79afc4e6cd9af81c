// Tests of Deadline: values in time, abandoned slow work, full pools, cancellation and throws.
#include "GantrixKit/Deadline.h"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>

#include <gtest/gtest.h>

namespace Deadline = gantrix::Deadline;
using namespace std::chrono_literals;

namespace
{

/// Long enough never to pass in a test run; shorter limits are the ones a test expects to pass.
constexpr double generous = 30;
constexpr double shortLimit = 0.05;
/// A limit that a job just started on a fresh thread reaches before it passes.
constexpr double slowLimit = 0.25;

/// What a call handed to its caller, and how often.
struct Outcome {
    std::atomic<int> calls{0};
    std::promise<std::optional<int>> promise;
    std::future<std::optional<int>> future = promise.get_future();

    /// True once the caller got its value.
    bool arrived() const { return future.wait_for(0s) == std::future_status::ready; }
    /// The value; fails the test instead of hanging when none comes.
    std::optional<int> value()
    {
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no value came";
            return -1;
        }
        return future.get();
    }
};

/// The caller's handler; owns the outcome, so a late hand-over never touches a finished test.
auto handTo(const std::shared_ptr<Outcome> &outcome)
{
    return [outcome](std::optional<int> value) {
        if (outcome->calls.fetch_add(1) == 0) {
            outcome->promise.set_value(value);
        }
    };
}

/// True when the future is ready within a bound that only a fault can pass.
template<class T>
bool comes(const std::future<T> &future)
{
    return future.wait_for(20s) == std::future_status::ready;
}

/// A slow job: it tells that it started, blocks until the test opens the gate, and tells what its probe answered
/// at its end.
struct Gate {
    std::latch open{1};
    std::promise<void> startedPromise;
    std::future<void> started = startedPromise.get_future();
    std::promise<bool> probePromise;
    std::future<bool> probeAtEnd = probePromise.get_future();
    std::atomic<bool> ran{false};

    int work(const Deadline::Probe &probe)
    {
        ran = true;
        startedPromise.set_value();
        open.wait();
        probePromise.set_value(probe ? probe() : false);
        return 7;
    }
};

} // namespace

TEST(DeadlineOnce, FirstValueWinsAndReachesTheHandlerOnce)
{
    std::vector<int> seen;
    Deadline::Once<int> early;
    early.finish(1);
    early.finish(2);
    EXPECT_TRUE(early.isDone());
    early.arm([&seen](int v) {
        seen.push_back(v);
    });

    Deadline::Once<int> late;
    EXPECT_FALSE(late.isDone());
    late.arm([&seen](int v) {
        seen.push_back(v);
    });
    late.finish(3);
    late.finish(4);
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
}

TEST(Deadline, WorkInTimeGivesItsValue)
{
    auto outcome = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        nullptr,
        [] {
            return 42;
        },
        handTo(outcome));
    EXPECT_EQ(outcome->value(), 42);

    auto probed = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        nullptr,
        [](const Deadline::Probe &probe) {
            return probe() ? 1 : 2;
        },
        handTo(probed));
    EXPECT_EQ(probed->value(), 2);
}

TEST(Deadline, SlowWorkIsAbandonedWithoutBlockingTheCaller)
{
    auto gate = std::make_shared<Gate>();
    auto outcome = std::make_shared<Outcome>();
    Deadline::run(
        slowLimit,
        nullptr,
        [gate](const Deadline::Probe &probe) {
            return gate->work(probe);
        },
        handTo(outcome));
    // the caller is back and gets nothing at the limit while the job still hangs
    EXPECT_EQ(outcome->value(), std::nullopt);
    ASSERT_TRUE(comes(gate->started));

    gate->open.count_down();
    ASSERT_TRUE(comes(gate->probeAtEnd));
    EXPECT_TRUE(gate->probeAtEnd.get());
    EXPECT_EQ(outcome->calls, 1);

    // a limit already passed: nothing, whether or not the job got to start
    for (const double limit : {0.0, -1.0}) {
        SCOPED_TRACE(limit);
        auto late = std::make_shared<Gate>();
        auto nothing = std::make_shared<Outcome>();
        Deadline::run(
            limit,
            nullptr,
            [late](const Deadline::Probe &probe) {
                return late->work(probe);
            },
            handTo(nothing));
        EXPECT_EQ(nothing->value(), std::nullopt);
        late->open.count_down();
    }
}

TEST(Deadline, WorkWaitingInAFullPoolPastItsLimitNeverRuns)
{
    Deadline::Pool pool(1);
    auto gate = std::make_shared<Gate>();
    auto first = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        &pool,
        [gate](const Deadline::Probe &probe) {
            return gate->work(probe) - 6;
        },
        handTo(first));

    auto skipped = std::make_shared<Gate>();
    auto second = std::make_shared<Outcome>();
    Deadline::run(
        shortLimit,
        &pool,
        [skipped] {
            skipped->ran = true;
            return 2;
        },
        handTo(second));
    EXPECT_EQ(second->value(), std::nullopt);

    gate->open.count_down();
    EXPECT_EQ(first->value(), 1);
    // the pool runs in order: once a later call has its value, the second item has had its turn
    auto third = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        &pool,
        [] {
            return 3;
        },
        handTo(third));
    EXPECT_EQ(third->value(), 3);
    EXPECT_FALSE(skipped->ran);
}

TEST(Deadline, CancellationEndsTheCallAtOnce)
{
    // cancelled before the call: nothing, before `run` returns, and the work is skipped
    Deadline::Pool pool(1);
    std::stop_source before;
    before.request_stop();
    auto skipped = std::make_shared<Gate>();
    auto outcome = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        &pool,
        [skipped] {
            skipped->ran = true;
            return 1;
        },
        handTo(outcome),
        before.get_token());
    ASSERT_TRUE(outcome->arrived());
    EXPECT_EQ(outcome->value(), std::nullopt);
    auto after = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        &pool,
        [] {
            return 2;
        },
        handTo(after));
    EXPECT_EQ(after->value(), 2);
    EXPECT_FALSE(skipped->ran);

    // cancelled while the work hangs: nothing, handed over by the cancelling thread itself
    std::stop_source during;
    auto gate = std::make_shared<Gate>();
    auto hanging = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        nullptr,
        [gate](const Deadline::Probe &probe) {
            return gate->work(probe);
        },
        handTo(hanging),
        during.get_token());
    ASSERT_TRUE(comes(gate->started));
    EXPECT_FALSE(hanging->arrived());
    during.request_stop();
    ASSERT_TRUE(hanging->arrived());
    EXPECT_EQ(hanging->value(), std::nullopt);
    gate->open.count_down();
    ASSERT_TRUE(comes(gate->probeAtEnd));
    EXPECT_TRUE(gate->probeAtEnd.get());
    EXPECT_EQ(hanging->calls, 1);
}

TEST(Deadline, WorkThatThrowsGivesNothing)
{
    auto outcome = std::make_shared<Outcome>();
    Deadline::run(
        generous,
        nullptr,
        []() -> int {
            throw std::runtime_error("broken");
        },
        handTo(outcome));
    EXPECT_EQ(outcome->value(), std::nullopt);
}

TEST(Deadline, WaitBlocksAtMostForTheLimit)
{
    EXPECT_EQ(Deadline::wait(generous,
                  [] {
                      return 5;
                  }),
        5);

    auto gate = std::make_shared<Gate>();
    EXPECT_EQ(Deadline::wait(shortLimit,
                  [gate] {
                      return gate->work({});
                  }),
        std::nullopt);
    gate->open.count_down();
    EXPECT_TRUE(comes(gate->probeAtEnd));
}
