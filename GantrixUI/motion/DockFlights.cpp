// DockFlights: places and plays the flying pictures over a view and removes them on landing.
#include "GantrixUI/motion/DockFlights.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

DockFlight DockFlight::make(QRectF from, QRectF to, std::string tag, bool back)
{
    // Only the id is newly made; every other field is taken as given.
    return DockFlight{Uuid::random(), from, to, std::move(tag), back};
}

std::vector<DockFlight> DockFlight::adding(DockFlight flight, const std::vector<DockFlight> &flights, bool skip)
{
    // The list comes back unchanged when `skip` is set or three flights are already listed.
    // Otherwise [a, b] becomes [new, a, b]; painting in list order then draws the new flight
    // beneath the older ones.
    if (skip || flights.size() >= 3) {
        return flights;
    }
    std::vector<DockFlight> added{std::move(flight)};
    added.insert(added.end(), flights.begin(), flights.end());
    return added;
}

FlightPlace FlightPlace::at(const DockFlight &flight, double t)
{
    // A back flight runs u from 1 down to 0, so it covers the same path in reverse, growing and
    // appearing.
    const double u = flight.back ? 1 - t : t;
    const QPointF from = flight.from.center();
    const QPointF to = flight.to.center();
    FlightPlace place;
    // The centre is not clamped, so a spring passing 1 carries the picture beyond the target's
    // centre.
    place.centre = from + u * (to - from);
    place.size = flight.from.size();
    // u 0 gives 1, u 0.5 gives 0.65, and u 1 or more gives 0.3. A spring dipping below 0 keeps
    // full size.
    place.scale = u <= 0 ? 1 : 1 - 0.7 * std::min(u, 1.0);
    // The picture stays opaque until 0.6, then fades linearly to nothing at 1; u 0.8 gives 0.5.
    place.opacity = u < 0.6 ? 1 : std::max(0.0, 1 - (u - 0.6) / 0.4);
    return place;
}

DockFlights::DockFlights(QWidget *view, Face face, std::optional<double> frozen)
    : QWidget(view)
    , m_face(std::move(face))
    , m_frozen(frozen)
{
    // The overlay lets clicks through to the view and starts as large as the view. raise() puts it
    // above the view's children that exist at this point.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleMark::hide(this);
    setGeometry(view->rect());
    view->installEventFilter(this);
    raise();
}

DockFlights::~DockFlights() = default;

void DockFlights::setFlights(std::vector<DockFlight> flights)
{
    m_flights = std::move(flights);
    // flights no longer listed are dropped with their springs
    for (auto it = m_started.begin(); it != m_started.end();) {
        const bool listed = std::any_of(m_flights.begin(), m_flights.end(), [&](const DockFlight &f) {
            return f.id == it->first;
        });
        if (listed) {
            ++it;
            continue;
        }
        delete m_running[it->first];
        m_running.erase(it->first);
        it = m_started.erase(it);
    }
    std::vector<QPointer<MotionAnimation>> starting;
    for (const DockFlight &flight : m_flights) {
        // An id already started goes on with its spring. Flights listed twice under one id share
        // that one spring.
        if (m_started.count(flight.id) > 0) {
            continue;
        }
        // When frozen, an id is still recorded but gets no spring, so no flight ever lands.
        m_started[flight.id] = true;
        if (m_frozen) {
            continue;
        }
        // the ready-made springs, the same under reduced motion
        auto *spring = new MotionAnimation(flight.back ? Motion::flightBack() : Motion::flightOut(), this);
        m_running[flight.id] = spring;
        connect(spring, &QVariantAnimation::valueChanged, this, [this] {
            update();
        });
        connect(spring, &QAbstractAnimation::finished, this, [this, id = flight.id] {
            landed(id);
        });
        starting.push_back(spring);
    }
    // a spring that ends at once (drawn still) lands only after the list is in place
    for (const QPointer<MotionAnimation> &spring : starting) {
        if (spring) {
            spring->run();
        }
    }
    update();
}

std::optional<double> DockFlights::progress(const Uuid &id) const
{
    // A frozen overlay reports the frozen progress for any id.
    if (m_frozen) {
        return m_frozen;
    }
    const auto found = m_running.find(id);
    if (found == m_running.end() || !found->second) {
        // A started id without a live spring reads as landed (1); an id never started has no
        // progress.
        return m_started.count(id) > 0 ? std::optional<double>(1) : std::nullopt;
    }
    return found->second->at(0, 1);
}

MotionAnimation *DockFlights::animation(const Uuid &id) const
{
    const auto found = m_running.find(id);
    return found == m_running.end() ? nullptr : found->second.data();
}

void DockFlights::landed(const Uuid &id)
{
    if (MotionAnimation *spring = m_running[id]) {
        // deleteLater, because landed runs from the spring's own finished signal.
        spring->deleteLater();
    }
    m_running.erase(id);
    m_started.erase(id);
    // Every flight with this id leaves the list, not just the first.
    std::erase_if(m_flights, [&](const DockFlight &flight) {
        return flight.id == id;
    });
    update();
    // The caller gets the shortened list and must keep its own copy in step.
    Q_EMIT flightsChanged(m_flights);
}

bool DockFlights::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        // The overlay follows the view's size on each resize, so flight rectangles keep the view's
        // coordinates.
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void DockFlights::paintEvent(QPaintEvent *)
{
    // Without a face there is nothing to draw.
    if (!m_face) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // in list order, each flight over the ones before it
    for (auto it = m_flights.begin(); it != m_flights.end(); ++it) {
        const std::optional<double> t = progress(it->id);
        // A flight with no progress is drawn at its start.
        const FlightPlace place = FlightPlace::at(*it, t.value_or(0));
        if (place.opacity <= 0) {
            continue;
        }
        painter.save();
        painter.setOpacity(place.opacity);
        painter.translate(place.centre);
        painter.scale(place.scale, place.scale);
        // The frame is centred on the origin, so scaling shrinks the face about its own centre.
        const QRectF frame(-place.size.width() / 2, -place.size.height() / 2, place.size.width(), place.size.height());
        m_face(painter, frame, *it);
        painter.restore();
    }
}

DockFlights *View::dockFlights(QWidget *view, DockFlights::Face face, std::optional<double> frozen)
{
    // The view owns the overlay as its parent.
    return new DockFlights(view, std::move(face), frozen);
}

} // namespace gantrix
