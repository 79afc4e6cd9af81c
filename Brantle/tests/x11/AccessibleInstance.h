// Live instances read as a screen reader reads them: over the accessibility bus of the test's own session, with the
// keys from a second X client (xdotool), and the events of the bus heard as they come.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include "Brantle/tests/x11/AccessibleTree.h"
#include "Brantle/tests/x11/LiveInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

namespace testsupport
{

// A live instance whose accessibility bus runs on the test's private session bus, started before the instance.
class AccessibleInstance : public testsupport::LiveInstanceTest
{
protected:
    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const std::string missing = testsupport::AccessibilityBus::missing();
        ASSERT_TRUE(missing.empty()) << missing;
        m_a11y.emplace(m_environment);
        m_address = m_a11y->waitForAddress(m_bus->connection());
        ASSERT_FALSE(m_address.isEmpty()) << "the accessibility bus launcher never answered on the session bus";
        // the instance finds the bus through the session bus, as on a desktop; no screen reader runs here to switch
        // its bridge on
        m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    // The elements of the application `name` once `done` holds of them; the last ones read when it never does (a
    // minute, reads included). `where` is the wait's caller. A read costs the program many answers, which take long
    // on a busy machine: with a listener (`m_changes`), the tree is read again only once an event came since the
    // last read, or a while passed without one.
    std::vector<AccessibleNode> readUntil(const std::function<bool(const std::vector<AccessibleNode> &)> &done,
        const std::string &name = "brantle-app",
        const testsupport::WaitPlace &where = testsupport::WaitPlace::here())
    {
        using Clock = std::chrono::steady_clock;
        constexpr std::chrono::seconds patience{60};
        constexpr std::chrono::seconds quiet{3};
        const auto until = Clock::now() + patience;
        std::shared_ptr<AtspiAccessible> &app = m_apps[name];
        std::vector<AccessibleNode> nodes;
        std::optional<std::size_t> heardAtRead;
        Clock::time_point readAt;
        bool doneAtRead = false;
        waitUntil(
            [&] {
                if (!app) {
                    app = m_reader->application(name);
                }
                const bool news = !heardAtRead || !m_changes || m_changes() != *heardAtRead;
                if (app && !news && Clock::now() - readAt < quiet) {
                    return doneAtRead;
                }
                heardAtRead = m_changes ? m_changes() : 0;
                readAt = Clock::now();
                nodes = AccessibleReader::read(app, until);
                doneAtRead = done(nodes);
                return doneAtRead;
            },
            patience,
            where);
        return nodes;
    }

    // The elements once one with `role` and `name` is there.
    std::vector<AccessibleNode> readUntilThere(const std::string &role,
        const std::string &name,
        const std::string &app = "brantle-app",
        const testsupport::WaitPlace &where = testsupport::WaitPlace::here())
    {
        return readUntil(
            [&](const std::vector<AccessibleNode> &read) {
                return AccessibleReader::find(read, role, name).has_value();
            },
            app,
            where);
    }

    // Opens the focused menu chip's list by keys on its current choice (a pop-up, which the bus lists under no
    // application), goes one down and takes it; false when the list never showed or the keys were not sent.
    bool takeNextInList()
    {
        return xdotool({QStringLiteral("key"), QStringLiteral("Down")}) && waitUntil([this] {
            return run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"),
                           QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"),
                           QStringLiteral("^$")})
                       .first
                == 0;
        }) && xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    }

    std::optional<AccessibleReader> m_reader;
    std::map<std::string, std::shared_ptr<AtspiAccessible>> m_apps;
    /// The events heard so far by a listener of the fixture's, counted; none: every wait reads the tree afresh.
    std::function<std::size_t()> m_changes;

    void TearDown() override
    {
        LiveInstanceTest::TearDown();
        m_a11y.reset();
    }

    std::optional<testsupport::AccessibilityBus> m_a11y;
    QString m_address;
};

class AccessibilityX11 : public testsupport::PickerInstance<AccessibleInstance>
{
protected:
    void SetUp() override
    {
        PickerInstance::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_reader.emplace(m_address);
    }

    static bool focusedTile(const std::vector<AccessibleNode> &nodes, const std::string &name)
    {
        const auto tile = AccessibleReader::find(nodes, "push button", name);
        return tile && tile->has("focused") && tile->has("selected");
    }
};

// The elements a user can reach by keyboard that have nothing to be read out by.
inline std::string unnamedStops(const std::vector<AccessibleNode> &nodes)
{
    std::string found;
    for (const AccessibleNode &node : nodes) {
        if (node.depth > 1 && node.has("focusable") && node.name.empty()) {
            found += node.describe() + "\n";
        }
    }
    return found;
}

// The elements a user can reach by keyboard that read as another one does (role and name): a screen reader could
// not tell them apart.
inline std::string sameReadingStops(const std::vector<AccessibleNode> &nodes)
{
    std::string found;
    std::set<std::pair<std::string, std::string>> read;
    for (const AccessibleNode &node : nodes) {
        if (node.depth > 1 && node.has("focusable") && !node.name.empty()
            && !read.emplace(node.role, node.name).second) {
            found += node.describe() + "\n";
        }
    }
    return found;
}

// The elements that say nothing and hold nothing: no name, description, value or action, and no element inside;
// a screen reader stops at each as an unnamed element.
inline std::string emptyElements(const std::vector<AccessibleNode> &nodes)
{
    std::string found;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const AccessibleNode &node = nodes[i];
        const bool leaf = i + 1 == nodes.size() || nodes[i + 1].depth <= node.depth;
        if (node.depth > 1 && leaf && node.name.empty() && node.description.empty() && node.value.empty()
            && node.actions.empty()) {
            found += node.describe() + "\n";
        }
    }
    return found;
}

// An instance with three rules to Firefox, Chrome beside it, and a listener on the bus from before it starts: what
// a screen reader hears as the user changes things.
class AccessibleChangesX11 : public AccessibleInstance
{
protected:
    void SetUp() override
    {
        AccessibleInstance::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const std::filesystem::path applications = m_home->applications();
        std::filesystem::create_directories(applications);
        for (const auto &[id, name] : {std::pair{"firefox", "Firefox"}, std::pair{"google-chrome", "Chrome"}}) {
            testsupport::writeRecordingBrowser(applications, m_home->root(), id, name);
        }
        ASSERT_TRUE(testsupport::updateDesktopDatabase(applications));
        brantle::BrantleSettings settings;
        settings.onboarded = !m_firstRun;
        settings.rules.clear();
        for (const char *part : {"/a/", "/b/", "/c/"}) {
            brantle::Rule rule;
            rule.contains = part;
            rule.destination = brantle::Destination{
                brantle::Destination::Open{brantle::Target{"org.mozilla.firefox", std::nullopt, false, false}}};
            settings.rules.push_back(rule);
        }
        adjust(settings);
        writeSettings(settings);
        m_reader.emplace(m_address);
        // as a screen reader listens: the bridge sends a value's change only to a listener of value changes
        const std::vector<std::string> types{"object:state-changed:",
            "object:property-change:accessible-name",
            "object:property-change:accessible-description",
            "object:property-change:accessible-value",
            "object:selection-changed",
            "object:text-changed",
            "focus:",
            "window:activate",
            "window:deactivate"};
        m_events.emplace(types);
        m_changes = [this] {
            return m_events->count();
        };
        // and as a screen reader hears them, with the names it keeps
        m_heard.emplace(QString::fromStdString((m_program.parent_path() / "reader-loop").string()),
            m_address,
            m_environment,
            types);
        ASSERT_TRUE(m_heard->listening()) << "reader-loop did not start";
        if (m_startNow) {
            ASSERT_TRUE(startInstance());
        }
    }

    // Changes the settings the instance starts with (a fixture of its own).
    virtual void adjust(brantle::BrantleSettings &) const { }

    void TearDown() override
    {
        if (m_widget.state() != QProcess::NotRunning) {
            m_widget.kill();
            m_widget.waitForFinished();
        }
        m_changes = nullptr;
        m_events.reset();
        m_heard.reset();
        AccessibleInstance::TearDown();
    }

    // True once an event of `type` with `detail` came from the element `name`.
    bool heard(const std::string &type,
        const std::string &name,
        int detail = 1,
        const testsupport::WaitPlace &where = testsupport::WaitPlace::here())
    {
        return waitUntil(
            [&] {
                for (const AccessibleEvent &event : m_events->of(type, name)) {
                    if (event.detail == detail) {
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(60),
            where);
    }

    // The text of the element `name` after the text changes heard from it, starting from `text`; a delete of text
    // that is not there says so instead.
    std::string afterTextChanges(std::string text, const std::string &name) const
    {
        for (const AccessibleEvent &event : m_events->seen()) {
            const auto at = std::min(static_cast<std::size_t>(std::max(event.detail, 0)), text.size());
            if (event.name != name) {
                continue;
            }
            if (event.type == "object:text-changed:delete") {
                if (text.compare(at, event.text.size(), event.text) != 0) {
                    return "(\"" + event.text + "\" deleted from \"" + text + "\")";
                }
                text.erase(at, event.text.size());
            } else if (event.type == "object:text-changed:insert") {
                text.insert(at, event.text);
            }
        }
        return text;
    }

    // Gives the keys to the element `role` `name` of `nodes` as a screen reader's focus command does, waits for its
    // focus event, forgets the events heard so far, and presses Space there.
    void spaceOn(const std::vector<AccessibleNode> &nodes, const std::string &role, const std::string &name)
    {
        const auto element = AccessibleReader::find(nodes, role, name);
        ASSERT_TRUE(element) << name << "\n" << AccessibleReader::dump(nodes);
        ASSERT_TRUE(element->grabFocus()) << element->describe();
        ASSERT_TRUE(heard("focus:", name, 0)) << m_events->dump();
        m_events->clear();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    }

    // Presses Escape on the picker and waits until it is gone and every event it sent before is in (an answer of the
    // program comes after them); false when it never goes.
    bool escapePicker()
    {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Escape")}) || !waitUntil([this] {
                return !visibleWindow(QStringLiteral("Brantle Picker"));
            })) {
            return false;
        }
        readUntil([](const std::vector<AccessibleNode> &) {
            return true;
        });
        AccessibleReader::flush();
        return true;
    }

    // Starts the widget of `family` ("small", "medium") in the test's session; false when it does not start.
    bool startWidget(const QString &family)
    {
        const std::filesystem::path widget =
            std::filesystem::path(m_program).parent_path().parent_path() / "BrantleWidget/brantle-widget";
        m_widget.setProcessEnvironment(m_environment);
        m_widget.start(QString::fromStdString(widget.string()), {QStringLiteral("--family"), family});
        return m_widget.waitForStarted();
    }

    // The windows' activations heard so far, in order: "activate <window>" or "deactivate <window>".
    std::vector<std::string> activations(const HeardEvents &events) const
    {
        std::vector<std::string> found;
        for (const AccessibleEvent &event : events.seen()) {
            if (event.type == "window:activate" || event.type == "window:deactivate") {
                found.push_back(event.type.substr(7) + " " + event.name);
            }
        }
        return found;
    }

    // The events of `type` heard so far, from any element.
    std::vector<AccessibleEvent> eventsOf(const std::string &type) const
    {
        std::vector<AccessibleEvent> found;
        for (const AccessibleEvent &event : m_events->seen()) {
            if (event.type == type) {
                found.push_back(event);
            }
        }
        return found;
    }

    // Waits until every event sent before now has arrived: the focus command on the element `role` `name` of
    // `nodes` (one not focused yet), whose focus event comes after them on the bus. False when it never comes.
    bool settled(const std::vector<AccessibleNode> &nodes, const std::string &role, const std::string &name)
    {
        const auto marker = AccessibleReader::find(nodes, role, name);
        const std::size_t before = m_events->of("focus:", name).size();
        return marker && marker->grabFocus() && waitUntil([&] {
            return m_events->of("focus:", name).size() > before;
        });
    }

    // Whether a screen reader that keeps the names it read heard a notification show, named `prefix` followed by
    // anything.
    bool spokenStartingWith(const std::string &prefix)
    {
        return spokenWhere([&prefix](const std::string &said) {
            return said.rfind(prefix, 0) == 0;
        });
    }

    // Whether a screen reader that keeps the names it read heard a notification show, named as `said` accepts.
    bool spokenWhere(const std::function<bool(const std::string &)> &said)
    {
        return waitUntil([&] {
            return std::any_of(m_heard->seen().begin(), m_heard->seen().end(), [&said](const AccessibleEvent &e) {
                return e.type == "object:state-changed:showing" && e.role == "notification" && e.detail == 1
                    && said(e.name);
            });
        });
    }

    // The elements read as focused.
    static std::vector<std::string> focusedOf(const std::vector<AccessibleNode> &nodes)
    {
        std::vector<std::string> found;
        for (const AccessibleNode &node : nodes) {
            if (node.has("focused")) {
                found.push_back(node.describe());
            }
        }
        return found;
    }

    // Whether an element named `name` that showed was a notification, which a screen reader speaks, heard by that
    // name with the names a screen reader keeps.
    bool shownAsNotification(const std::string &name)
    {
        return spokenWhere([&name](const std::string &said) {
            return said == name;
        });
    }

    // The Settings window open on the tab `tab`, read once the element `role` `name` of that tab is there.
    std::vector<AccessibleNode> settingsTab(const std::string &tab, const std::string &role, const std::string &name)
    {
        EXPECT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
        std::vector<AccessibleNode> nodes = readUntilThere("page tab", tab);
        EXPECT_TRUE(AccessibleReader::find(nodes, "page tab", tab)->act("Press")) << AccessibleReader::dump(nodes);
        return readUntilThere(role, name);
    }

    // A call to the instance's tray item, as a tray host makes it: the method `method` of `interface` with
    // `arguments`; the answer's first value, none without an item.
    QVariant callTrayItem(const QString &interface, const QString &method, const QVariantList &arguments) const
    {
        QDBusConnection bus = m_bus->connection();
        for (const QString &service : bus.interface()->registeredServiceNames().value()) {
            if (service.startsWith(QStringLiteral("org.kde.StatusNotifierItem-"))) {
                QDBusMessage call =
                    QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"), interface, method);
                call.setArguments(arguments);
                return bus.call(call).arguments().value(0);
            }
        }
        return {};
    }

    // The value of the property `name` of the tray item, as a tray host reads it; empty while there is none.
    QString trayProperty(const QString &name) const
    {
        return callTrayItem(QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"),
            {QStringLiteral("org.kde.StatusNotifierItem"), name})
            .value<QDBusVariant>()
            .variant()
            .toString();
    }

    // The names of `nodes` with `role`, in reading order.
    static std::vector<std::string> namesOf(const std::vector<AccessibleNode> &nodes, const std::string &role)
    {
        std::vector<std::string> names;
        for (const AccessibleNode &node : nodes) {
            if (node.role == role) {
                names.push_back(node.name);
            }
        }
        return names;
    }

    std::optional<AccessibleEvents> m_events;
    /// What a screen reader hears, with the names it keeps.
    std::optional<ReaderLoop> m_heard;
    QProcess m_widget;
    /// The instance starts on its first-run window.
    bool m_firstRun = false;
    /// The instance starts with the test; else the first link starts it.
    bool m_startNow = true;
};

// The same instance on its first day.
class AccessibleFirstRunX11 : public AccessibleChangesX11
{
protected:
    AccessibleFirstRunX11() { m_firstRun = true; }
};

// The same home with no instance running: the first link starts one.
class AccessibleColdStartX11 : public AccessibleChangesX11
{
protected:
    AccessibleColdStartX11() { m_startNow = false; }

    // Whether an event of `type` with `detail` came from an element `role`, as the screen reader's loop heard it.
    bool heardFrom(const std::string &type, const std::string &role, int detail, std::chrono::seconds within)
    {
        return waitUntil(
            [&] {
                return std::any_of(m_heard->seen().begin(), m_heard->seen().end(), [&](const AccessibleEvent &e) {
                    return e.type == type && e.role == role && e.detail == detail;
                });
            },
            within);
    }
};

} // namespace testsupport
