// What the kit keeps on widgets for assistive technology, and the checks that read it.
#include "GantrixUI/foundation/AccessMarks.h"

#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace gantrix::access
{

bool pressable(QAccessible::Role role)
{
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::ButtonMenu
        || role == QAccessible::RadioButton || role == QAccessible::ComboBox || role == QAccessible::PageTab;
}

QVariantList encode(const AccessibleMark &mark)
{
    // The order here is the order `decode` reads back: role as an int, then hidden, modal,
    // focusable, clicks, opensMenu.
    return {static_cast<int>(mark.role), mark.hidden, mark.modal, mark.focusable, mark.clicks, mark.opensMenu};
}

AccessibleMark decode(const QVariantList &list)
{
    // `value()` gives a default for a missing index, so a short or empty list decodes as role 0
    // with every flag false.
    return {static_cast<QAccessible::Role>(list.value(0).toInt()),
        list.value(1).toBool(),
        list.value(2).toBool(),
        list.value(3).toBool(),
        list.value(4).toBool(),
        list.value(5).toBool()};
}

bool menuShowing(const QWidget *button)
{
    // A cleared property or one holding no menu casts to null, which reads as not showing.
    const auto *menu = qobject_cast<const QMenu *>(button->property(menuProperty).value<QObject *>());
    return menu != nullptr && menu->isVisible();
}

bool hiddenFromReaders(const QWidget *widget)
{
    // The walk stops at the widget's own window, so a window's parent widget never hides it.
    for (const QWidget *each = widget; each != nullptr; each = each->isWindow() ? nullptr : each->parentWidget()) {
        if (AccessibleMark::isHidden(each)) {
            return true;
        }
    }
    return false;
}

bool takesKeys(const QWidget *widget)
{
    // The focus proxy chain is followed to its end; any link that takes focus counts.
    for (const QWidget *each = widget; each != nullptr; each = each->focusProxy()) {
        if (each->focusPolicy() != Qt::NoFocus) {
            return true;
        }
    }
    return false;
}

bool isNotification(const QWidget *widget)
{
    const QVariant mark = widget->property(markProperty);
    // An unmarked widget is never a notification, whatever role 0 stands for.
    return mark.isValid() && decode(mark.toList()).role == QAccessible::Notification;
}

bool readableWindow(const QWidget *top)
{
    return top != nullptr && top->isVisible() && top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip
        && !hiddenFromReaders(top);
}

} // namespace gantrix::access
