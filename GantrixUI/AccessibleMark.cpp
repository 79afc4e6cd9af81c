#include "GantrixUI/AccessibleMark.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace gantrix
{

namespace
{

const char *const markProperty = "gantrixAccessibleMark";

QVariantList encode(const AccessibleMark &mark)
{
    return {int(mark.role), mark.hidden, mark.modal, mark.focusable};
}

AccessibleMark decode(const QVariantList &list)
{
    return {QAccessible::Role(list.value(0).toInt()),
        list.value(1).toBool(),
        list.value(2).toBool(),
        list.value(3).toBool()};
}

class MarkedAccessible final : public QAccessibleWidget
{
public:
    MarkedAccessible(QWidget *widget, AccessibleMark mark)
        : QAccessibleWidget(widget, mark.role)
        , m_mark(mark)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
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

private:
    AccessibleMark m_mark;
};

QAccessibleInterface *markedAccessible(const QString &, QObject *object)
{
    auto *const widget = qobject_cast<QWidget *>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QVariant mark = widget->property(markProperty);
    if (!mark.isValid()) {
        return nullptr;
    }
    return new MarkedAccessible(widget, decode(mark.toList()));
}

} // namespace

void AccessibleMark::set(QWidget *widget, AccessibleMark mark)
{
    static const bool factory = (QAccessible::installFactory(&markedAccessible), true);
    (void)factory;
    widget->setProperty(markProperty, encode(mark));
}

} // namespace gantrix
