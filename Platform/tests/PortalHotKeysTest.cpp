// Tests of PortalHotKeys against a fake portal: binding through a session and reporting refusals.
#include "Platform/PortalHotKeys.h"

#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include "TempDesktop.h"

using gantrix::Shortcut;
using M = gantrix::Shortcut::Modifiers;
using platform::PortalHotKeys;

namespace
{

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

/// A desktop portal offering GlobalShortcuts on its own bus connection and thread (the client's first question
/// blocks the main thread): it grants every session and binds every shortcut except the ids in `refuse`. Its
/// records are read through `seen`.
class FakePortal final : public QDBusVirtualObject
{
public:
    explicit FakePortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        qDBusRegisterMetaType<platform::PortalShortcut>();
        qDBusRegisterMetaType<QList<platform::PortalShortcut>>();
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const std::lock_guard lock(m_mutex);
        const QString member = message.member();
        if (member == QStringLiteral("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        } else if (member == QStringLiteral("CreateSession")) {
            const QVariantMap options = mapArgument(message, 0);
            const QString session =
                QStringLiteral("%1/session/%2/%3")
                    .arg(portalPath, sender(message), options.value(QStringLiteral("session_handle_token")).toString());
            m_records.sessions.push_back(session);
            respond(message, options, {{QStringLiteral("session_handle"), session}});
        } else if (member == QStringLiteral("BindShortcuts")) {
            QList<platform::PortalShortcut> asked;
            message.arguments().value(1).value<QDBusArgument>() >> asked;
            QList<platform::PortalShortcut> bound;
            std::map<std::string, std::string> triggers;
            for (const platform::PortalShortcut &shortcut : asked) {
                triggers[shortcut.id.toStdString()] =
                    shortcut.properties.value(QStringLiteral("preferred_trigger")).toString().toStdString();
                m_records.descriptions[shortcut.id.toStdString()] =
                    shortcut.properties.value(QStringLiteral("description")).toString().toStdString();
                if (!refuse.contains(shortcut.id.toStdString())) {
                    bound.append(shortcut);
                }
            }
            m_records.binds.push_back(triggers);
            respond(message, mapArgument(message, 3), {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        } else if (member == QStringLiteral("Close")) {
            m_records.closed.push_back(message.path());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    /// Tells the clients that the shortcut `id` of `session` was pressed.
    void activate(const QString &session, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong{0} << QVariantMap{};
        m_bus.send(signal);
    }

    /// What the portal was asked.
    struct Records {
        std::vector<QString> sessions;
        std::vector<QString> closed;
        std::vector<std::map<std::string, std::string>> binds; ///< id to preferred trigger, per bind
        std::map<std::string, std::string> descriptions; ///< id to the description the desktop lists, latest bind
    };

    /// A copy of the records.
    Records seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_records;
    }

    std::set<std::string> refuse; ///< set before the first call

private:
    // a virtual object gets the arguments as they came, not turned into Qt values
    static QVariantMap mapArgument(const QDBusMessage &message, int index)
    {
        const QVariant value = message.arguments().value(index);
        return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>())
                                                 : value.toMap();
    }

    static QString sender(const QDBusMessage &message)
    {
        QString name = message.service().mid(1);
        return name.replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    // answers the call with its request's path, then the request's response, as the portal does
    void respond(const QDBusMessage &message, const QVariantMap &options, const QVariantMap &results)
    {
        const QString request =
            QStringLiteral("%1/request/%2/%3")
                .arg(portalPath, sender(message), options.value(QStringLiteral("handle_token")).toString());
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(request,
            QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        response << 0u << results;
        m_bus.send(response);
    }

    QDBusConnection m_bus;
    mutable std::mutex m_mutex;
    Records m_records;
};

class PortalHotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected()) {
            FAIL() << "no session bus";
        }
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName)) {
            FAIL() << "a desktop portal runs on this bus";
        }
        ASSERT_FALSE(PortalHotKeys::available(QDBusConnection::sessionBus()));
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
        m_portal = std::make_unique<FakePortal>(*m_bus);
        ASSERT_TRUE(m_bus->registerVirtualObject(portalPath, m_portal.get(), QDBusConnection::SubPath));
        m_thread.start();
        m_portal->moveToThread(&m_thread);
        ASSERT_TRUE(m_bus->registerService(portalName));
    }

    void TearDown() override
    {
        if (m_bus) {
            m_bus->unregisterService(portalName);
            m_bus->unregisterObject(portalPath, QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        }
        m_thread.quit();
        m_thread.wait();
    }

    std::unique_ptr<QDBusConnection> m_bus;
    QThread m_thread;
    std::unique_ptr<FakePortal> m_portal;
};

} // namespace

TEST_F(PortalHotKeysTest, BindsThroughTheSessionAndReportsWhatThePortalRefused)
{
    ASSERT_TRUE(PortalHotKeys::available(QDBusConnection::sessionBus()));
    PortalHotKeys grabber(QDBusConnection::sessionBus());
    std::vector<std::uint32_t> pressed;
    std::vector<std::set<std::uint32_t>> refused;
    grabber.pressed = [&](std::uint32_t id) {
        pressed.push_back(id);
    };
    grabber.refusedLater = [&](const std::set<std::uint32_t> &ids) {
        refused.push_back(ids);
    };
    m_portal->refuse = {"other"};
    const Shortcut ctrlAltK{40, M::command | M::option};
    const Shortcut superF1{122, M::control};
    // a key without a key symbol is refused at once; the rest wait for the portal
    EXPECT_EQ(grabber.replace({{1, "clipboard", ctrlAltK}, {2, "other", superF1}, {3, "fn", Shortcut{63, M::command}}}),
        std::set<std::uint32_t>{3});
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return !refused.empty();
    }));
    EXPECT_EQ(refused, (std::vector<std::set<std::uint32_t>>{{2}}));
    FakePortal::Records seen = m_portal->seen();
    ASSERT_EQ(seen.binds.size(), 1u);
    EXPECT_EQ(seen.binds[0], (std::map<std::string, std::string>{{"clipboard", "CTRL+ALT+k"}, {"other", "LOGO+F1"}}));
    // the desktop's shortcut settings list the clipboard's binding in the words of its settings row
    EXPECT_EQ(seen.descriptions,
        (std::map<std::string, std::string>{{"clipboard", "Open the link on the clipboard"}, {"other", "other"}}));
    ASSERT_EQ(seen.sessions.size(), 1u);
    const QString first = seen.sessions[0];

    m_portal->activate(first, QStringLiteral("clipboard"));
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return !pressed.empty();
    }));
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});

    // a hold and its release with the same keys keep the session: the user is not asked again
    EXPECT_TRUE(grabber.replace({}).empty());
    EXPECT_EQ(grabber.replace({{4, "clipboard", ctrlAltK}, {5, "other", superF1}}), std::set<std::uint32_t>{5});
    m_portal->activate(first, QStringLiteral("clipboard"));
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return pressed.size() == 2;
    }));
    EXPECT_EQ(pressed.back(), 4u);
    EXPECT_EQ(m_portal->seen().sessions.size(), 1u);

    // other keys: a new session, the old one closed; presses of the old session mean nothing
    EXPECT_TRUE(grabber.replace({{1, "clipboard", superF1}}).empty());
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        seen = m_portal->seen();
        return seen.binds.size() == 2 && seen.closed.size() == 1;
    }));
    EXPECT_EQ(seen.closed[0], first);
    m_portal->activate(first, QStringLiteral("clipboard"));
    m_portal->activate(seen.sessions[1], QStringLiteral("clipboard"));
    ASSERT_TRUE(TempDesktop::waitUntil([&] {
        return pressed.size() == 3;
    }));
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{1, 4, 1}));
}
