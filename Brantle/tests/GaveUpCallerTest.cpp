// A caller that gives up while the instance still handles its call has nothing of it carried out.
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "Brantle/intake/AppMain.h"
#include "Brantle/intake/IntentsBus.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Platform/InstanceAddress.h"
#include "Platform/SingleInstance.h"
#include "testsupport/WaitUntil.h"

using namespace brantle;
using brantle::apptest::AppHarness;

// The caller is looked at a last time right before its link is handed on (to the road, or to the queue held until
// launch): one that left after its call arrived, while the instance was busy with it (or stopped), was told its link
// was not taken, so nothing opens; one that stays has its link taken.
TEST(GaveUpCaller, NothingOpensForACallerThatLeftBeforeItsLinkWasHandedOn)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.model().editSettings([](BrantleSettings &settings) {
        settings.fallbacks["web"] = apptest::openWith("org.example.Fast");
    });
    const std::string name = "org.gantrix.Test.GaveUp" + std::to_string(::getpid());
    const platform::InstanceAddress address{name, platform::InstanceAddress::pathFor(name)};
    platform::SingleInstance instance(address);
    new IntentsBus(instance.node(), {});
    QObject::connect(&instance, &platform::SingleInstance::opened, [&](const platform::InstanceCall &call) {
        takeHandedLinks(h.intake(), *instance.node(), call);
    });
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
        // links opened at once, and links held until launch has finished
        const auto taken = [&h] {
            return h.fx.launcher.calls.size() + h.waiting().size();
        };
        const std::size_t before = taken();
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
        QDBusConnection::disconnectFromBus(connection);
    }
}
