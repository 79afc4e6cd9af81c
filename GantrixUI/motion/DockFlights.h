// DockFlights: small pictures flying between two rectangles of a view, shrinking and fading.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "GantrixKit/Uuid.h"

namespace gantrix
{

class MotionAnimation;

/// A small picture flying from one rectangle of a view to another, shrinking and fading as it goes; a flight marked
/// `back` travels from `to` back to `from`, growing and becoming visible. Rectangles are in the coordinates of the
/// view that carries the flights.
struct DockFlight {
    Uuid id = Uuid::random();
    QRectF from;
    QRectF to;
    std::string tag; ///< free text for the caller's face; the overlay does not read it
    bool back = false;

    /// A flight with a new identifier.
    static DockFlight make(QRectF from, QRectF to, std::string tag, bool back);
    /// `flights` with `flight` in front, unless `skip` is set or three flights are already in the air.
    static std::vector<DockFlight> adding(DockFlight flight, const std::vector<DockFlight> &flights, bool skip);

    bool operator==(const DockFlight &) const = default;
};

/// Where a flight is drawn at progress `t` (0 at the start, 1 at landing; a spring may pass either end).
struct FlightPlace {
    QPointF centre; ///< on the straight line between the two rectangles' centres
    QSizeF size; ///< the face's frame: always the size of `from`
    double scale = 1;
    double opacity = 1;

    static FlightPlace at(const DockFlight &flight, double t);

    bool operator==(const FlightPlace &) const = default;
};

/// The overlay that plays every flight of its list over the view it covers and removes each one when it lands
/// (every flight with that identifier). With `frozen` set, each flight is drawn standing at that progress and none
/// lands. It takes no clicks and is hidden from accessibility.
class DockFlights final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DockFlights)

public:
    /// Draws a flight's face into `frame` (the size of its `from`).
    using Face = std::function<void(QPainter &, const QRectF &frame, const DockFlight &)>;

    /// An overlay covering `view` (it follows its size).
    DockFlights(QWidget *view, Face face, std::optional<double> frozen = std::nullopt);
    ~DockFlights() override;

    /// The flights in the air, in list order.
    const std::vector<DockFlight> &flights() const { return m_flights; }
    /// Takes the caller's list: new flights start at progress 0, flights already flying go on.
    void setFlights(std::vector<DockFlight> flights);
    std::optional<double> frozen() const { return m_frozen; }
    /// The progress of a flight in the list.
    std::optional<double> progress(const Uuid &id) const;
    /// The spring carrying a flight; none when frozen or landed.
    MotionAnimation *animation(const Uuid &id) const;

Q_SIGNALS:
    /// The list after a landing removed a flight; the caller's copy follows it.
    void flightsChanged(const std::vector<DockFlight> &flights);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void landed(const Uuid &id);

    Face m_face;
    std::optional<double> m_frozen;
    std::vector<DockFlight> m_flights;
    std::map<Uuid, QPointer<MotionAnimation>> m_running;
    std::map<Uuid, bool> m_started;
};

/// The function on views: the flights overlay over `view`.
namespace View
{
DockFlights *dockFlights(QWidget *view, DockFlights::Face face, std::optional<double> frozen = std::nullopt);
} // namespace View

} // namespace gantrix
