// The accessibility interfaces for the kit's painted controls and marked widgets.
#include "GantrixUI/foundation/ControlAccess.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace gantrix
{

namespace
{

class ControlInterface final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    ControlInterface(QWidget *widget, AccessibleControl *control)
        : QAccessibleWidget(widget, control->accessRole())
        , m_control(control)
    {
    }

    QAccessible::Role role() const override { return m_control->accessRole(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && m_control->accessNumeric()) {
            return static_cast<QAccessibleValueInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return numeric().current; }
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return numeric().highest; }
    QVariant minimumValue() const override { return numeric().lowest; }
    QVariant minimumStepSize() const override { return 0; }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_control->accessName();
        case QAccessible::Value:
            return m_control->accessValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        m_control->addAccessStates(state);
        return state;
    }

    int childCount() const override { return m_control->hidesAccessChildren() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return m_control->hidesAccessChildren() ? nullptr : QAccessibleWidget::child(index);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (m_control->isAdjustable()) {
            names = QStringList{increaseAction(), decreaseAction()};
        } else if (role() == QAccessible::Button || role() == QAccessible::CheckBox) {
            names = QStringList{pressAction()};
        } else {
            names = QAccessibleWidget::actionNames();
        }
        return names + m_control->namedActions();
    }

    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled()) {
            return;
        }
        if (m_control->isAdjustable() && name == increaseAction()) {
            m_control->adjust(1);
        } else if (m_control->isAdjustable() && name == decreaseAction()) {
            m_control->adjust(-1);
        } else if (name == pressAction()) {
            m_control->press();
        } else if (m_control->namedActions().contains(name)) {
            m_control->performNamed(name);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    AccessibleControl::Numeric numeric() const
    {
        return m_control->accessNumeric().value_or(AccessibleControl::Numeric{});
    }

    AccessibleControl *m_control;
};

constexpr const char *markProperty = "gantrixAccessibleMark";

QVariantList encode(const AccessibleMark &mark)
{
    return {static_cast<int>(mark.role), mark.hidden, mark.modal, mark.focusable};
}

AccessibleMark decode(const QVariantList &list)
{
    return {static_cast<QAccessible::Role>(list.value(0).toInt()),
        list.value(1).toBool(),
        list.value(2).toBool(),
        list.value(3).toBool()};
}

class MarkedInterface final : public QAccessibleWidget
{
public:
    MarkedInterface(QWidget *widget, AccessibleMark mark)
        : QAccessibleWidget(widget, mark.role)
        , m_mark(mark)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !widget()->accessibleName().isEmpty()) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || m_mark.hidden;
        state.modal = m_mark.modal;
        state.focusable = state.focusable && m_mark.focusable;
        return state;
    }
    int childCount() const override { return m_mark.hidden ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return m_mark.hidden ? nullptr : QAccessibleWidget::child(index);
    }

private:
    AccessibleMark m_mark;
};

QAccessibleInterface *controlInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto *widget = static_cast<QWidget *>(object);
    if (auto *control = dynamic_cast<AccessibleControl *>(widget)) {
        return new ControlInterface(widget, control);
    }
    const QVariant mark = widget->property(markProperty);
    if (mark.isValid()) {
        return new MarkedInterface(widget, decode(mark.toList()));
    }
    return nullptr;
}

} // namespace

void AccessibleControl::install()
{
    static const bool installed = (QAccessible::installFactory(&controlInterface), true);
    (void)installed;
}

void AccessibleControl::adopt(QObject *widget)
{
    install();
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<ControlInterface *>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void AccessibleControl::changed(QObject *widget)
{
    if (!QAccessible::isActive()) {
        return;
    }
    if (auto *control = dynamic_cast<AccessibleControl *>(widget)) {
        QAccessibleValueChangeEvent event(widget, control->accessValue());
        QAccessible::updateAccessibility(&event);
    }
    QAccessible::State states;
    states.checked = true;
    states.selected = true;
    QAccessibleStateChangeEvent stateEvent(widget, states);
    QAccessible::updateAccessibility(&stateEvent);
}

// An interface made before the mark was given (a text change makes one) would keep answering the old role.
void AccessibleMark::set(QWidget *widget, AccessibleMark mark)
{
    AccessibleControl::install();
    widget->setProperty(markProperty, encode(mark));
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

bool AccessibleMark::isHidden(const QWidget *widget)
{
    return decode(widget->property(markProperty).toList()).hidden;
}

} // namespace gantrix
