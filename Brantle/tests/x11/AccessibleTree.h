// What a screen reader reads of a running program: its elements over the desktop's accessibility bus (AT-SPI), with
// their roles, names, values, states and actions, read the way assistive technology reads them.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEventListener AtspiEventListener;

namespace testsupport
{

/// The accessibility bus of one test: its launcher claims org.a11y.Bus on the test's private session bus, and the
/// bus's address is given to the program under test and to the reader. Stopped with the object.
class AccessibilityBus
{
public:
    /// Starts the launcher with `environment` (the private session bus and the display).
    explicit AccessibilityBus(const QProcessEnvironment &environment);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    /// Why there is no bus ("... is not installed: apt-get install ..."); empty when the launcher is installed.
    static std::string missing();
    /// The bus's address once the launcher answers on the session bus `bus`; empty when it never does.
    QString waitForAddress(const QDBusConnection &bus);

private:
    QProcess m_launcher;
};

/// One element as a screen reader sees it.
struct AccessibleNode {
    std::string role;
    std::string name;
    std::string description;
    /// The text of the element's text interface, or its numeric value written out; empty without either.
    std::string value;
    std::set<std::string> states;
    std::vector<std::string> actions;
    int depth = 0;
    std::shared_ptr<AtspiAccessible> handle;

    bool has(const std::string &state) const { return states.count(state) != 0; }
    /// Runs the action named `action`; false when the element has none by that name or it failed.
    bool act(const std::string &action) const;
    /// Asks for the keyboard focus as a screen reader's focus command does; false when refused.
    bool grabFocus() const;
    /// The role as a screen reader speaks it ("button menu"), read now.
    std::string spokenRole() const;
    /// The names of the elements that label it (its labelled-by relation), read now.
    std::vector<std::string> labels() const;
    /// One line: role, name, value, states and actions.
    std::string describe() const;
};

/// One event of the bus as a screen reader hears it: its type ("object:state-changed:checked", "focus:"), its
/// first detail (1 for a state turned on) and the role and name of the element it came from, read as it arrived.
struct AccessibleEvent {
    std::string type;
    int detail = 0;
    std::string role;
    std::string name;
    /// The text a text change removed or inserted; empty for other events.
    std::string text;
    /// One line: type, detail, role, name and text.
    std::string describe() const;
};

/// Events of the bus heard so far, in arrival order.
class HeardEvents
{
public:
    const std::vector<AccessibleEvent> &seen() const { return m_seen; }
    void clear() { m_seen.clear(); }
    /// How many events came since it started listening, those cleared included: a change tells that something did.
    std::size_t count() const { return m_count; }
    /// The events seen of `type` from an element named `name`.
    std::vector<AccessibleEvent> of(const std::string &type, const std::string &name) const;
    /// Every event seen, one a line (failure messages).
    std::string dump() const;

protected:
    void add(AccessibleEvent event)
    {
        m_seen.push_back(std::move(event));
        ++m_count;
    }

private:
    std::vector<AccessibleEvent> m_seen;
    std::size_t m_count = 0;
};

/// Listens to the events of the bus whose types start with the given prefixes while it lives, in arrival order, with
/// each element read afresh as its event comes. Events arrive while the test's event loop runs (`waitUntil`).
class AccessibleEvents : public HeardEvents
{
public:
    explicit AccessibleEvents(const std::vector<std::string> &types);
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents &) = delete;
    AccessibleEvents &operator=(const AccessibleEvents &) = delete;

private:
    std::vector<std::string> m_types;
    AtspiEventListener *m_listener = nullptr;
};

/// A screen reader's event loop in a process of its own (`reader-loop`), listening to the events whose types start
/// with the given prefixes: it keeps the names it has read and changes them only as name-change events say, so an
/// element whose new name was never told is heard by its old one. Events arrive while the test's event loop runs.
class ReaderLoop : public HeardEvents
{
public:
    /// Starts `program` on the bus at `address` with `environment`, and waits until it listens.
    ReaderLoop(const QString &program,
        const QString &address,
        QProcessEnvironment environment,
        const std::vector<std::string> &types);
    ~ReaderLoop();
    ReaderLoop(const ReaderLoop &) = delete;
    ReaderLoop &operator=(const ReaderLoop &) = delete;

    /// Whether it listens; the events of programs that started before it may be missing when it never did.
    bool listening() const { return m_listening; }

private:
    void take();

    QProcess m_process;
    std::string m_pending;
    bool m_listening = false;
};

/// Reads the elements of the application `name` (its program name) on the bus at `address`.
class AccessibleReader
{
public:
    /// Connects to the bus at `address` (once per process: the library keeps its first bus).
    explicit AccessibleReader(const QString &address);

    /// The application's root; none until it has joined the bus.
    std::shared_ptr<AtspiAccessible> application(const std::string &name) const;
    /// Every element below `root` in reading order, read afresh (nothing cached), hidden ones left out; those read
    /// by `until` when the read takes longer.
    static std::vector<AccessibleNode> read(const std::shared_ptr<AtspiAccessible> &root,
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    /// The first element of `nodes` with `role` and `name`; none without one.
    static std::optional<AccessibleNode>
    find(const std::vector<AccessibleNode> &nodes, const std::string &role, const std::string &name);
    /// The elements inside the first element with `role` and `name` (those read after it, deeper than it).
    static std::vector<AccessibleNode>
    inside(const std::vector<AccessibleNode> &nodes, const std::string &role, const std::string &name);
    /// Hands every event that came before the last read's answer to its listeners: the program sent them first.
    static void flush();
    /// The whole list, one element a line, indented by depth (failure messages).
    static std::string dump(const std::vector<AccessibleNode> &nodes);
};

} // namespace testsupport
