// The focus as the kit tells it on the accessibility bus: the element left loses its focus aloud only while the keys
// stay in its window and a screen reader can still meet it.
#include "GantrixUI/foundation/BridgeSignals.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "SeamTestSupport.h"
#include "testsupport/WaitUntil.h"

namespace
{

/// The focus signals heard on the session bus, in order: "focused 1 <path>", "focused 0 <path>", "focus <path>".
class HeardFocus final : public QObject
{
    Q_OBJECT

public:
    std::vector<std::string> heard;

public Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        if (message.arguments().value(0).toString() == QStringLiteral("focused")) {
            heard.push_back(
                "focused " + std::to_string(message.arguments().value(1).toInt()) + " " + message.path().toStdString());
        }
    }
    void focused(const QDBusMessage &message) { heard.push_back("focus " + message.path().toStdString()); }
};

std::string pathOf(QWidget *widget)
{
    return gantrix::access::busPath(QAccessible::queryAccessibleInterface(widget)).toStdString();
}

} // namespace

TEST(BridgeSignals, TheElementLeftLosesItsFocusAloudOnlyWhereTheKeysStayAndItIsMet)
{
    testsupport::ensureApplication();
    // the bridge's own connection, on the test's session bus, and a listener beside it
    QDBusConnection bridge = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("a11y"));
    ASSERT_TRUE(bridge.isConnected()) << "no session bus";
    QDBusConnection listener = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    HeardFocus focus;
    ASSERT_TRUE(listener.connect(QString(),
        QString(),
        QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"),
        &focus,
        SLOT(stateChanged(QDBusMessage))));
    ASSERT_TRUE(listener.connect(QString(),
        QString(),
        QStringLiteral("org.a11y.atspi.Event.Focus"),
        QStringLiteral("Focus"),
        &focus,
        SLOT(focused(QDBusMessage))));

    struct Case {
        const char *what;
        /// What happens to the element left (the window's first button) before the keys move on.
        void (*meanwhile)(QWidget *left, QWidget *window);
        /// The keys move to the window's second button; else to another window's.
        bool sameWindow;
        bool lostAloud;
    };
    const Case cases[] = {
        {"to a sibling", [](QWidget *, QWidget *) {}, true, true},
        {"to another window", [](QWidget *, QWidget *) {}, false, false},
        {"from a hidden piece",
            [](QWidget *left, QWidget *) {
                left->hide();
            },
            true,
            false},
        {"from a window gone",
            [](QWidget *, QWidget *window) {
                window->hide();
            },
            false,
            false},
        {"from a piece deleted",
            [](QWidget *left, QWidget *) {
                delete left;
            },
            true,
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *left = new QPushButton(QStringLiteral("Left"));
        auto *sibling = new QPushButton(QStringLiteral("Sibling"));
        layout->addWidget(left);
        layout->addWidget(sibling);
        QWidget other;
        auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &other);
        (void)elsewhere;
        window->show();
        other.show();
        const std::string leftPath = pathOf(left);
        ASSERT_TRUE(gantrix::access::sendFocus(QAccessible::queryAccessibleInterface(left)));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return !focus.heard.empty() && focus.heard.back() == "focus " + leftPath;
        }));
        focus.heard.clear();

        c.meanwhile(left, window.get());
        QWidget *const taking = c.sameWindow ? sibling : elsewhere;
        const std::string takingPath = pathOf(taking);
        ASSERT_TRUE(gantrix::access::sendFocus(QAccessible::queryAccessibleInterface(taking)));
        // the focus itself comes after every signal sent before it
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return !focus.heard.empty() && focus.heard.back() == "focus " + takingPath;
        }));
        std::vector<std::string> expected;
        if (c.lostAloud) {
            expected.push_back("focused 0 " + leftPath);
        }
        expected.push_back("focused 1 " + takingPath);
        expected.push_back("focus " + takingPath);
        EXPECT_EQ(focus.heard, expected);
        focus.heard.clear();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
}

#include "BridgeSignalsTest.moc"
