// What assistive technology is told about the kit's controls and marked widgets: the calls of the kit and the app.
#include "GantrixUI/foundation/ControlAccess.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QVariant>
#include <QWidget>

#include "GantrixUI/foundation/AccessFilter.h"
#include "GantrixUI/foundation/AccessInterfaces.h"
#include "GantrixUI/foundation/AccessMarks.h"
#include "GantrixUI/foundation/BridgeCatchUp.h"
#include "GantrixUI/foundation/MenuKeys.h"
#include "GantrixUI/foundation/PopupFocus.h"

namespace gantrix
{

using namespace access;

QStringList withFocusAction(QStringList names, const QWidget *widget)
{
    const QString focus = QAccessibleActionInterface::setFocusAction();
    if (takesKeys(widget) && !names.contains(focus)) {
        names << focus;
    }
    return names;
}

void tellShortcut(QWidget *widget, const QString &keys)
{
    widget->setProperty(shortcutProperty, keys);
}

void nameAccessible(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

bool runFocusAction(const QString &name, QWidget *widget)
{
    if (name != QAccessibleActionInterface::setFocusAction() || !takesKeys(widget)) {
        return false;
    }
    // the keys go to the widget, in its window brought forward
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

void AccessibleControl::install()
{
    static const bool installed = (QAccessible::installFactory(&access::controlInterface), true);
    (void)installed;
    access::installFilter();
    access::watchBridge();
    access::tellFocusAfterPopups();
}

void AccessibleControl::showWhole(QWidget *widget)
{
    install();
    access::showWhole(widget);
}

void AccessibleControl::adopt(QObject *widget)
{
    install();
    if (const auto *control = dynamic_cast<const AccessibleControl *>(widget);
        control != nullptr && !widget->property(toldProperty).isValid()) {
        settle(widget, control->accessValue());
    }
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !access::describesControl(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void AccessibleControl::changed(QObject *widget, Change what)
{
    if (widget == nullptr) {
        return;
    }
    if (!QAccessible::isActive()) {
        // the bridge may come up later: its first change must take out the text shown by then, not an older one
        if (what == Change::value && widget->property(toldProperty).isValid()) {
            if (QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget)) {
                settle(widget, element->text(QAccessible::Value));
            }
        }
        return;
    }
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget);
    if (element == nullptr) {
        return;
    }
    switch (what) {
    case Change::value:
        access::told(widget, element);
        break;
    case Change::checked:
    case Change::expanded: {
        QAccessible::State states;
        states.checked = what == Change::checked;
        states.expanded = what == Change::expanded;
        QAccessibleStateChangeEvent event(widget, states);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case Change::selected: {
        // the bus sends the selected state as it reads it now
        QAccessibleEvent event(widget, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case Change::name: {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        break;
    }
    }
}

void AccessibleControl::settle(QObject *widget, const QString &value)
{
    if (widget != nullptr) {
        widget->setProperty(toldProperty, value);
    }
}

// An interface made before the mark was given (a text change makes one) would keep answering the old role.
void AccessibleMark::set(QWidget *widget, AccessibleMark mark)
{
    AccessibleControl::install();
    const bool marked = widget->property(markProperty).isValid();
    widget->setProperty(markProperty, encode(mark));
    // a choice among others tells its selected state as it turns; the button tells its checked state itself
    auto *choice = qobject_cast<QAbstractButton *>(widget);
    if (choice != nullptr && !marked && mark.clicks && mark.role != QAccessible::Button) {
        QObject::connect(choice, &QAbstractButton::toggled, choice, [choice] {
            AccessibleControl::changed(choice, AccessibleControl::Change::selected);
        });
    }
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

bool AccessibleMark::isHidden(const QWidget *widget)
{
    return decode(widget->property(markProperty).toList()).hidden;
}

void AccessibleMark::setFocusDrawnInside(QWidget *window)
{
    AccessibleControl::install();
    window->setProperty(focusInsideProperty, true);
    // activated with no focus of its own, the window would take it and be read as focused before the drawn one
    window->setFocusPolicy(Qt::NoFocus);
}

void AccessibleMark::menuOpened(QWidget *button, QMenu *menu)
{
    button->setProperty(menuProperty, QVariant::fromValue(static_cast<QObject *>(menu)));
    AccessibleControl::changed(button, AccessibleControl::Change::expanded);
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] {
        button->setProperty(menuProperty, QVariant());
        AccessibleControl::changed(button, AccessibleControl::Change::expanded);
    });
    QObject::connect(menu, &QObject::destroyed, button, [button] {
        button->setProperty(menuProperty, QVariant());
    });
    firstItemTakesKeys(menu);
}

void firstItemTakesKeys(QMenu *menu)
{
    // as a menu opened from the keyboard does on every Linux desktop; the menu tells the item's focus itself
    const QList<QAction *> items = menu->actions();
    const auto first = std::find_if(items.begin(), items.end(), [](const QAction *item) {
        return !item->isSeparator() && item->isEnabled() && item->isVisible();
    });
    if (first != items.end()) {
        menu->setActiveAction(*first);
    }
}

void popUpContextMenu(QMenu *menu, QContextMenuEvent *event)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    if (event->reason() == QContextMenuEvent::Keyboard) {
        firstItemTakesKeys(menu);
    }
    event->accept();
}

void AccessibleMark::setLabel(QWidget *widget, QWidget *label)
{
    widget->setProperty(labelProperty, QVariant::fromValue(static_cast<QObject *>(label)));
    label->setProperty(labelForProperty, QVariant::fromValue(static_cast<QObject *>(widget)));
    // whichever goes first leaves the other with no relation to it
    QObject::connect(label, &QObject::destroyed, widget, [widget] {
        widget->setProperty(labelProperty, QVariant());
    });
    QObject::connect(widget, &QObject::destroyed, label, [label] {
        label->setProperty(labelForProperty, QVariant());
    });
}

} // namespace gantrix
