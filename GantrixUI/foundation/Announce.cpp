// Announce: sends a sentence to assistive technology as a notification that shows for a moment.
#include "GantrixUI/foundation/Announce.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

namespace
{

const char *const announcerName = "gantrix-announcer";

/// How long an announcement stays readable before its element goes away with its text.
constexpr int heardFor = 6000;

/// A notification without pixels whose name is the last announcement. Screen readers speak a notification when it
/// starts showing; it hides again, emptied, once it has been heard, so that it never reads out an old sentence.
class Announcer final : public QWidget
{
public:
    explicit Announcer(QWidget *window)
        : QWidget(window)
        , m_clear(new QTimer(this))
    {
        setObjectName(QLatin1String(announcerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        AccessibleMark::set(this, {QAccessible::Notification, false, false, false});
        m_clear->setSingleShot(true);
        m_clear->setInterval(heardFor);
        connect(m_clear, &QTimer::timeout, this, &Announcer::clear);
        hide();
        // a window shown again would show an old sentence with it
        window->installEventFilter(this);
    }

    void say(const QString &text)
    {
        // a sentence said again shows again
        hide();
        setAccessibleName(text);
        lower();
        show();
        m_clear->start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Hide) {
            m_clear->stop();
            clear();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void clear()
    {
        hide();
        setAccessibleName(QString());
    }

    QTimer *m_clear;
};

/// The window to speak in: `element` when it is one, else the first window on screen; none without any.
QWidget *windowFor(QObject *element)
{
    if (auto *const window = qobject_cast<QWidget *>(element)) {
        return window;
    }
    for (QWidget *const top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip) {
            return top;
        }
    }
    return nullptr;
}

} // namespace

Announce::Observer Announce::observer;

void Announce::post(const std::string &text)
{
    if (observer) {
        observer(text);
    }
    poster()(element(), text, priority);
}

void Announce::postIn(QObject *window, const std::string &text)
{
    if (observer) {
        observer(text);
    }
    poster()(window, text, priority);
}

QObject *Announce::element()
{
    if (QWidget *const window = QApplication::activeWindow()) {
        return window;
    }
    return QCoreApplication::instance();
}

Announce::Poster &Announce::poster()
{
    static Poster poster = &Announce::postThroughBridge;
    return poster;
}

void Announce::postThroughBridge(QObject *element, const std::string &text, int)
{
    const QString spoken = QString::fromStdString(text);
    if (QWidget *const window = windowFor(element)) {
        // found by its name: the announcer has no meta-object of its own
        QWidget *found = window->findChild<QWidget *>(QLatin1String(announcerName), Qt::FindDirectChildrenOnly);
        auto *announcer = found != nullptr ? static_cast<Announcer *>(found) : new Announcer(window);
        announcer->say(spoken);
        return;
    }
    // no window to hold a notification: the application's alert, which this version of the bus bridge drops
    if (element != nullptr) {
        element->setProperty("gantrixAnnouncement", spoken);
        QAccessibleEvent alert(element, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

} // namespace gantrix
