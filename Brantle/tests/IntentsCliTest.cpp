// Tests of the command line's actions against an instance that takes a call and never answers it.
#include "Brantle/intake/IntentsCli.h"

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include "Brantle/intake/IntentsBus.h"
#include "Platform/InstanceAddress.h"
#include "testsupport/QtApplication.h"
#include "testsupport/WaitUntil.h"

namespace
{

// An instance stopped after its call arrived: it writes down who called and never answers.
class StoppedInstance final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.gantrix.Brantle.Actions")

public:
    QString caller() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_caller;
    }

public Q_SLOTS:
    QString WhereWillItOpen(const QString &)
    {
        const QMutexLocker lock(&m_mutex);
        m_caller = message().service();
        setDelayedReply(true);
        return {};
    }

private:
    mutable QMutex m_mutex;
    QString m_caller;
};

} // namespace

// The action that gave up waiting has left the bus by the time it says so: an instance resumed after that finds its
// caller gone and carries nothing out.
TEST(Cli, AnActionThatGaveUpHasLeftTheBusWhenItSaysSo)
{
    static_assert(std::string_view(brantle::IntentsBus::interfaceName) == "com.gantrix.Brantle.Actions");
    testsupport::ensureApplication();
    const std::string name = "org.gantrix.Test.Stopped" + std::to_string(::getpid());
    const platform::InstanceAddress address{name, platform::InstanceAddress::pathFor(name)};
    StoppedInstance instance;
    const QString connection = QStringLiteral("stopped-instance");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(
            bus.registerObject(QString::fromStdString(address.objectPath), &instance, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QString::fromStdString(name)));
    }

    // the action waits in a thread of its own while the instance takes its call here
    brantle::Cli::Command command;
    command.kind = brantle::Cli::Command::Kind::where;
    command.link = "https://a.example/";
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    const std::unique_ptr<QThread> action(QThread::create([&] {
        status = brantle::Cli::run(command, address, out, err);
    }));
    action->start();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return action->isFinished();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("did not answer in time"), std::string::npos) << err.str();
    const QString caller = instance.caller();
    ASSERT_FALSE(caller.isEmpty());
    // its connection closed before it spoke; the bus hears the close as soon as it next looks
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(caller).value();
    }));

    QDBusConnection::disconnectFromBus(connection);
}

#include "IntentsCliTest.moc"
