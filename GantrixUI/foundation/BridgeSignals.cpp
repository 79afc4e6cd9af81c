// BridgeSignals: events sent on the bridge's own connection to the accessibility bus.
#include "GantrixUI/foundation/BridgeSignals.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <QWidget>

#include "GantrixUI/foundation/AccessMarks.h"

namespace gantrix::access
{
namespace
{

/// The bridge's connection to the accessibility bus is Qt's one named "a11y": a screen reader knows an element by
/// its sender and its path.
QDBusConnection bridge()
{
    return QDBusConnection(QStringLiteral("a11y"));
}

bool send(const QString &path, const QString &interface, const QString &name, const QString &type, int detail)
{
    QDBusConnection connection = bridge();
    if (!connection.isConnected()) {
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments({type, detail, 0, QVariant::fromValue(QDBusVariant(0)), QVariant::fromValue(QVariantMap())});
    return connection.send(signal);
}

/// The widget `element` is or is a part of (an item of a menu, a list); none for an element of no widget.
const QWidget *widgetOf(QAccessibleInterface *element)
{
    for (QAccessibleInterface *each = element; each != nullptr; each = each->parent()) {
        QObject *const object = each->object();
        if (object != nullptr && object->isWidgetType()) {
            return static_cast<const QWidget *>(object);
        }
        if (each->role() == QAccessible::Application) {
            return nullptr;
        }
    }
    return nullptr;
}

/// Whether the focus-lost of `left` is news to a screen reader as the keys move to `taking`: the keys stay in its
/// window, which shows it, and it is still there, shown and listed by its parent. A window the keys leave says so
/// itself (its deactivation, or its leaving when it goes, the picker still fading out): nothing of its insides is
/// told after it.
bool losesFocusAloud(QAccessibleInterface *left, QAccessibleInterface *taking)
{
    if (left == nullptr || !left->isValid() || left->state().invisible) {
        return false;
    }
    QAccessibleInterface *const parent = left->parent();
    if (parent != nullptr && parent->indexOfChild(left) < 0) {
        return false;
    }
    const QWidget *const widget = widgetOf(left);
    const QWidget *const next = widgetOf(taking);
    return widget != nullptr && next != nullptr && widget->window() == next->window() && widget->isVisible()
        && !hiddenFromReaders(widget);
}

/// The element whose focus was said last.
QAccessible::Id lastFocus = 0;

} // namespace

QString busPath(QAccessibleInterface *element)
{
    if (element == nullptr || !element->isValid()) {
        return QStringLiteral("/org/a11y/atspi/null");
    }
    if (element->role() == QAccessible::Application) {
        return QStringLiteral("/org/a11y/atspi/accessible/root");
    }
    return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(element));
}

bool sendStateChange(QAccessibleInterface *element, const QString &state, bool value)
{
    return send(busPath(element),
        QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"),
        state,
        value ? 1 : 0);
}

bool sendFocus(QAccessibleInterface *element)
{
    if (element == nullptr || !element->isValid() || !bridge().isConnected()) {
        return false;
    }
    const QAccessible::Id id = QAccessible::uniqueId(element);
    QAccessibleInterface *const before =
        lastFocus != 0 && lastFocus != id ? QAccessible::accessibleInterface(lastFocus) : nullptr;
    if (losesFocusAloud(before, element)) {
        sendStateChange(before, QStringLiteral("focused"), false);
    }
    lastFocus = id;
    sendStateChange(element, QStringLiteral("focused"), true);
    return send(busPath(element), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), QString(), 0);
}

} // namespace gantrix::access
