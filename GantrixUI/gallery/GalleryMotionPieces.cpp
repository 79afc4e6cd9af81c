// Gallery renders of motion pieces: pulses, checks, state symbols, shimmer, flights, permission step.
#include <QCoreApplication>
#include <QLabel>
#include <QShowEvent>

#include "GantrixKit/Permission.h"
#include "GantrixUI/controls/StateSymbol.h"
#include "GantrixUI/flow/PermissionStep.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/gallery/Gallery.h"
#include "GantrixUI/motion/DockFlights.h"
#include "GantrixUI/motion/MotionModifiers.h"
#include "GantrixUI/motion/MotionPieces.h"

namespace gallery
{

namespace
{

using namespace gantrix;

void caption(QPainter &painter, ColorScheme scheme, double x, double y, const char *text)
{
    painter.setPen(Ink::secondary().resolve(scheme));
    painter.setFont(Font::plain11_5());
    painter.drawText(QPointF(x, y), QString::fromUtf8(text));
}

void card(QPainter &painter, ColorScheme scheme, const QRectF &rect)
{
    Look::paintShadow(painter, rect, Radius::r14, softShadow(Surface::shadow().resolve(scheme)));
    painter.fillPath(Look::continuousRoundedRect(rect, Radius::r14), Surface::card().resolve(scheme));
    Look::strokeInside(painter, rect, Radius::r14, 1, Surface::cardStroke().resolve(scheme));
}

/// Animations run for real while it lives, so that a picture can be taken part of the way.
struct Live {
    // While a Live exists, Motion's still override is forced off so animations really run; the
    // destructor hands it back to nullopt rather than to any earlier value, and copying is deleted
    // so each instance restores it exactly once.
    Live() { Motion::setStillOverride(false); }
    ~Live() { Motion::setStillOverride(std::nullopt); }
    Live(const Live &) = delete;
    Live &operator=(const Live &) = delete;
};

// Pausing before setting the time keeps the frame at that moment, so later event processing cannot
// move it before the grab; the time is given in milliseconds, so 0.25 s becomes 250. A null
// animation is ignored, which lets callers pass a lookup that may find nothing.
void seek(QAbstractAnimation *animation, double seconds)
{
    if (animation) {
        animation->pause();
        animation->setCurrentTime(static_cast<int>(seconds * 1000));
    }
}

// Every piece here is made in its still form, since no Live is held; the rolling number has its
// text colour set through the palette so it follows the scheme.
std::unique_ptr<QWidget> pulses(ColorScheme scheme)
{
    auto stage = std::make_unique<Stage>(QSize(420, 150), scheme, [](QPainter &painter, ColorScheme s) {
        caption(painter, s, 24, 28, "PulseDot 8 and 14");
        caption(painter, s, 170, 28, "PulseGlyph");
        caption(painter, s, 260, 28, "FlowDashes");
    });
    ViewEnv::setOffscreen(stage.get(), true);
    (new PulseDot(8, stage.get()))->move(30, 60);
    (new PulseDot(14, stage.get()))->move(60, 57);
    const DynamicColor &ink = Accent(AccentPair::brantle()).ink;
    (new PulseGlyph("globe", 24, ink.resolve(scheme), stage.get()))->move(170, 48);
    auto *dashes = new FlowDashes({0, 0.8}, {1, 0.2}, ink.resolve(scheme), 1, 2, stage.get());
    dashes->setGeometry(260, 44, 140, 70);
    auto *number = new RollingNumber(1280, QStringLiteral("1,280"), Font::rounded26Bold(), stage.get());
    QPalette palette = number->palette();
    palette.setColor(QPalette::WindowText, Ink::primary().resolve(scheme));
    number->setPalette(palette);
    number->setGeometry(24, 100, 120, 36);
    return stage;
}

// With drawing false, three CheckDraw sizes are made still. With drawing true, three live views
// are started, and both their "grow" and "stroke" animations are paused at the same time t. The
// Live guard ends when the function returns, after every view has been paused.
std::unique_ptr<QWidget> checks(ColorScheme scheme, bool drawing)
{
    auto stage = std::make_unique<Stage>(QSize(300, 110), scheme, [drawing](QPainter &painter, ColorScheme s) {
        caption(painter, s, 24, 98, drawing ? "drawing: 0.05 s, 0.15 s, 0.3 s in" : "CheckDraw 10, 24 and 40");
    });
    if (!drawing) {
        ViewEnv::setOffscreen(stage.get(), true);
        (new CheckDraw(10, stage.get()))->move(30, 45);
        (new CheckDraw(24, stage.get()))->move(60, 38);
        (new CheckDraw(40, stage.get()))->move(104, 30);
        return stage;
    }
    const Live live;
    const Accent accent(AccentPair::brantle());
    // Each view is 40 wide and x steps by 60, giving columns at 30, 90 and 150 with a 20-point gap
    // between them.
    int x = 30;
    for (const double t : {0.05, 0.15, 0.3}) {
        auto *view = new CheckDrawView({accent.top, accent.bottom, Ink::onAccent()}, false, stage.get());
        view->setGeometry(x, 30, 40, 40);
        x += 60;
        view->play();
        seek(view->animation("grow"), t);
        seek(view->animation("stroke"), t);
    }
    return stage;
}

// The seven faces sit in caption order, 52 points apart: x runs 24, 76, 128 … 336, so the last
// symbol ends well inside the 420-wide stage.
std::unique_ptr<QWidget> faces(ColorScheme scheme)
{
    auto stage = std::make_unique<Stage>(QSize(420, 110), scheme, [](QPainter &painter, ColorScheme s) {
        caption(painter, s, 24, 96, "waiting  working  done  found 3  found 12  needs  off");
    });
    ViewEnv::setOffscreen(stage.get(), true);
    int x = 24;
    for (const StateFace &face : {StateFace::waiting(),
             StateFace::working(),
             StateFace::done(),
             StateFace::found(3),
             StateFace::found(12),
             StateFace::needsAction(),
             StateFace::off()}) {
        (new StateSymbol(face, 28, 10, stage.get()))->move(x, 40);
        x += 52;
    }
    return stage;
}

// The card and its text are painted by the stage itself; the shimmer band lies over exactly the
// card's rectangle (24, 24, 272, 72).
std::unique_ptr<QWidget> shimmer(ColorScheme scheme)
{
    auto stage = std::make_unique<Stage>(QSize(320, 120), scheme, [](QPainter &painter, ColorScheme s) {
        card(painter, s, QRectF(24, 24, 272, 72));
        painter.setPen(Ink::primary().resolve(s));
        painter.setFont(Font::system15Semibold());
        painter.drawText(QRectF(40, 24, 240, 72), Qt::AlignVCenter, QStringLiteral("12 links opened today"));
    });
    const Live live;
    auto *band = new Shimmer<int>(1, stage.get());
    band->setGeometry(24, 24, 272, 72);
    // The trigger changes from its starting value 1 to 2 while Live is held, and the sweep is then
    // paused a quarter second in.
    band->setTrigger(2);
    seek(band->view() ? band->view()->sweepAnimation() : nullptr, 0.25);
    return stage;
}

// Four identical tiles sit 100 apart at x 24, 124, 224 and 324. The first is made before Live and
// gets no modifier, so it shows the resting look; the others are lifted, bumped and arriving, each
// paused part way through.
std::unique_ptr<QWidget> modifiers(ColorScheme scheme)
{
    auto stage = std::make_unique<Stage>(QSize(420, 130), scheme, [](QPainter &painter, ColorScheme s) {
        caption(painter, s, 24, 118, "resting, lifted, bumped, arriving");
    });
    const auto tile = [&](int x) {
        auto *label = new QLabel(QStringLiteral("Tile"), stage.get());
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Surface::card().resolve(scheme).toRgb());
        palette.setColor(QPalette::WindowText, Ink::primary().resolve(scheme));
        label->setPalette(palette);
        label->setGeometry(x, 30, 80, 60);
        return label;
    };
    tile(24);
    const Live live;
    // Hovering is switched on while Live is held, so the lift animates and can then be paused at
    // 0.12 s.
    HoverLift *lift = View::hoverLift(tile(124), 14);
    lift->setHovering(true);
    seek(lift->animation(), 0.12);
    auto *bumped = tile(224);
    // As with the shimmer, the bump's trigger moves from 1 to 2 before its pulse is seeked.
    auto *bump = View::bump(bumped, 1, 1.15);
    bump->setTrigger(2);
    seek(bump->pulse(), 0.12);
    auto *arriving = tile(324);
    Arrive *arrive = View::arrive(arriving, 0);
    // the stage is never shown on screen: tell the tile it appeared
    QShowEvent shown;
    // sendEvent delivers the event synchronously, so the arrive animation exists to be seeked on
    // the next line.
    QCoreApplication::sendEvent(arriving, &shown);
    seek(arrive->animation(), 0.06);
    return stage;
}

// The source rectangle sits inside the lower-left card, inset by 10 and 5; the target sits inside
// the upper-right card the same way. Flight b starts 40 points higher, at (34, 75), and flight c
// ends 60 points further left, at (226, 29), so the three paths differ.
std::unique_ptr<QWidget> flights(ColorScheme scheme, double frozen)
{
    auto stage = std::make_unique<Stage>(QSize(360, 180), scheme, [](QPainter &painter, ColorScheme s) {
        card(painter, s, QRectF(24, 110, 60, 50));
        card(painter, s, QRectF(276, 24, 60, 50));
        caption(painter, s, 100, 170, "three flights, frozen");
    });
    const Accent accent(AccentPair::brantle());
    DockFlights *overlay = View::dockFlights(
        stage.get(),
        [accent, scheme](QPainter &painter, const QRectF &frame, const DockFlight &) {
            Look::fillAccent(painter, Look::continuousRoundedRect(frame, 8), accent, scheme);
        },
        frozen);
    const QRectF source(34, 115, 40, 40);
    const QRectF target(286, 29, 40, 40);
    std::vector<DockFlight> list;
    // Each call receives the list built so far and returns a new one, so the result is reassigned
    // before the next flight is added.
    list = DockFlight::adding(DockFlight::make(source, target, "a", false), list, false);
    list = DockFlight::adding(DockFlight::make(source.translated(0, -40), target, "b", false), list, false);
    list = DockFlight::adding(DockFlight::make(source, target.translated(-60, 0), "c", true), list, false);
    overlay->setFlights(list);
    return stage;
}

// The step fills the 560-square stage with a 20-point margin on every side. Its open and reopen
// actions are empty, so pressing them does nothing in the gallery.
std::unique_ptr<QWidget> permissionStep(ColorScheme scheme, bool granted, const Permission &permission)
{
    auto stage = std::make_unique<Stage>(QSize(560, 560), scheme);
    PermissionStep::Content content;
    content.permission = permission;
    content.product = Product{"Brantle", "Quib"};
    content.title = "Let Brantle open links in place";
    content.why = "Brantle presses the browser's menu to open a link in the right profile. It reads nothing else and "
                  "changes nothing else.";
    content.symbol = "hand.point.up.left.fill";
    content.granted = granted;
    content.open = [] {};
    content.reopen = [] {};
    content.returnOpens = true;
    auto *step = new PermissionStep(content, stage.get());
    step->setGeometry(20, 20, 520, 520);
    return stage;
}

} // namespace

// Each entry pairs a piece name and a state with a maker that takes only the scheme; the lambdas
// fix the extra arguments. The check, dock-flights and permission-step pieces each appear under
// more than one state. The frozen-30 and frozen-70 states pass 0.3 and 0.7.
std::vector<Render> motionPieceRenders()
{
    return {
        {"motion-pulses", "still", pulses},
        {"motion-check",
            "still",
            [](ColorScheme scheme) {
                return checks(scheme, false);
            }},
        {"motion-check",
            "drawing",
            [](ColorScheme scheme) {
                return checks(scheme, true);
            }},
        {"state-symbol", "faces", faces},
        {"shimmer", "sweeping", shimmer},
        {"motion-modifiers", "states", modifiers},
        {"dock-flights",
            "frozen-30",
            [](ColorScheme scheme) {
                return flights(scheme, 0.3);
            }},
        {"dock-flights",
            "frozen-70",
            [](ColorScheme scheme) {
                return flights(scheme, 0.7);
            }},
        {"permission-step",
            "waiting",
            [](ColorScheme scheme) {
                return permissionStep(scheme, false, gantrix::Permission::accessibility());
            }},
        {"permission-step",
            "granted",
            [](ColorScheme scheme) {
                return permissionStep(scheme, true, gantrix::Permission::accessibility());
            }},
        {"permission-step",
            "camera-waiting",
            [](ColorScheme scheme) {
                return permissionStep(scheme, false, gantrix::Permission::camera());
            }},
    };
}

} // namespace gallery
