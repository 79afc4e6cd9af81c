// The bridge's catch-up: what it missed before it came up, told once it has.
#include "GantrixUI/foundation/BridgeCatchUp.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/AccessFilter.h"
#include "GantrixUI/foundation/AccessMarks.h"

namespace gantrix::access
{

namespace
{

/// Set from the moment the bridge comes up until what it missed is told: the focus it hears meanwhile is told with
/// that, after the window it is in.
bool catching = false;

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
    catching = false;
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
        catching = true;
        takeAsShown();
        // the bridge sets itself up after it says it is active: what it missed goes out once it has
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [missed = missedSoFar()] {
                if (QAccessible::isActive()) {
                    tellMissed(missed);
                } else {
                    catching = false;
                }
            },
            Qt::QueuedConnection);
    }
};

} // namespace

void watchBridge()
{
    static BridgeWatch watch;
    static const bool installed = (QAccessible::installActivationObserver(&watch), true);
    (void)installed;
}

bool catchingUp()
{
    return catching;
}

} // namespace gantrix::access
