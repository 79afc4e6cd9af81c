#include "GantrixUI/StatusGlyph.h"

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

} // namespace gantrix
