// KeyPolicy: an application event filter that tells fresh key presses from held ones and routes Return.
#include "GantrixUI/foundation/KeyPolicy.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include "Platform/HeldKeys.h"

namespace gantrix::KeyPolicy
{
namespace
{

constexpr const char *defaultProperty = "gantrix.defaultButton";

struct Verdict {
    bool fresh = true; ///< the key went down in this window while it showed
    bool foreign = false; ///< held, and its press was not made in this window
};

// A key by what the window system calls it: its scan code where there is one (real keyboards), else Qt's key.
std::uint64_t keyId(const QKeyEvent &event)
{
    return event.nativeScanCode() != 0 ? event.nativeScanCode()
                                       : (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(event.key());
}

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

class Filter final : public QObject
{
public:
    Filter()
        : QObject(QCoreApplication::instance())
    {
        // a key released while another program had the keyboard is never told: it is up again for this one
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) {
                for (auto &[id, key] : m_keys) {
                    key.down = false;
                }
            }
        });
    }

    ~Filter() override { instance() = nullptr; }

    static Filter *&instance()
    {
        static Filter *filter = nullptr;
        return filter;
    }

    /// The verdict on `event` when it is the one being delivered now.
    std::optional<Verdict> verdictOf(const QKeyEvent &event) const
    {
        if (m_delivery.event == &event && m_delivery.type == event.type() && m_delivery.judged) {
            return m_delivery.verdict;
        }
        return std::nullopt;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyRelease:
            released(*static_cast<QKeyEvent *>(event));
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return keyed(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Show:
        case QEvent::WindowActivate:
            if (auto *widget = qobject_cast<QWidget *>(watched); widget != nullptr && widget->isWindow()) {
                // a key pressed the moment a window took the keys may be down before it hears of it: only a window
                // that shows anew takes what is down then as held from elsewhere
                shown(widget, event->type() == QEvent::Show);
            }
            return false;
        default:
            return false;
        }
    }

private:
    struct KeyState {
        bool down = false;
        std::optional<quint64> releasedAt;
        QPointer<QWidget> window; ///< where its last fresh press went
    };
    // The event being delivered: Qt hands one event to the window, then to the focused widget and up its parents,
    // and the filter sees it at each.
    struct Delivery {
        const QEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
        QPointer<QObject> last;
        bool lastWasWindow = false;
        bool judged = false;
        Verdict verdict;
    };
    // A shortcut override judged: the key press that follows it is the same press.
    struct Pending {
        int key = 0;
        quint32 scan = 0;
        quint64 time = 0;
        bool repeat = false;
        Qt::KeyboardModifiers modifiers;
        Verdict verdict;

        bool same(const QKeyEvent &event) const
        {
            return event.key() == key && event.nativeScanCode() == scan && event.timestamp() == time
                && event.isAutoRepeat() == repeat && event.modifiers() == modifiers;
        }
    };

    bool keyed(QObject *watched, QKeyEvent *event)
    {
        if (watched->isWindowType()) {
            m_delivery = Delivery{event, event->type(), watched, true, false, {}};
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget == nullptr) {
            return false;
        }
        bool first = true;
        if (m_delivery.event == event && m_delivery.type == event->type() && m_delivery.last && m_delivery.judged
            && !m_delivery.lastWasWindow) {
            const auto *before = qobject_cast<QWidget *>(m_delivery.last.data());
            first = before == nullptr || !widget->isAncestorOf(before);
        }
        if (first) {
            m_delivery.verdict = judge(*event, widget->window());
            m_delivery.judged = true;
        }
        m_delivery.event = event;
        m_delivery.type = event->type();
        m_delivery.last = widget;
        m_delivery.lastWasWindow = false;
        return act(widget, *event, m_delivery.verdict, first);
    }

    Verdict judge(const QKeyEvent &event, QWidget *window)
    {
        // a keyboard's key comes with its scan code and time: it goes up and down, and the window system tells
        // both; an event made by a program (a test, an input method) says by its flag alone whether it repeats
        const quint32 scan = event.nativeScanCode();
        const bool native = scan != 0 && event.timestamp() != 0;
        if (native && event.type() == QEvent::KeyPress && m_pending && m_pending->same(event)) {
            const Verdict verdict = m_pending->verdict;
            m_pending.reset();
            return verdict;
        }
        // the accessibility bridge holds each key press back and delivers a copy of it later, without its time,
        // and Qt sends that copy a shortcut override of its own: both are the press judged already
        if (const auto judged = m_judged.find(event.key());
            !native && judged != m_judged.end() && (scan == 0 || scan == judged->second.scan)) {
            return judged->second.verdict;
        }
        KeyState &key = m_keys[keyId(event)];
        // without detectable repeats X11 sends each repeat as a release and a press of one time, and Qt flags the
        // pair only when both reach the same window at once
        const bool pairedRelease = native && key.releasedAt == event.timestamp();
        const bool heldBefore = native && heldAtShow(window, scan);
        const bool fresh = !event.isAutoRepeat() && !(native && key.down) && !pairedRelease && !heldBefore;
        if (fresh) {
            key.window = window;
        }
        key.down = true;
        const Verdict verdict{fresh, !fresh && key.window.data() != window};
        if (native) {
            m_judged[event.key()] = {scan, verdict};
        }
        if (native && event.type() == QEvent::ShortcutOverride) {
            m_pending = Pending{event.key(), scan, event.timestamp(), event.isAutoRepeat(), event.modifiers(), verdict};
        } else {
            m_pending.reset();
        }
        return verdict;
    }

    bool act(QWidget *widget, QKeyEvent &event, const Verdict &verdict, bool first)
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
        const bool returnKey = isReturnKey(event);
        const bool pressKey = returnKey || event.key() == Qt::Key_Space || event.key() == Qt::Key_Select;
        if (first && pressKey && qobject_cast<QAbstractButton *>(widget) != nullptr) {
            if (!verdict.fresh) {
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

    void released(const QKeyEvent &event)
    {
        KeyState &key = m_keys[keyId(event)];
        key.down = false;
        // the bridge's late copy of a release has no time
        if (event.timestamp() != 0) {
            key.releasedAt = event.timestamp();
            m_judged.erase(event.key());
        }
        if (m_pending && m_pending->key == event.key() && m_pending->scan == event.nativeScanCode()) {
            m_pending.reset();
        }
        if (const quint32 scan = event.nativeScanCode(); scan != 0) {
            std::erase_if(m_held, [scan](const Held &held) {
                return held.scan == scan || !held.window;
            });
        }
    }

    // The keys down as a window shows (`marks`) or takes the keyboard: those down as it shows press nothing there
    // until released.
    void shown(QWidget *window, bool marks)
    {
        if (window->windowType() == Qt::ToolTip) {
            return;
        }
        const std::optional<std::vector<std::uint32_t>> down = platform::HeldKeys::keysDown();
        if (!down) {
            return;
        }
        // a release the server saw and this program did not (another program had the keyboard)
        for (auto &[id, key] : m_keys) {
            if (id < (std::uint64_t{1} << 32) && std::find(down->begin(), down->end(), id) == down->end()) {
                key.down = false;
            }
        }
        if (!marks) {
            return;
        }
        std::erase_if(m_held, [window](const Held &held) {
            return !held.window || held.window == window;
        });
        for (const std::uint32_t scan : *down) {
            m_held.push_back({window, scan});
        }
    }

    bool heldAtShow(const QWidget *window, quint32 scan) const
    {
        return std::any_of(m_held.begin(), m_held.end(), [window, scan](const Held &held) {
            return held.window == window && held.scan == scan;
        });
    }

    struct Held {
        QPointer<QWidget> window;
        quint32 scan = 0;
    };
    // The last press of each Qt key that came from the window system, for the copies made of it.
    struct Judged {
        quint32 scan = 0;
        Verdict verdict;
    };
    std::map<std::uint64_t, KeyState> m_keys;
    std::map<int, Judged> m_judged;
    std::vector<Held> m_held;
    Delivery m_delivery;
    std::optional<Pending> m_pending;
};

} // namespace

void install()
{
    if (Filter::instance() != nullptr || qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    Filter::instance() = new Filter;
    QCoreApplication::instance()->installEventFilter(Filter::instance());
}

bool isPress(const QKeyEvent &event)
{
    if (const Filter *filter = Filter::instance()) {
        if (const std::optional<Verdict> verdict = filter->verdictOf(event)) {
            return verdict->fresh;
        }
    }
    return !event.isAutoRepeat();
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
