// Announce: sends a sentence to assistive technology through a live label or an alert.
#include "GantrixUI/foundation/Announce.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

namespace
{

const char *const announcerName = "gantrix-announcer";

/// A label without pixels whose accessible name is the last announcement; screen readers speak a live label's
/// name when it changes.
class Announcer final : public QWidget
{
public:
    explicit Announcer(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QLatin1String(announcerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        AccessibleMark::set(this, {QAccessible::StaticText, false, false, false});
        lower();
        show();
    }
};

} // namespace

Announce::Observer Announce::observer;

void Announce::post(const std::string &text)
{
    if (observer) {
        observer(text);
    }
    poster()(element(), text, priority);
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
    if (auto *const window = qobject_cast<QWidget *>(element)) {
        auto *announcer = window->findChild<QWidget *>(QLatin1String(announcerName), Qt::FindDirectChildrenOnly);
        if (announcer == nullptr) {
            announcer = new Announcer(window);
        }
        announcer->setAccessibleName(spoken);
        // the name change is what the bridge turns into a spoken update; the alert asks for it at once
        QAccessibleEvent alert(announcer, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        return;
    }
    if (element != nullptr) {
        element->setProperty("gantrixAnnouncement", spoken);
        QAccessibleEvent alert(element, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

} // namespace gantrix
