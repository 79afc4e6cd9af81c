// KeyPolicy: an application event filter that lets only fresh key presses press buttons and routes Return.
#include "GantrixUI/foundation/KeyPolicy.h"

#include <optional>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "Platform/KeyPresses.h"

namespace gantrix::KeyPolicy
{
namespace
{

constexpr const char *defaultProperty = "gantrix.defaultButton";

bool isReturnKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

bool plain(const QKeyEvent &event)
{
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A button to a screen reader: Return presses it. A tick box, a choice, a tab or a combo box is none.
bool pressable(QWidget *widget)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (button == nullptr) {
        return false;
    }
    const QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    const QAccessible::Role role = face != nullptr ? face->role() : QAccessible::Button;
    return role == QAccessible::Button || role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown
        || role == QAccessible::Link;
}

// A text field with nothing to undo, which Qt still lets claim the undo key.
bool nothingToUndo(QObject *widget)
{
    if (const auto *line = qobject_cast<QLineEdit *>(widget)) {
        return !line->isReadOnly() && !line->isUndoAvailable();
    }
    if (const auto *text = qobject_cast<QTextEdit *>(widget)) {
        return !text->isReadOnly() && !text->document()->isUndoAvailable();
    }
    if (const auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
        return !text->isReadOnly() && !text->document()->isUndoAvailable();
    }
    return false;
}

// A receiver's window as the widgets have it: a QWindow is only the way in to its widgets.
QObject *windowOf(QObject *receiver)
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (widget == nullptr || widget->window()->windowType() == Qt::ToolTip) {
        return nullptr;
    }
    return widget->window();
}

class Filter final : public QObject
{
public:
    Filter()
        : QObject(QCoreApplication::instance())
    {
    }

    ~Filter() override { instance() = nullptr; }

    static Filter *&instance()
    {
        static Filter *filter = nullptr;
        return filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
            return false;
        }
        auto *key = static_cast<QKeyEvent *>(event);
        const std::optional<platform::KeyPresses::Step> step = platform::KeyPresses::see(watched, *key);
        auto *widget = qobject_cast<QWidget *>(watched);
        return step && widget != nullptr && act(widget, *key, step->verdict, step->first);
    }

private:
    bool act(QWidget *widget, QKeyEvent &event, const platform::KeyPresses::Verdict &verdict, bool first)
    {
        if (event.type() == QEvent::ShortcutOverride) {
            // a held key runs no window shortcut: claimed here, its press still reaches the focused field or list
            if (!verdict.fresh) {
                event.accept();
                return true;
            }
            // a field with nothing to undo leaves the undo key to the window (an undo line's Undo)
            if (first && event.matches(QKeySequence::Undo) && nothingToUndo(widget)) {
                event.ignore();
                return true;
            }
            return false;
        }
        if (verdict.foreign) {
            event.accept();
            return true;
        }
        // Shift+F10 opens the focused widget's menu, as the Menu key does on every Linux desktop
        if (first && verdict.fresh && event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier) {
            const QPoint middle = widget->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, widget->mapToGlobal(middle), event.modifiers());
            if (QCoreApplication::sendEvent(widget, &menu) && menu.isAccepted()) {
                event.accept();
                return true;
            }
        }
        const bool returnKey = isReturnKey(event);
        const bool pressKey = returnKey || event.key() == Qt::Key_Space || event.key() == Qt::Key_Select;
        if (first && pressKey && qobject_cast<QAbstractButton *>(widget) != nullptr) {
            if (!verdict.fresh) {
                event.accept();
                return true;
            }
            // Space with a modifier presses nothing, as Return with one does; Qt's buttons would take it
            if (!returnKey && !plain(event)) {
                event.accept();
                return true;
            }
            if (returnKey && pressable(widget)) {
                if (plain(event) && widget->isEnabled()) {
                    static_cast<QAbstractButton *>(widget)->click();
                }
                event.accept();
                return true;
            }
        }
        if (returnKey && widget->isWindow()) {
            if (!verdict.fresh) {
                event.accept();
                return true;
            }
            QAbstractButton *button = plain(event) ? defaultButton(widget) : nullptr;
            if (button != nullptr) {
                if (button->isEnabled()) {
                    button->click();
                }
                event.accept();
                return true;
            }
        }
        return false;
    }
};

} // namespace

void install()
{
    if (Filter::instance() != nullptr || qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    platform::KeyPresses::install(windowOf);
    Filter::instance() = new Filter;
    QCoreApplication::instance()->installEventFilter(Filter::instance());
}

bool isPress(const QKeyEvent &event)
{
    return platform::KeyPresses::isPress(event);
}

bool isPlainReturn(const QKeyEvent &event)
{
    return isReturnKey(event) && plain(event);
}

bool activates(const QKeyEvent &event)
{
    return (isReturnKey(event) || event.key() == Qt::Key_Space) && plain(event) && isPress(event);
}

void setDefault(QAbstractButton *button, bool isDefault)
{
    install();
    button->setProperty(defaultProperty, isDefault);
}

QAbstractButton *defaultButton(const QWidget *window)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->window() == window && button->property(defaultProperty).toBool() && button->isVisibleTo(window)) {
            return button;
        }
    }
    return nullptr;
}

} // namespace gantrix::KeyPolicy
