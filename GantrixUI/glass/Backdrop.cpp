// The glass backdrop and card painting, and telling whether the desktop composites glass.
#include "GantrixUI/glass/Backdrop.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include <QBitmap>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QWidget>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/CastShadow.h"
#include "Platform/WindowSystem.h"

namespace gantrix
{

Backdrop Backdrop::of(const QWidget *widget)
{
    const ViewEnv env = ViewEnv::of(widget);
    // a Wayland compositor shows what lies behind a translucent window sharp, never blurred: the glass is painted
    // opaque there (the window stays translucent, for its rounded corners)
    return {env.accent, env.reduceTransparency || platform::WindowSystem::wayland(), env.offscreen, env.colorScheme};
}

Backdrop::Layers Backdrop::layers() const
{
    Layers layers;
    layers.blur = !offscreen;
    if (opaque || offscreen) {
        layers.topOpacity = 1;
        layers.bottomOpacity = 1;
    }
    const bool dark = scheme == ColorScheme::dark;
    layers.glowOpacity = dark ? 0.30 : 0.22;
    layers.glowMode = dark ? QPainter::CompositionMode_Screen : QPainter::CompositionMode_SourceOver;
    return layers;
}

void Backdrop::paint(QPainter &painter, const QRectF &rect) const
{
    const Layers drawn = layers();
    painter.save();
    if (drawn.blur) {
        // no compositor blurs what lies behind our windows: a faint veil of the window colour stands in, so the
        // desktop shows through only softly
        QColor veil = Surface::windowBottom().resolve(scheme);
        veil.setAlphaF(0.35F);
        painter.fillRect(rect, veil);
    }
    QColor top = Surface::windowTop().resolve(scheme);
    top.setAlphaF(static_cast<float>(top.alphaF() * drawn.topOpacity));
    QColor bottom = Surface::windowBottom().resolve(scheme);
    bottom.setAlphaF(static_cast<float>(bottom.alphaF() * drawn.bottomOpacity));
    QLinearGradient window(rect.topLeft(), rect.bottomLeft());
    window.setColorAt(0, top);
    window.setColorAt(1, bottom);
    painter.fillRect(rect, window);

    QColor glow = accent.top.resolve(scheme);
    glow.setAlphaF(static_cast<float>(drawn.glowOpacity));
    QColor clear = glow;
    clear.setAlphaF(0);
    const QPointF centre(rect.left() + rect.width() * 0.5, rect.top() - rect.height() * 0.05);
    // start radius 4, end radius 420: the ramp begins 4 points out from the centre
    QRadialGradient radial(centre, 420);
    radial.setColorAt(0, glow);
    radial.setColorAt(4.0 / 420.0, glow);
    radial.setColorAt(1, clear);
    painter.setCompositionMode(drawn.glowMode);
    painter.fillRect(rect, radial);
    painter.restore();
}

namespace GlassCard
{

ShadowSpec shadow(ColorScheme scheme)
{
    return colorShadow(Surface::shadow().resolve(scheme), 1, 10, 3);
}

void paint(QPainter &painter, const QRectF &rect, double radius, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Look::paintShadow(painter, rect, radius, shadow(scheme));
    painter.fillPath(Look::continuousRoundedRect(rect, radius), Surface::card().resolve(scheme));
    QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
    edge.setColorAt(0, Surface::edgeLight().resolve(scheme));
    edge.setColorAt(1, Surface::cardStroke().resolve(scheme));
    // the gradient strokes the 1-point border only; the face keeps the card colour
    QPen pen(QBrush(edge), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Look::innerBorder(rect, radius, 1));
    painter.restore();
}

void castShadow(QWidget *face, double radius)
{
    CastShadow::cast(face, CastShadow::reach(shadow(ColorScheme::light)), [face, radius] {
        return std::vector<CastShadow::Shape>{{QRectF(face->rect()), radius, shadow(ViewEnv::of(face).colorScheme)}};
    });
}

} // namespace GlassCard

namespace GlassSurface
{

namespace
{

std::optional<bool> &compositedOverride()
{
    static std::optional<bool> value;
    return value;
}

bool x11Composited()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    // the compositing manager of screen n owns the selection _NET_WM_CM_Sn
    const int screen = 0;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (atom == nullptr || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return false;
    }
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

bool composited()
{
    if (compositedOverride()) {
        return *compositedOverride();
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return x11Composited();
    }
    // Wayland always composites; offscreen drawing keeps its alpha
    return true;
}

void setCompositedOverride(std::optional<bool> composited)
{
    compositedOverride() = composited;
}

void prepare(QWidget *window)
{
    window->setAttribute(Qt::WA_TranslucentBackground, composited());
}

void applyShape(QWidget *window, double radius)
{
    if (window->testAttribute(Qt::WA_TranslucentBackground)) {
        window->clearMask();
        return;
    }
    const QPainterPath shape = Look::continuousRoundedRect(QRectF(window->rect()), radius);
    window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace GlassSurface

} // namespace gantrix
