// A caller that gives up while the instance still handles its call has nothing of it carried out.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include "Brantle/intake/AppMain.h"
#include "Brantle/intake/IntentsBus.h"
#include "Brantle/tests/AppTestSupport.h"
#include "GantrixKit/Log.h"
#include "Platform/CallDeadline.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"
#include "Platform/SingleInstance.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using brantle::apptest::AppHarness;

namespace
{

// An instance on the test bus whose links open with one browser; `taken` counts the links opened at once and those
// held until launch has finished.
struct Served {
    AppHarness h;
    std::string name = "org.gantrix.Test.GaveUp" + std::to_string(::getpid());
    platform::InstanceAddress address{name, platform::InstanceAddress::pathFor(name)};
    platform::SingleInstance instance{address};

    Served()
    {
        h.fx.addApp("org.example.Fast", "Fast Browser");
        h.model().editSettings([](BrantleSettings &settings) {
            settings.fallbacks["web"] = apptest::openWith("org.example.Fast");
        });
        new IntentsBus(instance.node(), {});
        QObject::connect(&instance, &platform::SingleInstance::opened, [this](const platform::InstanceCall &call) {
            takeHandedLinks(h.intake(), *instance.node(), call);
        });
    }

    std::size_t taken() { return h.fx.launcher.calls.size() + h.waiting().size(); }

    QDBusMessage open(const QString &link, const QVariantMap &platformData) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(name),
            QString::fromStdString(address.objectPath),
            QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Open"));
        call.setArguments({QStringList{link}, platformData});
        return call;
    }
};

// True when the log says, in a line of its own, that one call of one link was not carried out and why (`why`).
bool loggedOneLink(const std::string &why)
{
    const std::string said = "a call with 1 link " + why;
    for (const gantrix::Log::Entry &entry : gantrix::Log::recentEntries()) {
        if (entry.message.starts_with(said)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The caller is looked at a last time right before its link is handed on (to the road, or to the queue held until
// launch): one that left after its call arrived, while the instance was busy with it (or stopped), was told its link
// was not taken, so nothing opens; one that stays has its link taken.
TEST(GaveUpCaller, NothingOpensForACallerThatLeftBeforeItsLinkWasHandedOn)
{
    Served served;
    const std::string &name = served.name;
    const platform::InstanceAddress &address = served.address;
    platform::SingleInstance &instance = served.instance;
    ASSERT_TRUE(instance.claim());

    struct Case {
        const char *interface;
        const char *method;
        bool leaves;
    };
    const Case cases[] = {
        {"org.freedesktop.Application", "Open", true},
        {"com.gantrix.Brantle.Actions", "OpenLink", true},
        {"org.freedesktop.Application", "Open", false},
        {"com.gantrix.Brantle.Actions", "OpenLink", false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.leaves ? ", caller leaves" : ", caller stays"));
        const auto taken = [&served] {
            return served.taken();
        };
        const std::size_t before = taken();
        gantrix::Log::clearRecent();
        const QString connection = QStringLiteral("gave-up-%1").arg(round++);
        QString caller;
        bool looked = false;
        instance.node()->setBeforeLastLook([&] {
            looked = true;
            if (c.leaves) {
                // the caller gives up now, after its call arrived and was looked at once
                QDBusConnection::disconnectFromBus(connection);
                // gone from the bus, and the instance heard so (it never asks the bus while it handles a call)
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return !QDBusConnection::sessionBus().interface()->isServiceRegistered(caller).value()
                        && instance.node()->callerLeft();
                }));
            }
        });
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
            ASSERT_TRUE(bus.isConnected());
            caller = bus.baseService();
            QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(name),
                QString::fromStdString(address.objectPath),
                QString::fromLatin1(c.interface),
                QString::fromLatin1(c.method));
            const QString link = QStringLiteral("https://a.example/%1").arg(round);
            call.setArguments(std::string_view(c.method) == "Open" ? QList<QVariant>{QStringList{link}, QVariantMap()}
                                                                   : QList<QVariant>{link, false});
            ASSERT_TRUE(bus.send(call));
        }
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return looked;
        }));
        instance.node()->setBeforeLastLook({});
        EXPECT_EQ(taken(), before + (c.leaves ? 0 : 1));
        EXPECT_EQ(loggedOneLink("came from a caller that has left the bus"), c.leaves);
        QDBusConnection::disconnectFromBus(connection);
    }
}

// A call says when its caller stops waiting: one that reaches the instance at or too near that moment is answered
// so and nothing of it opens, since its caller may say it failed before the answer reaches it; one with time to
// spare, or from a caller that does not say, is taken.
TEST(GaveUpCaller, NothingOpensForACallTooNearTheMomentItsCallerStopsWaiting)
{
    Served served;
    ASSERT_TRUE(served.instance.claim());
    using std::chrono::milliseconds;
    struct Case {
        const char *name;
        std::optional<milliseconds> left; ///< from its sending to when its caller stops waiting; none: not said
        bool taken;
    };
    // a slow test only shortens the time left: the cases that are refused stay refused
    const Case cases[] = {
        {"its caller stopped waiting before", milliseconds(-2000), false},
        {"its caller stops waiting as it is sent", milliseconds(0), false},
        {"within the margin", platform::CallDeadline::margin / 2, false},
        {"time to spare", milliseconds(60000), true},
        {"a caller that does not say", std::nullopt, true},
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = served.taken();
        gantrix::Log::clearRecent();
        QVariantMap platformData;
        if (c.left) {
            const auto deadline = std::chrono::steady_clock::now() + *c.left;
            platformData.insert(QString::fromLatin1(platform::InstanceClient::deadlineKey),
                QVariant::fromValue(
                    static_cast<qulonglong>(platform::InstanceClient::monotonicMicroseconds(deadline))));
        }
        const QDBusPendingCall answer =
            bus.asyncCall(served.open(QStringLiteral("https://b.example/%1").arg(round++), platformData));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return answer.isFinished();
        })) << "no answer to the call";
        EXPECT_EQ(answer.isError() ? answer.error().name().toStdString() : std::string(),
            c.taken ? std::string() : std::string(platform::InstanceClient::tooLateError));
        EXPECT_EQ(served.taken(), before + (c.taken ? 1 : 0));
        EXPECT_EQ(loggedOneLink("came too near the moment its caller stops waiting"), !c.taken);
    }
}
