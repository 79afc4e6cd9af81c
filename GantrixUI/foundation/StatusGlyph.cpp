// Draws the paused and needs-attention marks on the tray glyph, and its halo for plain trays.
#include "GantrixUI/foundation/StatusGlyph.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "GantrixKit/Copy.h"

namespace gantrix
{

TemplateImage StatusGlyph::image(const TemplateImage &base, std::optional<Mark> mark)
{
    if (!mark) {
        return base;
    }
    const double ratio = base.image.devicePixelRatio();
    const QSizeF logical = QSizeF(base.image.size()) / ratio;
    const double u = logical.height() / 18;

    QImage marked(base.image.size(), QImage::Format_ARGB32_Premultiplied);
    marked.setDevicePixelRatio(ratio);
    marked.fill(Qt::transparent);
    QPainter painter(&marked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRectF(QPointF(0, 0), logical), base.image);

    // the mark's hole, and the mark, in the image's top-down coordinates (the bottom-right corner)
    const auto fromBottom = [&](double x, double y, double w, double h) {
        return QRectF(x * u, logical.height() - (y + h) * u, w * u, h * u);
    };
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(fromBottom(9.5, -0.5, 9, 9));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (*mark == Mark::attention) {
        painter.drawEllipse(fromBottom(11.5, 1, 5.5, 5.5));
    } else {
        for (const double x : {11.5, 14.5}) {
            painter.drawRoundedRect(fromBottom(x, 1, 1.8, 5.5), 0.9 * u, 0.9 * u);
        }
    }
    painter.end();
    return TemplateImage{marked, Copy::MenuBar::marked(base.description, *mark == Mark::paused)};
}

QColor StatusGlyph::haloFor(const QColor &ink)
{
    // relative luminance, so yellow counts as light and blue as dark
    const double luminance = 0.2126 * ink.redF() + 0.7152 * ink.greenF() + 0.0722 * ink.blueF();
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QImage StatusGlyph::standalone(const QImage &templateImage, const QColor &ink)
{
    const QImage base = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto tinted = [&base](const QColor &colour) {
        QImage image = base;
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), colour);
        return image;
    };
    const QImage halo = tinted(haloFor(ink));
    const QImage glyph = tinted(ink);
    const double ratio = base.devicePixelRatio();
    const double width = std::max(1.0, base.height() / 12.0);

    QImage result(base.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // the halo is the glyph stamped around a circle of the halo's width, then the glyph on top
    constexpr int stamps = 16;
    for (int i = 0; i < stamps; ++i) {
        const double angle = 2 * M_PI * i / stamps;
        painter.drawImage(QPointF(width * std::cos(angle), width * std::sin(angle)) / ratio, halo);
    }
    painter.drawImage(QPointF(0, 0), glyph);
    painter.end();
    return result;
}

} // namespace gantrix
