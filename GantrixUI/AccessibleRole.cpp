#include "GantrixUI/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace gantrix
{

namespace
{

constexpr const char *hiddenKey = "gantrix.accessibleHidden";
constexpr const char *roleKey = "gantrix.accessibleRole";

class Hidden final : public QAccessibleWidget
{
public:
    explicit Hidden(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) {
        return nullptr;
    }
    if (widget->property(hiddenKey).toBool()) {
        return new Hidden(widget);
    }
    const QVariant role = widget->property(roleKey);
    if (role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// An interface made before the role was given (a text change makes one) would keep answering the old role.
void forgetInterface(QWidget *widget)
{
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace

void AccessibleRole::hide(QWidget *widget)
{
    installFactory();
    widget->setProperty(hiddenKey, true);
    forgetInterface(widget);
}

void AccessibleRole::set(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(roleKey, static_cast<int>(role));
    forgetInterface(widget);
}

bool AccessibleRole::isHidden(const QWidget *widget)
{
    return widget->property(hiddenKey).toBool();
}

} // namespace gantrix
