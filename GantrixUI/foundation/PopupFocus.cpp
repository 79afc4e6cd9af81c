// PopupFocus: an application event filter that tells the focus a closing pop-up gives back.
#include "GantrixUI/foundation/PopupFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/AccessFilter.h"

namespace gantrix::access
{
namespace
{

class Filter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt gives the keys back with a bare focus event to the widget that kept them, which no screen reader hears
        if (event->type() != QEvent::FocusIn || static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
            || !watched->isWidgetType()) {
            return false;
        }
        // told once the pop-up has gone and its choice has run: the choice may take the keys elsewhere
        // Qt tells it itself where it gives the keys back by moving them: then nothing more is said
        QPointer<QWidget> widget = static_cast<QWidget *>(watched);
        const FocusesTold before = focusesTold();
        QMetaObject::invokeMethod(
            this,
            [widget, before] {
                const FocusesTold now = focusesTold();
                const bool toldSince = now.count != before.count && now.last == widget.data();
                if (widget && !toldSince && widget == QApplication::focusWidget()
                    && QApplication::activePopupWidget() == nullptr && QAccessible::isActive()) {
                    QAccessibleEvent focus(widget.data(), QAccessible::Focus);
                    QAccessible::updateAccessibility(&focus);
                }
            },
            Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void tellFocusAfterPopups()
{
    static Filter *filter = nullptr;
    if (filter != nullptr || qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    filter = new Filter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace gantrix::access
