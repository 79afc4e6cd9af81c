// Reads a program's elements through libatspi, as a screen reader does, with nothing cached between reads.
#include "Brantle/tests/x11/AccessibleTree.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <atspi/atspi.h>

#include <QDBusMessage>

#include "testsupport/EndsWithProgram.h"
#include "testsupport/WaitUntil.h"

namespace testsupport
{

namespace
{

constexpr const char *launcher = "/usr/libexec/at-spi-bus-launcher";

// Wraps a reference the caller already owns, so the last copy of the pointer drops it. The null
// check is needed because a shared_ptr built from nullptr with a deleter still runs that deleter
// on destruction. Such a pointer tests false, which application() relies on.
std::shared_ptr<AtspiAccessible> own(AtspiAccessible *accessible)
{
    return std::shared_ptr<AtspiAccessible>(accessible, [](AtspiAccessible *object) {
        if (object != nullptr) {
            g_object_unref(object);
        }
    });
}

/// A string the library hands over, freed after copying; empty on error.
std::string taken(gchar *text, GError *error)
{
    // Every caller passes a null error, so the error branch frees nothing there. A null text and a
    // failed call both come out as "".
    std::string result = text != nullptr ? text : "";
    g_free(text);
    if (error != nullptr) {
        g_error_free(error);
    }
    return result;
}

// Turns the element's state set into the enum nicknames, such as "visible" or "focused". walk()
// and AccessibleNode::has() compare against exactly these strings.
std::set<std::string> statesOf(AtspiAccessible *accessible)
{
    std::set<std::string> states;
    AtspiStateSet *set = atspi_accessible_get_state_set(accessible);
    if (set == nullptr) {
        return states;
    }
    GArray *list = atspi_state_set_get_states(set);
    // Holding a reference to the enum class keeps its value table alive for the lookups. The
    // reference is dropped at the end, after the set and the array are freed.
    auto *kinds = static_cast<GEnumClass *>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    for (guint i = 0; i < list->len; ++i) {
        // A state number with no entry in the enum is skipped rather than inserted.
        if (const GEnumValue *kind = g_enum_get_value(kinds, g_array_index(list, gint, i))) {
            states.insert(kind->value_nick);
        }
    }
    g_type_class_unref(kinds);
    g_array_free(list, TRUE);
    g_object_unref(set);
    return states;
}

std::vector<std::string> actionsOf(AtspiAccessible *accessible)
{
    std::vector<std::string> names;
    // An element without the action interface has no actions. A count of zero or less leaves the
    // list empty.
    AtspiAction *action = atspi_accessible_get_action_iface(accessible);
    if (action == nullptr) {
        return names;
    }
    const gint count = atspi_action_get_n_actions(action, nullptr);
    for (gint i = 0; i < count; ++i) {
        names.push_back(taken(atspi_action_get_action_name(action, i, nullptr), nullptr));
    }
    g_object_unref(action);
    return names;
}

std::vector<std::string> labelsOf(AtspiAccessible *accessible)
{
    std::vector<std::string> names;
    // Each relation in the array carries its own reference, dropped once its targets are read.
    // Each target is dropped right after its name is taken.
    GArray *relations = atspi_accessible_get_relation_set(accessible, nullptr);
    if (relations == nullptr) {
        return names;
    }
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY) {
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
                if (AtspiAccessible *target = atspi_relation_get_target(relation, t)) {
                    names.push_back(taken(atspi_accessible_get_name(target, nullptr), nullptr));
                    g_object_unref(target);
                }
            }
        }
        g_object_unref(relation);
    }
    g_array_free(relations, TRUE);
    return names;
}

std::string valueOf(AtspiAccessible *accessible)
{
    // The text interface wins over the value interface. For an element with both, value holds its
    // text, read from offset 0 to -1 (the whole text).
    if (AtspiText *text = atspi_accessible_get_text_iface(accessible)) {
        std::string content = taken(atspi_text_get_text(text, 0, -1, nullptr), nullptr);
        g_object_unref(text);
        return content;
    }
    if (AtspiValue *value = atspi_accessible_get_value_iface(accessible)) {
        std::ostringstream out;
        // Default stream formatting gives six significant digits, so 0.5 is written "0.5" and
        // 1234567.0 is written "1.23457e+06".
        out << atspi_value_get_current_value(value, nullptr);
        g_object_unref(value);
        return out.str();
    }
    return {};
}

// Depth-first and pre-order: a parent is pushed before its children, and each child is one level
// deeper. inside() and dump() depend on this order. A deadline that passes mid-walk stops every
// remaining call, leaving a partial list.
void walk(AtspiAccessible *accessible,
    int depth,
    std::vector<AccessibleNode> &nodes,
    std::chrono::steady_clock::time_point until)
{
    // every element costs the program several answers: a read past its time ends with what it has
    if (std::chrono::steady_clock::now() > until) {
        return;
    }
    AccessibleNode node;
    node.states = statesOf(accessible);
    // what a screen reader skips, with everything inside it
    if (depth > 0 && node.states.count("visible") == 0) {
        return;
    }
    node.role = taken(atspi_accessible_get_role_name(accessible, nullptr), nullptr);
    node.name = taken(atspi_accessible_get_name(accessible, nullptr), nullptr);
    node.description = taken(atspi_accessible_get_description(accessible, nullptr), nullptr);
    node.value = valueOf(accessible);
    node.actions = actionsOf(accessible);
    node.depth = depth;
    // Takes an extra reference so that the node's handle stays valid after the caller unrefs the
    // child.
    node.handle = own(static_cast<AtspiAccessible *>(g_object_ref(accessible)));
    nodes.push_back(node);
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(accessible, i, nullptr)) {
            walk(child, depth + 1, nodes, until);
            g_object_unref(child);
        }
    }
}

} // namespace

AccessibilityBus::AccessibilityBus(const QProcessEnvironment &environment)
{
    // the test's home hides the system's data folders, where the launcher reads its settings' schemas
    QProcessEnvironment withSchemas = environment;
    // Only this variable is added. The rest of the given environment passes to the launcher
    // unchanged.
    withSchemas.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), QStringLiteral("/usr/share/glib-2.0/schemas"));
    m_launcher.setProcessEnvironment(withSchemas);
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testsupport::endWithTestProgram(m_launcher);
    m_launcher.start(QString::fromLatin1(launcher), {QStringLiteral("--launch-immediately")});
}

// Asks the launcher to stop first and waits up to 5 s. It is killed only when it does not end in
// time.
AccessibilityBus::~AccessibilityBus()
{
    if (m_launcher.state() != QProcess::NotRunning) {
        m_launcher.terminate();
        if (!m_launcher.waitForFinished(5000)) {
            m_launcher.kill();
            m_launcher.waitForFinished(5000);
        }
    }
}

// Only checks that the launcher's file exists. It says nothing about whether the launcher will
// start.
std::string AccessibilityBus::missing()
{
    if (!std::filesystem::exists(launcher)) {
        return std::string(launcher) + " is not there: install at-spi2-core (apt-get install at-spi2-core)";
    }
    return {};
}

QString AccessibilityBus::waitForAddress(const QDBusConnection &bus)
{
    QString address;
    // Each poll makes a blocking GetAddress call on the session bus. A launcher that has exited
    // ends the wait at once with an empty address. A reply without arguments, or an error reply,
    // just polls again until 20 s pass.
    waitUntil(
        [&] {
            if (m_launcher.state() == QProcess::NotRunning) {
                return true;
            }
            const QDBusMessage answer = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"),
                QStringLiteral("GetAddress")));
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
                address = answer.arguments().constFirst().toString();
            }
            return !address.isEmpty();
        },
        std::chrono::seconds(20));
    return address;
}

// Tries each action whose name matches, in index order. It stops at the first one that reports
// success. With two actions both named "press", a failing first one lets the second be tried.
bool AccessibleNode::act(const std::string &name) const
{
    AtspiAction *action = atspi_accessible_get_action_iface(handle.get());
    if (action == nullptr) {
        return false;
    }
    bool done = false;
    const gint count = atspi_action_get_n_actions(action, nullptr);
    for (gint i = 0; i < count && !done; ++i) {
        if (taken(atspi_action_get_action_name(action, i, nullptr), nullptr) == name) {
            done = atspi_action_do_action(action, i, nullptr);
        }
    }
    g_object_unref(action);
    return done;
}

bool AccessibleNode::grabFocus() const
{
    AtspiComponent *component = atspi_accessible_get_component_iface(handle.get());
    if (component == nullptr) {
        return false;
    }
    const bool granted = atspi_component_grab_focus(component, nullptr);
    g_object_unref(component);
    return granted;
}

// Reads through the handle now, not from the snapshot taken by read().
std::string AccessibleNode::spokenRole() const
{
    return taken(atspi_accessible_get_localized_role_name(handle.get(), nullptr), nullptr);
}

std::vector<std::string> AccessibleNode::labels() const
{
    return labelsOf(handle.get());
}

std::string AccessibleNode::describe() const
{
    // With role "push button", name "OK", states {enabled, visible} and action "click", the result
    // is: push button "OK" [enabled visible ] <click>. States come in the set's sorted order, each
    // followed by a space.
    std::string line = role + " \"" + name + "\"";
    if (!description.empty()) {
        line += " (" + description + ")";
    }
    if (!value.empty()) {
        line += " = \"" + value + "\"";
    }
    line += " [";
    for (const std::string &state : states) {
        line += state + " ";
    }
    line += "]";
    for (const std::string &action : actions) {
        line += " <" + action + ">";
    }
    return line;
}

std::string AccessibleEvent::describe() const
{
    // With type "focus:", detail 1, role "push button", name "OK" and no text, the result is:
    // focus: 1 push button "OK".
    return type + " " + std::to_string(detail) + " " + role + " \"" + name + "\""
        + (text.empty() ? "" : " \"" + text + "\"");
}

AccessibleEvents::AccessibleEvents(const std::vector<std::string> &types)
    : m_types(types)
{
    // The callback owns the event it is given and frees it once it is copied. data is this object,
    // so the listener must stop delivering before the object goes away, which the destructor
    // ensures.
    const auto heard = [](AtspiEvent *event, void *data) {
        auto *self = static_cast<AccessibleEvents *>(data);
        AccessibleEvent seen;
        seen.type = event->type != nullptr ? event->type : "";
        seen.detail = event->detail1;
        // any_data is copied only when it holds a non-null string. Events carrying other kinds of
        // data leave text empty.
        if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data) != nullptr) {
            seen.text = g_value_get_string(&event->any_data);
        }
        if (event->source != nullptr) {
            seen.role = taken(atspi_accessible_get_role_name(event->source, nullptr), nullptr);
            seen.name = taken(atspi_accessible_get_name(event->source, nullptr), nullptr);
        }
        self->add(std::move(seen));
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    };
    m_listener = atspi_event_listener_new(heard, this, nullptr);
    // Each prefix is registered separately. The destructor deregisters the same strings from
    // m_types.
    for (const std::string &type : m_types) {
        atspi_event_listener_register(m_listener, type.c_str(), nullptr);
    }
}

AccessibleEvents::~AccessibleEvents()
{
    for (const std::string &type : m_types) {
        atspi_event_listener_deregister(m_listener, type.c_str(), nullptr);
    }
    g_object_unref(m_listener);
}

// Matches type and name exactly. Events removed by clear() are not searched.
std::vector<AccessibleEvent> HeardEvents::of(const std::string &type, const std::string &name) const
{
    std::vector<AccessibleEvent> found;
    for (const AccessibleEvent &event : seen()) {
        if (event.type == type && event.name == name) {
            found.push_back(event);
        }
    }
    return found;
}

std::string HeardEvents::dump() const
{
    std::string text;
    for (const AccessibleEvent &event : seen()) {
        text += event.describe() + "\n";
    }
    return text;
}

ReaderLoop::ReaderLoop(const QString &program,
    const QString &address,
    QProcessEnvironment environment,
    const std::vector<std::string> &types)
{
    // Points the reader process at the test's accessibility bus. The rest of the environment
    // passes through as given.
    environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), address);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    testsupport::endWithTestProgram(m_process);
    // Output is parsed as it arrives. This happens only while an event loop runs, which is why the
    // wait below is needed.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
        take();
    });
    QStringList arguments;
    for (const std::string &type : types) {
        arguments << QString::fromStdString(type);
    }
    m_process.start(program, arguments);
    // Ends as soon as "ready" is read or the process has exited, and in any case after 30 s.
    // listening() tells which happened.
    waitUntil(
        [this] {
            return m_listening || m_process.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
}

ReaderLoop::~ReaderLoop()
{
    // Disconnecting first keeps the kill's final output from calling take() while the object is
    // being destroyed.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void ReaderLoop::take()
{
    // A line split across two reads stays in m_pending until its newline arrives. Only complete
    // lines are parsed.
    m_pending += m_process.readAllStandardOutput().toStdString();
    for (std::size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (line == "ready") {
            m_listening = true;
            continue;
        }
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        fields.push_back(line.substr(from));
        // A line with any other number of tab-separated fields is dropped. The fields map in order
        // onto type, detail, role, name and text. For example, "focus:\t1\tpush button\tOK\t"
        // yields an event with empty text. A detail that is not a number becomes 0 through atoi.
        if (fields.size() == 5) {
            add(AccessibleEvent{fields[0], std::atoi(fields[1].c_str()), fields[2], fields[3], fields[4]});
        }
    }
}

AccessibleReader::AccessibleReader(const QString &address)
{
    // the library reads the bus's address once, at its first connection
    qputenv("AT_SPI_BUS_ADDRESS", address.toUtf8());
    // The address must already be in the environment when the library starts; that is why qputenv
    // comes first.
    atspi_init();
    // each answer may take a while on a busy machine (the library's 0.8 s then reads an element as empty), and none
    // the 15 s it allows a program that joined the bus just now: a read is bounded as a whole instead
    atspi_set_timeout(5000, 5000);
}

std::shared_ptr<AtspiAccessible> AccessibleReader::application(const std::string &name) const
{
    // Lists only the applications under desktop 0 and returns the first one whose name matches
    // exactly.
    const auto desktop = own(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        auto app = own(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (app && taken(atspi_accessible_get_name(app.get(), nullptr), nullptr) == name) {
            // read afresh at every look: the program changes under the reader
            atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
            return app;
        }
    }
    return nullptr;
}

std::vector<AccessibleNode> AccessibleReader::read(const std::shared_ptr<AtspiAccessible> &root,
    std::chrono::steady_clock::time_point until)
{
    std::vector<AccessibleNode> nodes;
    if (root) {
        // Dropping the cache first makes every value below the root come from the program itself.
        atspi_accessible_clear_cache(root.get());
        walk(root.get(), 0, nodes, until);
    }
    return nodes;
}

std::optional<AccessibleNode>
AccessibleReader::find(const std::vector<AccessibleNode> &nodes, const std::string &role, const std::string &name)
{
    // Returns a copy of the first match. Later elements with the same role and name are never
    // reached.
    for (const AccessibleNode &node : nodes) {
        if (node.role == role && node.name == name) {
            return node;
        }
    }
    return std::nullopt;
}

std::vector<AccessibleNode>
AccessibleReader::inside(const std::vector<AccessibleNode> &nodes, const std::string &role, const std::string &name)
{
    std::vector<AccessibleNode> found;
    auto at = std::find_if(nodes.begin(), nodes.end(), [&](const AccessibleNode &node) {
        return node.role == role && node.name == name;
    });
    if (at == nodes.end()) {
        return found;
    }
    const int depth = at->depth;
    // Because of the pre-order, the descendants are the nodes that follow the match while they are
    // deeper. For depths 0,1,2,2,1 with the match at depth 1, the two nodes at depth 2 are
    // returned, and the walk stops at the next node of depth 1.
    for (++at; at != nodes.end() && at->depth > depth; ++at) {
        found.push_back(*at);
    }
    return found;
}

void AccessibleReader::flush()
{
    // the bus's messages wait in the main context, one dispatched at a time
    while (g_main_context_pending(nullptr)) {
        // A non-blocking iteration on the default context. The loop ends once nothing is pending,
        // so it never waits for new messages.
        g_main_context_iteration(nullptr, FALSE);
    }
}

std::string AccessibleReader::dump(const std::vector<AccessibleNode> &nodes)
{
    std::string text;
    for (const AccessibleNode &node : nodes) {
        // Two spaces per level, so an element at depth 3 is indented by six spaces.
        text += std::string(static_cast<std::size_t>(node.depth) * 2, ' ') + node.describe() + "\n";
    }
    return text;
}

} // namespace testsupport
