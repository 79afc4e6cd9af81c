// The command `brantle open-clipboard` of a real instance on an X server of its own, the clipboard owned by another
// client (the tests' X11 clipboard owner). A link up to the limit is routed, whether handed over at once or in
// pieces; an owner handing over more is refused as too long without the instance taking the rest.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QProcess>

#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/tests/x11/ClipboardInstance.h"
#include "Brantle/tests/x11/PickerX11.h"
#include "BrantleCore/Words.h"

using namespace brantle;
using namespace brantle::x11test;

namespace
{

// The picker's home; each case puts something on the clipboard through an owner of its own.
class ClipboardX11 : public testsupport::ClipboardInstance<PickerX11>
{
protected:
    bool own(const QStringList &arguments) { return ClipboardInstance::own("x11-clipboard-owner", arguments); }

    /// A figure of the instance's /proc status in KiB, such as "VmRSS" or "VmHWM" (its peak); -1 when unknown.
    long instanceKiB(const std::string &field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_instance.processId()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with(field + ":")) {
                return std::stol(line.substr(field.size() + 1));
            }
        }
        return -1;
    }

    /// Makes the instance's peak memory its present memory; false when the system does not allow it.
    bool resetPeak() const
    {
        std::ofstream clear("/proc/" + std::to_string(m_instance.processId()) + "/clear_refs");
        clear << "5";
        clear.flush();
        return clear.good();
    }

    /// Sends the clicks straight to a browser, with no picker to answer.
    void routeClicksToABrowser()
    {
        QDBusPendingCall newRule = callAction(m_bus->connection(),
            "NewRule",
            {QStringLiteral("www.example.com"), QString(), QStringLiteral("com.brave.Browser"), QString()});
        newRule.waitForFinished();
        const QDBusReply<QString> rule(newRule.reply());
        ASSERT_TRUE(rule.isValid()) << rule.error().message().toStdString();
    }

    /// Clicks `count` links one after another, as the forwarder hands them over; each waits for its answer within the
    /// time the forwarder waits, then for its browser. How many were answered and opened, up to the first not answered.
    std::pair<int, int> click(const std::string &tag, int count)
    {
        int answered = 0;
        int opened = 0;
        for (int click = 0; click < count; ++click) {
            const std::string link = "https://www.example.com/click-" + tag + "-" + std::to_string(click);
            QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(m_busName),
                QString::fromStdString(platform::InstanceAddress::pathFor(m_busName)),
                QStringLiteral("org.freedesktop.Application"),
                QStringLiteral("Open"));
            call.setArguments({QStringList{QString::fromStdString(link)}, QVariantMap()});
            QDBusPendingCall pending =
                m_bus->connection().asyncCall(call, static_cast<int>(platform::InstanceClient::replyDeadline.count()));
            waitUntil(
                [&] {
                    return pending.isFinished();
                },
                deadline);
            if (!pending.isFinished() || pending.isError()) {
                // its forwarder gave up: the user was told it failed
                break;
            }
            ++answered;
            opened += waitUntil(
                          [&] {
                              return this->opened("brave-browser", link);
                          },
                          deadline)
                ? 1
                : 0;
        }
        return {answered, opened};
    }
};

/// Callers that each call the instance from a connection of their own, and call again as soon as they are answered,
/// until the flood is destroyed.
class CallerFlood final
{
public:
    using Call = std::function<QDBusPendingCall(QDBusConnection)>;

    CallerFlood(const QString &address, int callers, Call call)
        : m_call(std::move(call))
    {
        for (int i = 0; i < callers; ++i) {
            const QString name = QStringLiteral("clipboard-flood-%1").arg(i);
            m_names.append(name);
            ask(QDBusConnection::connectToBus(address, name));
        }
    }
    ~CallerFlood()
    {
        m_context.reset();
        for (const QString &name : m_names) {
            QDBusConnection::disconnectFromBus(name);
        }
    }
    CallerFlood(const CallerFlood &) = delete;
    CallerFlood &operator=(const CallerFlood &) = delete;

    /// How many of the calls were answered so far.
    int answered() const { return m_answered; }

private:
    void ask(QDBusConnection bus)
    {
        auto *watcher = new QDBusPendingCallWatcher(m_call(bus), m_context.get());
        QObject::connect(watcher,
            &QDBusPendingCallWatcher::finished,
            m_context.get(),
            [this, bus](QDBusPendingCallWatcher *done) {
                done->deleteLater();
                ++m_answered;
                ask(bus);
            });
    }

    Call m_call;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QStringList m_names;
    int m_answered = 0;
};

} // namespace

TEST_F(ClipboardX11, ALinkUpToTheLimitIsRoutedWholeOrInPieces)
{
    struct Case {
        const char *name;
        QStringList owner;
        std::string link;
    };
    const std::string base = "https://www.example.com/copied?";
    // longer than one piece, shorter than the longest link
    const std::string longLink = base + std::string(100000, 'a');
    const Case cases[] = {
        {"a short link", {QString::fromStdString(base + "short")}, base + "short"},
        {"a long link in pieces", {QString::fromStdString(longLink)}, longLink},
        {"a long link at once", {QStringLiteral("--whole"), QString::fromStdString(longLink)}, longLink},
        {"a link as Latin-1",
            {QStringLiteral("--type"), QStringLiteral("STRING"), QString::fromStdString(base + "latin")},
            base + "latin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(own(c.owner));
        const Run run = openClipboard();
        EXPECT_EQ(run.status, 0) << run.err;
        // no rule answers the link: the picker asks, and one opens the first browser
        ASSERT_TRUE(waitForPicker());
        openWithFirstChoice(c.link);
        disown();
    }
}

TEST_F(ClipboardX11, AClipboardWithoutALinkFailsSaysWhyAndCostsNoMemory)
{
    struct Case {
        const char *name;
        QStringList owner;
        std::string said;
    };
    const QString stuck = QStringLiteral("https://www.example.com/stuck?");
    const Case cases[] = {
        {"words", {QStringLiteral("plain words")}, Words::notOpenedClipboardNoLink()},
        // the owner before has gone, and the clipboard with it
        {"nothing", {}, Words::notOpenedClipboardEmpty()},
        {"an image",
            {QStringLiteral("--type"), QStringLiteral("image/png"), QStringLiteral("PNG")},
            Words::notOpenedClipboardNoLink()},
        // an owner that never hands its text over holds the command up only for a moment
        {"a stuck owner", {QStringLiteral("--silent"), stuck}, Words::notOpenedClipboardOwnerSilent()},
        // refused as the command line and the bus refuse a link too long, and read no further than that shows
        {"a link too long in pieces",
            {QStringLiteral("--pad"), QStringLiteral("200000"), stuck},
            BrantleIntentError::linkTooLong().what()},
        {"a link too long at once",
            {QStringLiteral("--whole"), QStringLiteral("--pad"), QStringLiteral("4000000"), stuck},
            BrantleIntentError::linkTooLong().what()},
        {"an owner handing over pieces for ever",
            {QStringLiteral("--endless"), stuck},
            BrantleIntentError::linkTooLong().what()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.owner.isEmpty()) {
            ASSERT_TRUE(own(c.owner));
        }
        ASSERT_TRUE(resetPeak());
        const long before = instanceKiB("VmRSS");
        const Run run = openClipboard();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.said + "\n");
        EXPECT_FALSE(openedAnywhere(stuck.toStdString()));
        // a read costs the instance about the longest text it takes, never what the owner offers beyond it
        EXPECT_LT(instanceKiB("VmHWM") - before, 16 * 1024);
        disown();
    }
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}

TEST_F(ClipboardX11, ALinkTheInstanceCopiedItselfIsRead)
{
    // the instance owns the clipboard: it answers the read from its own main thread while the read waits
    const std::string link = "https://www.example.com/copied-here";
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("ctrl+c");
    waitForPickerGone();
    const Run run = openClipboard();
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(waitForPicker());
    openWithFirstChoice(link);
}

// Many callers keep asking for the clipboard of an owner that never hands it over, naming the interface of the call
// or not: every click meanwhile is answered and opened within the time its forwarder waits.
TEST_F(ClipboardX11, ClicksAreAnsweredWhileManyCallersWaitForASilentOwner)
{
    ASSERT_TRUE(own({QStringLiteral("--silent"), QStringLiteral("https://www.example.com/stuck")}));
    ASSERT_NO_FATAL_FAILURE(routeClicksToABrowser());
    struct Flood {
        const char *name;
        int callers;
        bool namingTheInterface;
    };
    const Flood floods[] = {
        {"callers naming the interface", 100, true},
        // the bus delivers the call to the same method without its interface field
        {"callers naming no interface", 60, false},
    };
    for (const Flood &f : floods) {
        SCOPED_TRACE(f.name);
        const CallerFlood flood(m_bus->address(), f.callers, [this, &f](QDBusConnection bus) {
            return callAction(bus, "OpenClipboard", {QString()}, f.namingTheInterface);
        });
        // the first read ended: every caller has asked by then, and asks again
        ASSERT_TRUE(waitUntil(
            [&] {
                return flood.answered() > 0;
            },
            deadline));

        constexpr int clicks = 10;
        const auto [answered, opened] = click(std::to_string(f.callers), clicks);
        EXPECT_EQ(answered, clicks);
        EXPECT_EQ(opened, clicks);
        EXPECT_EQ(m_instance.state(), QProcess::Running);
    }
}

// Many callers keep asking where a link of 60,000 characters would open, each again as soon as it is answered: every
// click meanwhile is answered and opened within the time its forwarder waits.
TEST_F(ClipboardX11, ClicksAreAnsweredWhileManyCallersAskWhereLargeLinksOpen)
{
    ASSERT_NO_FATAL_FAILURE(routeClicksToABrowser());
    const QString large = QStringLiteral("https://www.example.com/where?") + QString(60000, QLatin1Char('a'));
    // as many callers as the tests' bus lets one user connect, but for the instance's and the test's own
    constexpr int callers = 200;
    const CallerFlood flood(m_bus->address(), callers, [this, &large](QDBusConnection bus) {
        return callAction(bus, "WhereWillItOpen", {large});
    });
    ASSERT_TRUE(waitUntil(
        [&] {
            return flood.answered() >= callers;
        },
        deadline));
    constexpr int clicks = 10;
    const auto [answered, opened] = click("where", clicks);
    EXPECT_EQ(answered, clicks);
    EXPECT_EQ(opened, clicks);
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}
