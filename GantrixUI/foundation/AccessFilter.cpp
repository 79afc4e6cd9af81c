// The filter between Qt's accessibility events and the bridge that carries them to the bus.
#include "GantrixUI/foundation/AccessFilter.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "GantrixUI/foundation/AccessMarks.h"
#include "GantrixUI/foundation/BridgeCatchUp.h"
#include "GantrixUI/foundation/BridgeSignals.h"
#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix::access
{

namespace
{

/// The widget being shown by `showWhole`, while it is.
QPointer<QWidget> shownWhole;

bool insideShownWhole(const QWidget *widget)
{
    return shownWhole != nullptr && widget != shownWhole && shownWhole->isAncestorOf(widget);
}

/// Whether an event tells a screen reader of a change it can meet: nothing of what a widget hidden from it shows;
/// of a widget that is not on screen, its showing, and its hiding when it went by itself (what goes with a window or
/// a holder leaves with it: the holder's own hiding says it, and its insides are out of the tree by then); nothing
/// else (a page being built, a closed panel's new rows, a name or focus changed meanwhile): it reads such a widget
/// afresh once it shows, and a name it kept is told anew then (`toldAsShown`). Not the showing of a widget inside
/// one shown whole (`showWhole`): the holder's own event says it.
/// Whether a screen reader reading down the tree can meet the element an event is about: its parent lists it (a
/// scroll bar its area keeps out of sight is no child of it, though shown).
bool inTree(QAccessibleEvent *event)
{
    QAccessibleInterface *element = event->child() < 0 ? event->accessibleInterface() : nullptr;
    QAccessibleInterface *parent = element != nullptr ? element->parent() : nullptr;
    return parent == nullptr || parent->indexOfChild(element) >= 0;
}

bool worthTelling(QAccessibleEvent *event)
{
    QObject *const object = event->object();
    if (object == nullptr || !object->isWidgetType()) {
        return true;
    }
    const auto *widget = static_cast<const QWidget *>(object);
    switch (event->type()) {
    case QAccessible::ObjectCreated:
    case QAccessible::ObjectDestroyed:
    case QAccessible::ObjectReorder:
    case QAccessible::ParentChanged:
        return true;
    case QAccessible::Focus:
        // a window that goes takes its focus along untold; a control just made in a shown one may take the keys
        // before it shows itself
        return widget->window()->isVisible() && inTree(event);
    case QAccessible::ObjectShow:
        return !hiddenFromReaders(widget) && !insideShownWhole(widget);
    case QAccessible::ObjectHide:
        return !hiddenFromReaders(widget)
            && (widget->isWindow() || widget->parentWidget() == nullptr || widget->parentWidget()->isVisible());
    default:
        return widget->isVisible() && !hiddenFromReaders(widget) && inTree(event);
    }
}

/// True for Qt's own event of a window's activation. The bridge tells each activation itself, from the window
/// system's events, the window activated first; Qt's events come besides, from the window and from the widget, in
/// the order the window system sends them and each read before the application made up its mind (the window left
/// may still read as active): a change would be told twice, once wrongly.
bool isActivation(QAccessibleEvent *event)
{
    return event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active;
}

/// The control that holds `widget` out of the tree a screen reader reads: the outermost one in its window that hides
/// what it holds (`hidesAccessChildren`). Such a control tells the keys its parts take as its own; nothing else of
/// its parts reaches a screen reader, which never meets them.
QWidget *heldBy(QWidget *widget)
{
    QWidget *holder = nullptr;
    for (QWidget *each = widget->isWindow() ? nullptr : widget->parentWidget(); each != nullptr;
         each = each->isWindow() ? nullptr : each->parentWidget()) {
        const auto *control = dynamic_cast<const AccessibleControl *>(each);
        if (control != nullptr && control->hidesAccessChildren()) {
            holder = each;
        }
    }
    return holder;
}

/// Whether a name event tells a screen reader something new: the name differs from the one it read last.
bool nameIsNew(QObject *widget, QAccessibleEvent *event)
{
    QAccessibleInterface *element = event->accessibleInterface();
    if (element == nullptr) {
        return true;
    }
    const QString name = element->text(QAccessible::Name);
    const QVariant read = widget->property(readNameProperty);
    widget->setProperty(readNameProperty, name);
    return !read.isValid() || read.toString() != name;
}

/// True for a change of the expanded state, which the bridge drops: it carries the checked, active, disabled and
/// focused states alone.
bool isExpansion(QAccessibleEvent *event)
{
    return event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().expanded;
}

/// Sends the expanded state of `element` as it reads now, in the bridge's own words.
void tellExpansion(QAccessibleInterface *element)
{
    if (element != nullptr) {
        sendStateChange(element, QStringLiteral("expanded"), element->state().expanded);
    }
}

/// The element the last focus event went out for, and its child (an item of a menu); forgotten when the keys go to
/// another window, or none.
struct ToldFocus {
    QPointer<QObject> object;
    int child = -1;
};
ToldFocus toldFocus;

/// Forgets the focus told once the keys move to another window (or away): coming back, the focus is news again.
void forgetFocusOnWindowChange()
{
    static bool watching = false;
    if (!watching && qGuiApp != nullptr) {
        watching = true;
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [] {
            toldFocus = {};
        });
    }
}

/// True for a focus event for the element whose focus went out last, the keys still in its window: the window's
/// own activation and what the bridge missed may each tell it, and a screen reader would speak it twice.
bool focusAlreadyTold(QAccessibleEvent *event)
{
    return event->type() == QAccessible::Focus && toldFocus.object != nullptr && toldFocus.object == event->object()
        && toldFocus.child == event->child();
}

/// A widget showing: what changed in its name or description while it was out of sight, where a screen reader may
/// have read the old one, is told before its showing, which a screen reader speaks with the name it keeps.
void toldAsShown(QWidget *widget, QAccessibleInterface *element)
{
    const bool shownBefore = widget->property(shownProperty).toBool();
    widget->setProperty(shownProperty, true);
    if (element == nullptr) {
        return;
    }
    const QString name = element->text(QAccessible::Name);
    const QVariant read = widget->property(readNameProperty);
    widget->setProperty(readNameProperty, name);
    if (!shownBefore || hiddenFromReaders(widget)) {
        widget->setProperty(untoldDescriptionProperty, QVariant());
        return;
    }
    if (read.isValid() && read.toString() != name) {
        QAccessibleEvent renamed(widget, QAccessible::NameChanged);
        deliver(&renamed);
    }
    if (widget->property(untoldDescriptionProperty).toBool()) {
        widget->setProperty(untoldDescriptionProperty, QVariant());
        QAccessibleEvent described(widget, QAccessible::DescriptionChanged);
        deliver(&described);
    }
}

void sendOn(QAccessibleEvent *event)
{
    QObject *const object = event->object();
    const bool isWidget = object != nullptr && object->isWidgetType();
    if (isWidget) {
        if (QWidget *holder = heldBy(static_cast<QWidget *>(object))) {
            // the control reads as one element: the keys its part takes are its own, the rest stays inside
            if (event->type() == QAccessible::Focus) {
                QAccessibleEvent focus(holder, QAccessible::Focus);
                sendOn(&focus);
                return;
            }
            if (event->type() != QAccessible::ObjectCreated && event->type() != QAccessible::ObjectDestroyed) {
                return;
            }
        }
    }
    if (isActivation(event)) {
        return;
    }
    if (event->type() == QAccessible::Focus && (catchingUp() || focusAlreadyTold(event))) {
        return;
    }
    if (event->type() == QAccessible::ObjectShow && isWidget) {
        toldAsShown(static_cast<QWidget *>(object), event->accessibleInterface());
    }
    if (event->type() == QAccessible::DescriptionChanged && isWidget && !static_cast<QWidget *>(object)->isVisible()
        && object->property(shownProperty).toBool()) {
        object->setProperty(untoldDescriptionProperty, true);
    }
    if (!worthTelling(event)) {
        return;
    }
    if (event->type() == QAccessible::NameChanged && isWidget && !nameIsNew(object, event)) {
        return;
    }
    if (isExpansion(event)) {
        tellExpansion(event->accessibleInterface());
        QAccessible::State rest = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        rest.expanded = false;
        if (rest == QAccessible::State()) {
            return;
        }
    }
    deliver(event);
}

} // namespace

QAccessible::UpdateHandler passedOn = nullptr;

FocusesTold focusesSoFar;

FocusesTold focusesTold()
{
    return focusesSoFar;
}

void deliver(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus) {
        forgetFocusOnWindowChange();
        toldFocus = {event->object(), event->child()};
        focusesSoFar = {focusesSoFar.count + 1, event->object()};
    }
    if (passedOn != nullptr) {
        passedOn(event);
        return;
    }
    if (event->type() == QAccessible::Focus) {
        // the bridge would say the focus-lost of the last focus even of a piece gone or hidden since
        sendFocus(event->accessibleInterface());
        return;
    }
    // Qt hands an event to the bridge only while no handler is installed: this one steps aside for it
    const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(top);
}

void told(QObject *widget, QAccessibleInterface *element)
{
    const QString now = element->text(QAccessible::Value);
    if (element->valueInterface() != nullptr || element->role() == QAccessible::ComboBox) {
        QAccessibleValueChangeEvent event(widget, now);
        QAccessible::updateAccessibility(&event);
        return;
    }
    const QString before = widget->property(toldProperty).toString();
    widget->setProperty(toldProperty, now);
    if (element->textInterface() == nullptr || before == now) {
        return;
    }
    if (!before.isEmpty()) {
        QAccessibleTextRemoveEvent removed(widget, 0, before);
        QAccessible::updateAccessibility(&removed);
    }
    if (!now.isEmpty()) {
        QAccessibleTextInsertEvent inserted(widget, 0, now);
        QAccessible::updateAccessibility(&inserted);
    }
}

void installFilter()
{
    static const bool installed = (passedOn = QAccessible::installUpdateHandler(&sendOn), true);
    (void)installed;
}

void showWhole(QWidget *widget)
{
    const QPointer<QWidget> outer = shownWhole;
    shownWhole = widget;
    widget->show();
    shownWhole = outer;
}

} // namespace gantrix::access
