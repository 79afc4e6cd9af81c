// The accessibility interfaces of the kit's painted controls, its marked widgets and plain windows.
#include "GantrixUI/foundation/AccessInterfaces.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLayout>
#include <QVariant>
#include <QWidget>

#include "GantrixUI/foundation/AccessMarks.h"
#include "GantrixUI/foundation/AccessibleText.h"
#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix::access
{

namespace
{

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
    QVariant minimumStepSize() const override { return numeric().step; }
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
        return withFocusAction(names, widget()) + m_control->namedActions();
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        const QString keys = widget()->property(shortcutProperty).toString();
        if (!keys.isEmpty() && (name == pressAction() || name == toggleAction())) {
            return {keys};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }

    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled() || runFocusAction(name, widget())) {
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
        // a marked label (a heading) reads its text, a marked button its title
        if (const auto *label = qobject_cast<const QLabel *>(widget()); kind == QAccessible::Name && label) {
            return label->text();
        }
        if (const QAbstractButton *pressed = button(); kind == QAccessible::Name && pressed != nullptr) {
            return pressed->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || m_mark.hidden;
        state.modal = m_mark.modal;
        state.focusable = state.focusable && m_mark.focusable;
        if (m_mark.opensMenu) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = menuShowing(widget());
        }
        if (const QAbstractButton *choice = clicked()) {
            state.checkable = true;
            state.checked = choice->isChecked();
            // a choice among others is selected; a toggle (a plain button) is only pressed in
            state.selectable = m_mark.role != QAccessible::Button;
            state.selected = state.selectable && choice->isChecked();
        }
        return state;
    }
    QStringList actionNames() const override
    {
        if (clicked() != nullptr) {
            return withFocusAction({pressAction(), toggleAction()}, widget());
        }
        if (button() != nullptr) {
            return withFocusAction({pressAction()}, widget());
        }
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (runFocusAction(name, widget())) {
            return;
        }
        QAbstractButton *pressed = button();
        if (pressed == nullptr) {
            QAccessibleWidget::doAction(name);
        } else if (pressed->isEnabled() && (name == pressAction() || (name == toggleAction() && clicked()))) {
            // the host makes the choice on the click; the shown state follows from what it stored
            pressed->click();
        }
    }
    int childCount() const override { return m_mark.hidden ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return m_mark.hidden ? nullptr : QAccessibleWidget::child(index);
    }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> found = QAccessibleWidget::relations(match);
        for (const auto &[property, relation] :
            {std::pair{labelProperty, QAccessible::Label}, std::pair{labelForProperty, QAccessible::Labelled}}) {
            auto *other = widget()->property(property).value<QObject *>();
            QAccessibleInterface *element = other != nullptr ? QAccessible::queryAccessibleInterface(other) : nullptr;
            if ((match & relation) && element != nullptr) {
                found.append({element, relation});
            }
        }
        return found;
    }

private:
    QAbstractButton *clicked() const { return m_mark.clicks ? button() : nullptr; }
    /// The button a press clicks: a marked button keeps the press Qt's own description gives it.
    QAbstractButton *button() const
    {
        return pressable(m_mark.role) ? qobject_cast<QAbstractButton *>(widget()) : nullptr;
    }

    AccessibleMark m_mark;
};

/// The widgets a layout places, in its order (the order they are drawn in), through the layouts nested in it.
void placed(const QLayout *layout, QList<QObject *> &widgets)
{
    for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() != nullptr) {
            widgets << item->widget();
        } else {
            placed(item->layout(), widgets);
        }
    }
}

/// A plain widget of the kit or the application: while it is a top-level window (a frame, or a dialog) named by its
/// title unless named; before it is placed in a window, and inside one, as any plain widget. Its children read in
/// the order its layout draws them (rows moved or added at the top move in the reading too), then the others.
class WindowInterface final : public QAccessibleWidget
{
public:
    explicit WindowInterface(QWidget *widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> children = ordered();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return static_cast<int>(ordered().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

    // a holder whose field takes its keys (its focus proxy) is not the focus itself: the field is
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->focusProxy() != nullptr) {
            state.focused = false;
            state.focusable = false;
        }
        // the focus a screen reader follows is the one drawn inside
        if (widget()->property(focusInsideProperty).toBool()) {
            state.focused = false;
        }
        return state;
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

private:
    QList<QAccessibleInterface *> ordered() const
    {
        QList<QAccessibleInterface *> children;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            if (QAccessibleInterface *child = QAccessibleWidget::child(i)) {
                children << child;
            }
        }
        QList<QObject *> drawn;
        placed(widget()->layout(), drawn);
        std::stable_sort(children.begin(), children.end(), [&drawn](QAccessibleInterface *a, QAccessibleInterface *b) {
            const auto at = [&drawn](QAccessibleInterface *child) {
                const qsizetype place = drawn.indexOf(child->object());
                return place < 0 ? drawn.size() : place;
            };
            return at(a) < at(b);
        });
        return children;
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

} // namespace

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

bool describesControl(QAccessibleInterface *element)
{
    return dynamic_cast<ControlInterface *>(element) != nullptr;
}

} // namespace gantrix::access
