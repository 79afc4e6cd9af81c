// The accessibility interfaces for the kit's painted controls and marked widgets.
#include "GantrixUI/foundation/ControlAccess.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include "GantrixUI/foundation/AccessibleText.h"

namespace gantrix
{

namespace
{

bool pressable(QAccessible::Role role)
{
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::ButtonMenu
        || role == QAccessible::RadioButton;
}

class ControlInterface final : public QAccessibleWidget, public QAccessibleValueInterface, public ValueTextInterface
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
        // the bus reads a value that is not a number as the element's text
        if (type == QAccessible::TextInterface && !m_control->accessNumeric() && !m_control->accessValue().isEmpty()) {
            return static_cast<QAccessibleTextInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return numeric().current; }
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return numeric().highest; }
    QVariant minimumValue() const override { return numeric().lowest; }
    QVariant minimumStepSize() const override { return 0; }
    QString valueText() const override { return m_control->accessValue(); }
    using ValueTextInterface::text;

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            // a host may name a control that has no name of its own
            const QString name = m_control->accessName();
            return name.isEmpty() ? widget()->accessibleName() : name;
        }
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
        } else if (pressable(role())) {
            names = QStringList{pressAction()};
            // a toggle from assistive technology is the same as a click, never a flip of the shown state alone
            if (state().checkable) {
                names << toggleAction();
            }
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
        } else if (name == pressAction() || (name == toggleAction() && state().checkable)) {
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
    return {static_cast<int>(mark.role), mark.hidden, mark.modal, mark.focusable, mark.clicks};
}

AccessibleMark decode(const QVariantList &list)
{
    return {static_cast<QAccessible::Role>(list.value(0).toInt()),
        list.value(1).toBool(),
        list.value(2).toBool(),
        list.value(3).toBool(),
        list.value(4).toBool()};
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
        // a marked label (a heading) reads its text
        if (const auto *label = qobject_cast<const QLabel *>(widget()); kind == QAccessible::Name && label) {
            return label->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || m_mark.hidden;
        state.modal = m_mark.modal;
        state.focusable = state.focusable && m_mark.focusable;
        if (const QAbstractButton *choice = clicked()) {
            state.checkable = true;
            state.checked = choice->isChecked();
            state.selectable = true;
            state.selected = choice->isChecked();
        }
        return state;
    }
    QStringList actionNames() const override
    {
        if (clicked() != nullptr) {
            return {pressAction(), toggleAction()};
        }
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        QAbstractButton *choice = clicked();
        if (choice == nullptr) {
            QAccessibleWidget::doAction(name);
        } else if (choice->isEnabled() && (name == pressAction() || name == toggleAction())) {
            // the host makes the choice on the click; the shown state follows from what it stored
            choice->click();
        }
    }
    int childCount() const override { return m_mark.hidden ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return m_mark.hidden ? nullptr : QAccessibleWidget::child(index);
    }

private:
    QAbstractButton *clicked() const { return m_mark.clicks ? qobject_cast<QAbstractButton *>(widget()) : nullptr; }

    AccessibleMark m_mark;
};

/// A plain widget of the kit or the application: while it is a top-level window (a frame, or a dialog) named by its
/// title unless named; before it is placed in a window, and inside one, as any plain widget.
class WindowInterface final : public QAccessibleWidget
{
public:
    explicit WindowInterface(QWidget *widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessible::Role role() const override
    {
        const QWidget *w = widget();
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || !(type == Qt::Window || type == Qt::Tool || type == Qt::Dialog)) {
            return QAccessible::Client;
        }
        return type == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

/// True for a widget of our own built directly on QWidget: Qt's own widgets (labels, dialogs, menus) and ours built
/// on them keep the descriptions Qt gives them.
bool plainWidget(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    while (meta != nullptr && meta->className()[0] != 'Q') {
        meta = meta->superClass();
    }
    return meta == &QWidget::staticMetaObject;
}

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
    if (plainWidget(widget)) {
        return new WindowInterface(widget);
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
