// Tests of QuitSignals: session signals become loop events, one at a time, with handlers given back.
#include "Platform/QuitSignals.h"

#include <csignal>

#include <gtest/gtest.h>

#include "TempDesktop.h"

using platform::QuitSignals;

namespace
{

void ownHandler(int) { }

} // namespace

TEST(QuitSignals, TurnsSessionSignalsIntoLoopEvents)
{
    QuitSignals watcher;
    ASSERT_TRUE(watcher.installed());
    std::vector<int> received;
    QObject::connect(&watcher, &QuitSignals::received, [&](int signal) {
        received.push_back(signal);
    });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        received.clear();
        // the process lives on: the handler only tells the loop
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            return !received.empty();
        }));
        EXPECT_EQ(received, std::vector<int>{signal});
    }
}

TEST(QuitSignals, OneAtATimeAndGivesTheHandlersBack)
{
    struct sigaction own {
    };
    own.sa_handler = &ownHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction saved {
    };
    ASSERT_EQ(::sigaction(SIGTERM, &own, &saved), 0);
    {
        QuitSignals first;
        EXPECT_TRUE(first.installed());
        QuitSignals second;
        EXPECT_FALSE(second.installed());
    }
    struct sigaction now {
    };
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &ownHandler);
    ::sigaction(SIGTERM, &saved, nullptr);
}
