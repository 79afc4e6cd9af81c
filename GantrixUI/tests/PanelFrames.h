// What the panel motion tests and the galleries share: a panel's frame on screen in the middle of its entrance or
// exit, held against its settled frame drawn as its layer draws it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/PanelMotion.h"

namespace PanelFrames
{

/// Holds `panel`'s animation under `key` (if it runs) at `ms` milliseconds from its start; at or past its end it
/// finishes.
inline void hold(QWidget &panel, const char *key, int ms)
{
    gantrix::PanelLayer *layer = gantrix::PanelLayer::of(&panel, false);
    if (gantrix::MotionAnimation *running = layer != nullptr ? layer->animation(key) : nullptr) {
        running->pause();
        running->setCurrentTime(ms);
    }
}

/// The panel's picture as the screen shows it: its drawing at its window's own opacity.
inline QImage onScreen(QWidget &panel)
{
    const QImage drawn = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage shown(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(drawn.devicePixelRatio());
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setOpacity(panel.windowOpacity());
    painter.drawImage(QPointF(0, 0), drawn);
    return shown;
}

/// The largest difference of one channel between two premultiplied pixels.
inline int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qAlpha(a) - qAlpha(b)),
        std::abs(qRed(a) - qRed(b)),
        std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b))});
}

/// What is wrong with `panel`'s frame at this moment of its entrance or exit (empty when nothing is): on screen it
/// must be its settled frame, children and all, drawn with its layer's transform at its layer's opacity, faded once.
/// Moves its animations to rest (the entrance to its end, the exit to its start) to take the settled frame.
inline std::string drawnAsItsLayer(QWidget &panel)
{
    using gantrix::PanelLayer;
    PanelLayer *layer = PanelLayer::of(&panel, false);
    if (layer == nullptr) {
        return "the panel never moved";
    }
    const QTransform transform = layer->transform();
    const double opacity = layer->alpha() * layer->presentationOpacity();
    const QImage now = onScreen(panel);
    for (const char *key : {PanelLayer::fadeInKey, PanelLayer::growKey, PanelLayer::fadeOutKey}) {
        if (gantrix::MotionAnimation *running = layer->animation(key)) {
            running->setCurrentTime(std::string_view(key) == PanelLayer::fadeOutKey ? 0 : running->duration());
        }
    }
    const QImage settled = onScreen(panel);

    QImage expected(settled.size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(settled.devicePixelRatio());
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        painter.setTransform(transform);
        painter.drawImage(QPointF(0, 0), settled);
    }
    // a few pixels may round apart along scaled edges; a piece drawn elsewhere or faded apart differs by far more
    constexpr int tolerance = 24;
    int wrong = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width(); ++x) {
            if (channelDistance(now.pixel(x, y), expected.pixel(x, y)) > tolerance) {
                if (wrong++ == 0) {
                    first = QPoint(x, y);
                }
            }
        }
    }
    if (wrong * 500 <= now.width() * now.height()) {
        return "";
    }
    const QRgb seen = now.pixel(first);
    const QRgb due = expected.pixel(first);
    return std::to_string(wrong) + " pixels differ from the settled frame at scale " + std::to_string(transform.m11())
        + " and opacity " + std::to_string(opacity) + "; the first at (" + std::to_string(first.x()) + ", "
        + std::to_string(first.y()) + "): alpha " + std::to_string(qAlpha(seen)) + " where "
        + std::to_string(qAlpha(due)) + " is due, red " + std::to_string(qRed(seen)) + " where "
        + std::to_string(qRed(due));
}

} // namespace PanelFrames
