// Tests of QuitSignals: session signals become loop events, one at a time, with handlers given back.
#include "Platform/QuitSignals.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include "TempDesktop.h"
#include "testsupport/QtApplication.h"

using platform::QuitSignals;

namespace
{

void ownHandler(int) { }

// Puts the test's own handler on `signal`; the handling before, to put back.
struct sigaction ownHandlerOn(int signal)
{
    struct sigaction own {
    };
    own.sa_handler = &ownHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction saved {
    };
    EXPECT_EQ(::sigaction(signal, &own, &saved), 0);
    return saved;
}

// A window that tells when it is handed an update to draw.
class DrawingWindow final : public QWindow
{
public:
    std::function<void()> updating;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && updating) {
            updating();
        }
        return QWindow::event(event);
    }
};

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
        EXPECT_FALSE(QuitSignals::pending());
        // the process lives on: the handler only tells the loop
        ASSERT_EQ(::raise(signal), 0);
        // until the loop takes it, the signal waits
        EXPECT_TRUE(QuitSignals::pending());
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            return !received.empty();
        }));
        EXPECT_EQ(received, std::vector<int>{signal});
        EXPECT_FALSE(QuitSignals::pending());
    }
}

TEST(QuitSignals, OneAtATimeAndGivesTheHandlersBack)
{
    const struct sigaction saved = ownHandlerOn(SIGTERM);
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

TEST(QuitSignals, CaughtFromTheFirstInstructionAndHandedToTheLoopLater)
{
    const struct sigaction saved = ownHandlerOn(SIGHUP);

    // a process that becomes no instance gets its handlers back
    QuitSignals::catchEarly();
    QuitSignals::releaseEarly();
    struct sigaction now {
    };
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &ownHandler);

    // a signal before the loop exists waits for it, and the program lives on
    QuitSignals::catchEarly();
    ASSERT_EQ(::raise(SIGHUP), 0);
    {
        QuitSignals watcher;
        EXPECT_TRUE(watcher.installed());
        std::vector<int> received;
        QObject::connect(&watcher, &QuitSignals::received, [&](int signal) {
            received.push_back(signal);
        });
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            return !received.empty();
        }));
        EXPECT_EQ(received, std::vector<int>{SIGHUP});
        // taken over: nothing is left to give back early
        QuitSignals::releaseEarly();
    }
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &ownHandler);
    ::sigaction(SIGHUP, &saved, nullptr);
}

// A busy loop with windows to draw reaches the pipe late: a window about to draw takes a waiting signal first.
TEST(QuitSignals, AWindowAboutToDrawTakesAWaitingSignalFirst)
{
    testsupport::ensureApplication();
    QuitSignals watcher;
    ASSERT_TRUE(watcher.installed());
    std::vector<std::string> order;
    QObject::connect(&watcher, &QuitSignals::received, [&](int) {
        order.emplace_back("signal");
    });
    DrawingWindow window;
    window.updating = [&] {
        order.emplace_back("update");
    };
    ASSERT_EQ(::raise(SIGTERM), 0);
    QCoreApplication::postEvent(&window, new QEvent(QEvent::UpdateRequest));
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(order, (std::vector<std::string>{"signal", "update"}));
    EXPECT_FALSE(QuitSignals::pending());
}
