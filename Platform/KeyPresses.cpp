// KeyPresses: an application event filter that follows each key down and up, per window, to judge its presses.
#include "Platform/KeyPresses.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "Platform/HeldKeys.h"

namespace platform::KeyPresses
{
namespace
{

// A key by what the window system calls it: its scan code where there is one (real keyboards), else Qt's key.
std::uint64_t keyId(const QKeyEvent &event)
{
    return event.nativeScanCode() != 0 ? event.nativeScanCode()
                                       : (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(event.key());
}

// Without widgets a window is a QWindow, and what it passes key events on to is in the window with the keys.
QObject *windowWithKeys(QObject *receiver)
{
    if (receiver->isWindowType()) {
        return static_cast<QWindow *>(receiver)->type() == Qt::ToolTip ? nullptr : receiver;
    }
    return QGuiApplication::focusWindow();
}

class Filter final : public QObject
{
public:
    explicit Filter(WindowOf windowOf)
        : QObject(QCoreApplication::instance())
        , m_windowOf(windowOf != nullptr ? windowOf : windowWithKeys)
    {
    }

    ~Filter() override { instance() = nullptr; }

    /// The widgets' layer knows its windows better than the default.
    void setWindowOf(WindowOf windowOf)
    {
        if (windowOf != nullptr) {
            m_windowOf = windowOf;
        }
    }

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

    std::optional<Step> see(QObject *receiver, QKeyEvent &event)
    {
        if (receiver->isWindowType()) {
            m_delivery = Delivery{&event, event.type(), receiver, true, false, true, {}};
            return std::nullopt;
        }
        QObject *window = m_windowOf(receiver);
        if (window == nullptr) {
            return std::nullopt;
        }
        const bool sameEvent = m_delivery.event == &event && m_delivery.type == event.type() && m_delivery.last
            && m_delivery.judged && !m_delivery.lastWasWindow;
        // another filter may have asked already at this receiver
        if (sameEvent && m_delivery.last == receiver) {
            return Step{m_delivery.verdict, m_delivery.first};
        }
        const bool first = !sameEvent || !climbsTo(m_delivery.last.data(), receiver);
        if (first) {
            m_delivery.verdict = judge(event, window);
            m_delivery.judged = true;
        }
        m_delivery.event = &event;
        m_delivery.type = event.type();
        m_delivery.last = receiver;
        m_delivery.lastWasWindow = false;
        m_delivery.first = first;
        return Step{m_delivery.verdict, first};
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
            see(watched, *static_cast<QKeyEvent *>(event));
            return false;
        case QEvent::Show:
            if (m_windowOf(watched) == watched) {
                // a key pressed the moment a window took the keys may be down before it hears of it: only a window
                // that shows anew takes what is down then as held from elsewhere
                shown(watched);
            }
            return false;
        default:
            return false;
        }
    }

private:
    struct KeyState {
        std::optional<quint64> releasedAt;
        QPointer<QObject> window; ///< where its last fresh press went
    };
    // The event being delivered: Qt hands one event to the window, then to the focused object and up its parents,
    // and the filter sees it at each.
    struct Delivery {
        const QEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
        QPointer<QObject> last;
        bool lastWasWindow = false;
        bool judged = false;
        bool first = true;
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

    // Whether an event climbing from `from` up its parents reaches `to` before it leaves `from`'s window.
    bool climbsTo(QObject *from, const QObject *to) const
    {
        if (from == nullptr) {
            return false;
        }
        const QObject *window = m_windowOf(from);
        for (const QObject *at = from; at != nullptr && at != window;) {
            at = at->parent();
            if (at == to) {
                return true;
            }
        }
        return false;
    }

    Verdict judge(const QKeyEvent &event, QObject *window)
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
        // a repeat says so: flagged (XKB's detectable repeats, or Qt's look-ahead), or without detectable repeats a
        // release and a press of one time that Qt flags only when both reach the same window at once. The order in
        // which a release arrives says nothing: the accessibility bridge holds releases back and hands them on after
        // the next fresh press has come.
        const bool pairedRelease = native && key.releasedAt == event.timestamp();
        const bool heldBefore = native && heldAtShow(window, scan);
        const bool fresh = !event.isAutoRepeat() && !pairedRelease && !heldBefore;
        if (fresh) {
            key.window = window;
        }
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

    void released(const QKeyEvent &event)
    {
        // the bridge's late copy of a release has no time
        if (event.timestamp() != 0) {
            m_keys[keyId(event)].releasedAt = event.timestamp();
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

    // The keys down as a window shows: they press nothing there until released.
    void shown(QObject *window)
    {
        const std::optional<std::vector<std::uint32_t>> down = HeldKeys::keysDown();
        if (!down) {
            return;
        }
        std::erase_if(m_held, [window](const Held &held) {
            return !held.window || held.window == window;
        });
        for (const std::uint32_t scan : *down) {
            m_held.push_back({window, scan});
        }
    }

    bool heldAtShow(const QObject *window, quint32 scan) const
    {
        return std::any_of(m_held.begin(), m_held.end(), [window, scan](const Held &held) {
            return held.window == window && held.scan == scan;
        });
    }

    struct Held {
        QPointer<QObject> window;
        quint32 scan = 0;
    };
    // The last press of each Qt key that came from the window system, for the copies made of it.
    struct Judged {
        quint32 scan = 0;
        Verdict verdict;
    };
    WindowOf m_windowOf;
    std::map<std::uint64_t, KeyState> m_keys;
    std::map<int, Judged> m_judged;
    std::vector<Held> m_held;
    Delivery m_delivery;
    std::optional<Pending> m_pending;
};

} // namespace

void install(WindowOf windowOf)
{
    if (Filter *filter = Filter::instance()) {
        filter->setWindowOf(windowOf);
        return;
    }
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    Filter::instance() = new Filter(windowOf);
    QCoreApplication::instance()->installEventFilter(Filter::instance());
}

std::optional<Step> see(QObject *receiver, QKeyEvent &event)
{
    Filter *filter = Filter::instance();
    return filter != nullptr ? filter->see(receiver, event) : std::nullopt;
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

} // namespace platform::KeyPresses
