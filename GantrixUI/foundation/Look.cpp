// The kit's drawing shapes: smooth rounded rectangles, inner borders, shadows, gradients, elided text.
#include "GantrixUI/foundation/Look.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>

namespace gantrix::Look
{

namespace
{

// The corner's reach along each edge, in radii, and its inner control points (a smoothed corner as drawn by
// well-known continuous-corner shapes).
constexpr double reach = 1.52866483;
constexpr double c1 = 1.08849323;
constexpr double c2 = 0.86840689;
constexpr double e1 = 0.63149399;
constexpr double e2 = 0.07491100;
constexpr double m1 = 0.37282392;
constexpr double m2 = 0.16905899;

// The three-pass box blur widths that approximate a Gaussian of `sigma`.
std::vector<int> boxWidths(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::vector<int> widths;
    for (int i = 0; i < 3; ++i) {
        widths.push_back(i < m ? lower : upper);
    }
    return widths;
}

// One box pass along rows (or columns) of an alpha plane.
void boxPass(std::vector<float> &plane, int w, int h, int radius, bool rows)
{
    if (radius <= 0) {
        return;
    }
    const int lines = rows ? h : w;
    const int length = rows ? w : h;
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & {
            return rows ? plane[static_cast<std::size_t>(l * w + i)] : plane[static_cast<std::size_t>(i * w + l)];
        };
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? at(i) : 0.0F;
        }
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = static_cast<float>(sum / (2 * radius + 1));
            const int out = i - radius;
            const int in = i + radius + 1;
            sum -= (out >= 0 && out < length) ? at(out) : 0.0F;
            sum += (in >= 0 && in < length) ? at(in) : 0.0F;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = line[static_cast<std::size_t>(i)];
        }
    }
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    const double r = std::max(0.0, radius);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    if (r * reach > half) {
        const double plain = std::min(r, half);
        path.addRoundedRect(rect, plain, plain);
        return path;
    }
    const double l = rect.left();
    const double t = rect.top();
    const double ri = rect.right();
    const double b = rect.bottom();
    path.moveTo(l + reach * r, t);
    path.lineTo(ri - reach * r, t);
    path.cubicTo(ri - c1 * r, t, ri - c2 * r, t, ri - e1 * r, t + e2 * r);
    path.cubicTo(ri - m1 * r, t + m2 * r, ri - m2 * r, t + m1 * r, ri - e2 * r, t + e1 * r);
    path.cubicTo(ri, t + c2 * r, ri, t + c1 * r, ri, t + reach * r);
    path.lineTo(ri, b - reach * r);
    path.cubicTo(ri, b - c1 * r, ri, b - c2 * r, ri - e2 * r, b - e1 * r);
    path.cubicTo(ri - m2 * r, b - m1 * r, ri - m1 * r, b - m2 * r, ri - e1 * r, b - e2 * r);
    path.cubicTo(ri - c2 * r, b, ri - c1 * r, b, ri - reach * r, b);
    path.lineTo(l + reach * r, b);
    path.cubicTo(l + c1 * r, b, l + c2 * r, b, l + e1 * r, b - e2 * r);
    path.cubicTo(l + m1 * r, b - m2 * r, l + m2 * r, b - m1 * r, l + e2 * r, b - e1 * r);
    path.cubicTo(l, b - c2 * r, l, b - c1 * r, l, b - reach * r);
    path.lineTo(l, t + reach * r);
    path.cubicTo(l, t + c1 * r, l, t + c2 * r, l + e2 * r, t + e1 * r);
    path.cubicTo(l + m2 * r, t + m1 * r, l + m1 * r, t + m2 * r, l + e1 * r, t + e2 * r);
    path.cubicTo(l + c2 * r, t, l + c1 * r, t, l + reach * r, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &rect)
{
    const double r = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath innerBorder(const QRectF &rect, double radius, double width)
{
    const double inset = width / 2;
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset));
}

void strokeInside(QPainter &painter, const QRectF &rect, double radius, double width, const QColor &color)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(innerBorder(rect, radius, width));
    painter.restore();
}

namespace
{

// costs are kibibytes: a window's card shadows are a few hundred each
QCache<QString, QImage> &shadowCache()
{
    static QCache<QString, QImage> cache(4 * 1024);
    return cache;
}

} // namespace

double shadowMargin(const ShadowSpec &shadow)
{
    return std::ceil(3 * shadow.radius / 2);
}

QImage shadowImage(const QSizeF &size, double cornerRadius, const ShadowSpec &shadow, double scale)
{
    QCache<QString, QImage> &cache = shadowCache();
    const QColor color = shadow.effectiveColor();
    const QString key = QStringLiteral("%1x%2 r%3 s%4 %5 @%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(shadow.radius)
                            .arg(color.name(QColor::HexArgb))
                            .arg(scale);
    if (const QImage *found = cache.object(key)) {
        return *found;
    }
    const double sigma = shadow.radius / 2 * scale;
    const int margin = static_cast<int>(shadowMargin(shadow));
    const QSize pixels((QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * scale).toSize());
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius), Qt::black);
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<float> alpha(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[static_cast<std::size_t>(y * w + x)] = static_cast<float>(qAlpha(line[x]));
        }
    }
    if (sigma > 0.5) {
        for (const int width : boxWidths(sigma)) {
            boxPass(alpha, w, h, (width - 1) / 2, true);
            boxPass(alpha, w, h, (width - 1) / 2, false);
        }
    }
    const QRgb base = color.rgba();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = alpha[static_cast<std::size_t>(y * w + x)] / 255.0 * qAlpha(base) / 255.0;
            line[x] =
                qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base), static_cast<int>(std::lround(a * 255))));
        }
    }
    image.setDevicePixelRatio(scale);
    cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

void releaseCachedImages()
{
    shadowCache().clear();
    QPixmapCache::clear();
}

void paintShadow(QPainter &painter, const QRectF &rect, double cornerRadius, const ShadowSpec &shadow)
{
    if (shadow.effectiveColor().alpha() == 0) {
        return;
    }
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double margin = shadowMargin(shadow);
    const QPointF at(rect.left() - margin, rect.top() - margin + shadow.y);
    if (shadow.opacity > 0 && shadow.opacity < 1) {
        // a fading shadow is its full picture drawn fainter: one blur for all of its frames
        ShadowSpec full = shadow;
        full.opacity = 1;
        const QImage image = shadowImage(rect.size(), cornerRadius, full, scale);
        const double opacity = painter.opacity();
        painter.setOpacity(opacity * shadow.opacity);
        painter.drawImage(at, image);
        painter.setOpacity(opacity);
        return;
    }
    painter.drawImage(at, shadowImage(rect.size(), cornerRadius, shadow, scale));
}

void fillAccent(QPainter &painter, const QPainterPath &shape, const Accent &accent, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, accent.gradient(shape.boundingRect(), scheme));
    painter.restore();
}

QStringList
ElidedText::lines(const QString &text, const QFont &font, double width, int maxLines, Qt::TextElideMode mode)
{
    QStringList result;
    if (maxLines <= 0 || width <= 0) {
        return result;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (result.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (result.size() == maxLines - 1) {
            // the last allowed line carries the rest of the text, elided to fit
            const QString rest = text.mid(line.textStart()).simplified();
            result << QFontMetricsF(font).elidedText(rest, mode, width);
            break;
        }
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

double ElidedText::height(const QString &text, const QFont &font, double width, int maxLines)
{
    return static_cast<double>(lines(text, font, width, maxLines).size()) * QFontMetricsF(font).lineSpacing();
}

void ElidedText::paint(QPainter &painter,
    const QRectF &rect,
    const QString &text,
    const QFont &font,
    int maxLines,
    Qt::Alignment alignment,
    Qt::TextElideMode mode)
{
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    double y = rect.top();
    for (const QString &line : lines(text, font, rect.width(), maxLines, mode)) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.lineSpacing()),
            static_cast<int>((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
            line);
        y += metrics.lineSpacing();
    }
    painter.restore();
}

} // namespace gantrix::Look
