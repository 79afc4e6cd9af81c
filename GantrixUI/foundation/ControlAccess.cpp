// The accessibility interfaces for the kit's painted controls and marked widgets.
#include "GantrixUI/foundation/ControlAccess.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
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
        || role == QAccessible::RadioButton || role == QAccessible::ComboBox || role == QAccessible::PageTab;
}

/// The keys that press a control, as its window takes them for it.
constexpr const char *shortcutProperty = "gantrixAccessibleShortcut";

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

constexpr const char *markProperty = "gantrixAccessibleMark";
/// The label that reads out a marked widget, and the widget a marked label reads out.
constexpr const char *labelProperty = "gantrixAccessibleLabel";
constexpr const char *labelForProperty = "gantrixAccessibleLabelFor";
/// A window whose keys move a focus drawn inside it.
constexpr const char *focusInsideProperty = "gantrixAccessibleFocusInside";
/// The text value last sent to assistive technology, so that a change sends the old text out and the new one in.
constexpr const char *toldProperty = "gantrixAccessibleTold";
/// The menu a button opened, while it shows.
constexpr const char *menuProperty = "gantrixAccessibleMenu";
/// Set once a widget has shown: a screen reader may have read its name since.
constexpr const char *shownProperty = "gantrixAccessibleShown";
/// The name a screen reader last read of a widget: the one it showed with, or the last one told.
constexpr const char *readNameProperty = "gantrixAccessibleReadName";

QVariantList encode(const AccessibleMark &mark)
{
    return {static_cast<int>(mark.role), mark.hidden, mark.modal, mark.focusable, mark.clicks, mark.opensMenu};
}

AccessibleMark decode(const QVariantList &list)
{
    return {static_cast<QAccessible::Role>(list.value(0).toInt()),
        list.value(1).toBool(),
        list.value(2).toBool(),
        list.value(3).toBool(),
        list.value(4).toBool(),
        list.value(5).toBool()};
}

bool menuShowing(const QWidget *button)
{
    const auto *menu = qobject_cast<const QMenu *>(button->property(menuProperty).value<QObject *>());
    return menu != nullptr && menu->isVisible();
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

/// Sends the change of the value of `element` in the form the bus carries: a value event for a number or a combo box
/// (which the bus turns into a name and a selection change), else the old text removed and the new one inserted.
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

/// True when `widget` or a widget holding it in its window is hidden from assistive technology.
bool hiddenFromReaders(const QWidget *widget)
{
    for (const QWidget *each = widget; each != nullptr; each = each->isWindow() ? nullptr : each->parentWidget()) {
        if (AccessibleMark::isHidden(each)) {
            return true;
        }
    }
    return false;
}

/// The widget being shown by `showWhole`, while it is.
QPointer<QWidget> shownWhole;

bool insideShownWhole(const QWidget *widget)
{
    return shownWhole != nullptr && widget != shownWhole && shownWhole->isAncestorOf(widget);
}

/// Whether an event tells a screen reader of a change it can meet: nothing of what a widget hidden from it shows;
/// of a widget that is not on screen, its showing and hiding, and the new name or description of one that has
/// shown before (a screen reader keeps the names it has read, and would speak the old one when it shows again);
/// nothing else (a page being built, a closed panel's new rows): it reads such a widget afresh once it shows.
/// Not the showing of a widget inside one shown whole (`showWhole`): the holder's own event says it.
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
    case QAccessible::Focus:
        return true;
    case QAccessible::ObjectShow:
        return !hiddenFromReaders(widget) && !insideShownWhole(widget);
    case QAccessible::ObjectHide:
        return !hiddenFromReaders(widget);
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
        return (widget->isVisible() || widget->property(shownProperty).toBool()) && !hiddenFromReaders(widget);
    default:
        return widget->isVisible() && !hiddenFromReaders(widget);
    }
}

/// Whether `widget` takes the keyboard, itself or through the part that takes its keys (its focus proxy).
bool takesKeys(const QWidget *widget)
{
    for (const QWidget *each = widget; each != nullptr; each = each->focusProxy()) {
        if (each->focusPolicy() != Qt::NoFocus) {
            return true;
        }
    }
    return false;
}

QAccessible::UpdateHandler passedOn = nullptr;

/// Hands `event` to the bridge (through the handler installed before ours), past every check of ours.
void deliver(QAccessibleEvent *event)
{
    if (passedOn != nullptr) {
        passedOn(event);
        return;
    }
    // Qt hands an event to the bridge only while no handler is installed: this one steps aside for it
    const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(top);
}

bool isNotification(const QWidget *widget)
{
    const QVariant mark = widget->property(markProperty);
    return mark.isValid() && decode(mark.toList()).role == QAccessible::Notification;
}

/// True for a window a screen reader meets: shown, neither a pop-up nor a tooltip, and not hidden from it.
bool readableWindow(const QWidget *top)
{
    return top != nullptr && top->isVisible() && top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip
        && !hiddenFromReaders(top);
}

/// Set from the moment the bridge comes up until what it missed is told: the focus it hears meanwhile is told with
/// that, after the window it is in.
bool catchingUp = false;

/// True for Qt's own event of a window's activation. The bridge tells each activation itself, from the window
/// system's events, the window activated first; Qt's events come besides, from the window and from the widget, in
/// the order the window system sends them and each read before the application made up its mind (the window left
/// may still read as active): a change would be told twice, once wrongly.
bool isActivation(QAccessibleEvent *event)
{
    return event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active;
}

/// The active window a screen reader meets; none when no such window is active.
QWidget *activeReadable()
{
    QWidget *const active = QApplication::activeWindow();
    return readableWindow(active) ? active : nullptr;
}

/// The widget that holds the focus a screen reader follows in `window`: a focus drawn inside it (an element that
/// reads as focused), else the keyboard's focus widget.
QWidget *readFocus(QWidget *window)
{
    if (window->property(focusInsideProperty).toBool()) {
        for (QWidget *const inside : window->findChildren<QWidget *>()) {
            QAccessibleInterface *element =
                inside->isVisible() ? QAccessible::queryAccessibleInterface(inside) : nullptr;
            if (element != nullptr && element->state().focused) {
                return inside;
            }
        }
        return nullptr;
    }
    QWidget *const focus = QApplication::focusWidget();
    return focus != nullptr && focus->window() == window ? focus : nullptr;
}

/// What happened before the bridge came up: the window activated, and the windows on screen with the
/// notifications shown in them.
struct Missed {
    QPointer<QWidget> active;
    QList<QPointer<QWidget>> shown;
};

Missed missedSoFar()
{
    Missed missed;
    missed.active = activeReadable();
    for (QWidget *const top : QApplication::topLevelWidgets()) {
        if (!readableWindow(top)) {
            continue;
        }
        missed.shown << top;
        for (QWidget *const inside : top->findChildren<QWidget *>()) {
            if (inside->isVisible() && isNotification(inside)) {
                missed.shown << inside;
            }
        }
    }
    return missed;
}

/// Tells the bridge what it missed and still shows, as a window shown now would tell it: the window still active
/// (one activated since, the bridge told itself), the windows and notifications shown, then the focus in the active
/// window (whatever focus came meanwhile waited for this).
void tellMissed(const Missed &missed)
{
    catchingUp = false;
    QWidget *const active = activeReadable();
    if (active != nullptr && active == missed.active) {
        QAccessible::State changed;
        changed.active = true;
        QAccessibleStateChangeEvent activated(active, changed);
        deliver(&activated);
    }
    for (const QPointer<QWidget> &widget : missed.shown) {
        if (widget != nullptr && widget->isVisible()) {
            QAccessibleEvent shown(widget, QAccessible::ObjectShow);
            deliver(&shown);
        }
    }
    if (QWidget *const focus = active != nullptr ? readFocus(active) : nullptr) {
        QAccessibleEvent focused(focus, QAccessible::Focus);
        deliver(&focused);
    }
}

/// Takes every widget on screen as shown, with the name it has now: its showing went out to nobody, yet a screen
/// reader may read it from the moment the bridge is up, and keeps that name until a name event says otherwise.
void takeAsShown()
{
    for (QWidget *const widget : QApplication::allWidgets()) {
        if (!widget->isVisible()) {
            continue;
        }
        widget->setProperty(shownProperty, true);
        if (QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget)) {
            widget->setProperty(readNameProperty, element->text(QAccessible::Name));
        }
    }
}

/// Waits for the bridge: it finds the accessibility bus after the program starts, and a window shown before then
/// was told to nobody.
class BridgeWatch final : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (!active || QCoreApplication::instance() == nullptr) {
            return;
        }
        catchingUp = true;
        takeAsShown();
        // the bridge sets itself up after it says it is active: what it missed goes out once it has
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [missed = missedSoFar()] {
                if (QAccessible::isActive()) {
                    tellMissed(missed);
                } else {
                    catchingUp = false;
                }
            },
            Qt::QueuedConnection);
    }
};

/// The control that tells the events of `widget` as its own: one that hides what it holds and whose keys `widget`
/// takes (its focus proxy).
QWidget *heldBy(QWidget *widget)
{
    QWidget *const holder = widget->isWindow() ? nullptr : widget->parentWidget();
    if (holder == nullptr || holder->focusProxy() != widget) {
        return nullptr;
    }
    const auto *control = dynamic_cast<const AccessibleControl *>(holder);
    return control != nullptr && control->hidesAccessChildren() ? holder : nullptr;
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

/// Sends the expanded state of `element` as it reads now, in the bridge's own words. The bridge's connection to the
/// accessibility bus is Qt's one named "a11y": a screen reader knows an element by its sender and its path.
void tellExpansion(QAccessibleInterface *element)
{
    QDBusConnection bridge(QStringLiteral("a11y"));
    if (element == nullptr || !bridge.isConnected()) {
        return;
    }
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(element));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal.setArguments({QStringLiteral("expanded"),
        element->state().expanded ? 1 : 0,
        0,
        QVariant::fromValue(QDBusVariant(0)),
        QVariant::fromValue(QVariantMap())});
    bridge.send(signal);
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
    if (event->type() == QAccessible::Focus && catchingUp) {
        return;
    }
    if (event->type() == QAccessible::ObjectShow && isWidget) {
        object->setProperty(shownProperty, true);
        if (QAccessibleInterface *element = event->accessibleInterface()) {
            object->setProperty(readNameProperty, element->text(QAccessible::Name));
        }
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
    static BridgeWatch watch;
    static const bool installed = (QAccessible::installFactory(&controlInterface),
        passedOn = QAccessible::installUpdateHandler(&sendOn),
        QAccessible::installActivationObserver(&watch),
        true);
    (void)installed;
}

void AccessibleControl::showWhole(QWidget *widget)
{
    install();
    const QPointer<QWidget> outer = shownWhole;
    shownWhole = widget;
    widget->show();
    shownWhole = outer;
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
    if (made && !dynamic_cast<ControlInterface *>(made)) {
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
        told(widget, element);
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
    // the list takes the keys on its first item, as a menu opened from the keyboard does, and says so
    const QList<QAction *> items = menu->actions();
    const auto first = std::find_if(items.begin(), items.end(), [](const QAction *item) {
        return !item->isSeparator() && item->isEnabled() && item->isVisible();
    });
    if (first != items.end()) {
        menu->setActiveAction(*first);
    }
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
