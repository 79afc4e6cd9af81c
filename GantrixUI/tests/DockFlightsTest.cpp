// Tests of DockFlights: flight placement, at most three in the air, landing and frozen flights.
#include "GantrixUI/motion/DockFlights.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/motion/Motion.h"
#include "MotionTestSupport.h"
#include "SeamTestSupport.h"

using namespace gantrix;
using MotionTestSupport::at;
using MotionTestSupport::LiveMotion;

namespace
{

// Flies from a 40 by 40 square centred at (20, 20) to one centred at (220, 120), so a point at
// progress t lies at (20 + 200t, 20 + 100t).
const DockFlight out = DockFlight::make(QRectF(0, 0, 40, 40), QRectF(200, 100, 40, 40), "x", false);

DockFlights::Face square()
{
    // Fills each flight's whole frame with red so a grabbed image shows where the flight was
    // drawn.
    return [](QPainter &painter, const QRectF &frame, const DockFlight &) {
        painter.fillRect(frame, Qt::red);
    };
}

} // namespace

TEST(FlightPlace, ShrinksAndFadesAlongTheLine)
{
    DockFlight back = out;
    // A flight back runs the same line the other way: t = 0 is at the target, small and invisible,
    // and t = 1 is at the source at full size.
    back.back = true;
    struct Case {
        const DockFlight *flight;
        double t;
        QPointF centre;
        double scale;
        double opacity;
    };
    // Worked from the line above: t = 0.8 gives (180, 100); scale falls from 1 to 0.3, e.g. 1 −
    // 0.7 × 0.5 = 0.65 at t = 0.5, while opacity is still 1 at the midpoint and only 0.5 at t =
    // 0.8; the flight back at t = 1.1 gives (20 − 20, 20 − 10) = (0, 10).
    const Case cases[] = {
        {&out, 0.5, {120, 70}, 0.65, 1},
        {&out, 0.8, {180, 100}, 0.44, 0.5},
        {&out, 1, {220, 120}, 0.3, 0},
        {&out, 1.1, {240, 130}, 0.3, 0}, // overshoot goes on along the line, no smaller, no fainter
        {&back, 0, {220, 120}, 0.3, 0},
        {&back, 1, {20, 20}, 1, 1},
        {&back, 1.1, {0, 10}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        const FlightPlace place = FlightPlace::at(*c.flight, c.t);
        EXPECT_NEAR(place.centre.x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(place.centre.y(), c.centre.y(), 1e-9);
        EXPECT_NEAR(place.scale, c.scale, 1e-9);
        EXPECT_NEAR(place.opacity, c.opacity, 1e-9);
        // The frame keeps the source's 40 by 40 size at every t; shrinking is carried by scale
        // alone.
        EXPECT_EQ(place.size, QSizeF(40, 40)) << "framed to the source's size";
    }
}

TEST(DockFlight, AddingKeepsAtMostThreeInTheAir)
{
    const DockFlight a = DockFlight::make({}, {}, "a", false);
    const DockFlight b = DockFlight::make({}, {}, "b", false);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    const std::vector<DockFlight> two{a, b};
    // The new flight goes to the front of the list, ahead of the two already flying.
    const std::vector<DockFlight> three = DockFlight::adding(out, two, false);
    EXPECT_EQ(three, (std::vector<DockFlight>{out, a, b}));
    // Handing a list of three that already holds a back with a added returns it unchanged.
    EXPECT_EQ(DockFlight::adding(a, three, false), three);
    // With the last argument true the list comes back untouched, even though it has room for a
    // third flight.
    EXPECT_EQ(DockFlight::adding(out, two, true), two);
}

TEST(DockFlights, LandingRemovesEveryFlightWithItsId)
{
    SeamTestSupport::ensureApplication();
    const LiveMotion live;
    QWidget view;
    view.resize(300, 200);
    DockFlights *overlay = View::dockFlights(&view, square());
    EXPECT_EQ(overlay->size(), view.size());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(AccessibleMark::isHidden(overlay));
    const DockFlight other = DockFlight::make(QRectF(0, 0, 10, 10), QRectF(50, 50, 10, 10), "o", true);
    // The same flight is listed twice, so landing must remove both copies by id and not just one
    // entry.
    std::vector<DockFlight> caller{out, other, out};
    // Stores each announced list back into caller, as a host would that owns the list.
    QObject::connect(overlay, &DockFlights::flightsChanged, [&](const std::vector<DockFlight> &now) {
        caller = now;
    });
    overlay->setFlights(caller);
    MotionAnimation *spring = overlay->animation(out.id);
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->anim(), Motion::flightOut());
    EXPECT_EQ(overlay->animation(other.id)->anim(), Motion::flightBack());
    EXPECT_EQ(overlay->progress(out.id), 0);

    // Runs the out spring to the end of its duration, which is when the flight lands.
    at(spring, spring->duration() / 1000.0);
    EXPECT_EQ(caller, std::vector<DockFlight>{other}) << "both copies of the landed flight are gone";
    EXPECT_EQ(overlay->flights(), caller);

    // a flight already flying goes on when the caller hands the list back
    MotionAnimation *stillFlying = overlay->animation(other.id);
    overlay->setFlights(DockFlight::adding(out, caller, false));
    // The list handed back still holds other, so its running animation must be the same object and
    // not restarted.
    EXPECT_EQ(overlay->animation(other.id), stillFlying);
}

TEST(DockFlights, FrozenFlightsStandAndNeverLand)
{
    SeamTestSupport::ensureApplication();
    QWidget view;
    view.resize(300, 200);
    // The third argument freezes flights at progress 0.5: no animation is made, nothing lands, and
    // flightsChanged never fires.
    DockFlights *overlay = View::dockFlights(&view, square(), 0.5);
    bool changed = false;
    QObject::connect(overlay, &DockFlights::flightsChanged, [&] {
        changed = true;
    });
    overlay->setFlights({out});
    // Lets queued events run so that any late landing or change signal would have arrived before
    // the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->animation(out.id), nullptr);
    EXPECT_EQ(overlay->progress(out.id), 0.5);
    EXPECT_EQ(overlay->flights().size(), 1U);
    EXPECT_FALSE(changed);

    // drawn half-way: centred at (120, 70)
    const QImage image = view.grab().toImage();
    // At progress 0.5 the centre is (120, 70), as in the first FlightPlace case; the source centre
    // (20, 20) must stay unpainted.
    EXPECT_EQ(image.pixelColor(120, 70), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(20, 20), QColor(Qt::red));
}
