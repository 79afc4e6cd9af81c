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

namespace
{

// How far the three box passes of a blur of `sigma` reach on each side, in pixels.
int blurReach(double sigma)
{
    if (sigma <= 0.5) {
        return 0;
    }
    int reach = 0;
    for (const int width : boxWidths(sigma)) {
        reach += (width - 1) / 2;
    }
    return reach;
}

// The blurred picture of the rounded rectangle `shape` (in pixels) in `color` on a transparent image of `pixels`.
QImage blurred(QSize pixels, const QRectF &shape, double cornerPixels, double sigma, const QColor &color)
{
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(shape, cornerPixels), Qt::black);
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
    return image;
}

// How many pixel lines across a side of `sidePixels` can be left out of the blur: along a straight stretch of the
// side, further than the blur reaches from either corner, every line of the blurred picture is the same.
int straightLines(double sidePixels, double cornerPixels, int reach)
{
    const double kept = 2 * (cornerPixels + reach + 4);
    return std::max(0, static_cast<int>(std::floor(sidePixels - kept)));
}

// Where line `at` of the whole picture is in `core`, which lacks `cut` lines from line `split` on: those are all
// the same as line `split`.
int coreLine(int at, int split, int cut)
{
    if (at <= split) {
        return at;
    }
    return at <= split + cut ? split : at - cut;
}

// The whole picture from `core`, its straight middle lines (`split`) repeated `cutX` and `cutY` times.
QImage stretched(const QImage &core, int splitX, int cutX, int splitY, int cutY)
{
    QImage image(core.width() + cutX, core.height() + cutY, core.format());
    for (int y = 0; y < image.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(core.constScanLine(coreLine(y, splitY, cutY)));
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::copy(from, from + splitX + 1, to);
        std::fill(to + splitX + 1, to + splitX + 1 + cutX, from[splitX]);
        std::copy(from + splitX + 1, from + core.width(), to + splitX + 1 + cutX);
    }
    return image;
}

QString shadowKey(const char *kind, QSizeF size, double cornerRadius, double radius, const QColor &color, double scale)
{
    return QStringLiteral("%1 %2x%3 r%4 s%5 %6 @%7")
        .arg(QLatin1String(kind))
        .arg(size.width())
        .arg(size.height())
        .arg(cornerRadius)
        .arg(radius)
        .arg(color.name(QColor::HexArgb))
        .arg(scale);
}

} // namespace

QImage shadowImage(const QSizeF &size, double cornerRadius, const ShadowSpec &shadow, double scale)
{
    QCache<QString, QImage> &cache = shadowCache();
    const QColor color = shadow.effectiveColor();
    const QString key = shadowKey("whole", size, cornerRadius, shadow.radius, color, scale);
    if (const QImage *found = cache.object(key)) {
        return *found;
    }
    const double sigma = shadow.radius / 2 * scale;
    const int margin = static_cast<int>(shadowMargin(shadow));
    const QSize pixels((QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * scale).toSize());
    const QRectF shape(QPointF(margin, margin) * scale, size * scale);
    // Only the corners and a line of each straight side are blurred; the lines between are that line again. A
    // window's cards and a resizing window then cost one small blur per corner radius, not one per size.
    const double cornerReach = reach * cornerRadius * scale;
    const int cutX = std::min(straightLines(shape.width(), cornerReach, blurReach(sigma)), pixels.width() - 1);
    const int cutY = std::min(straightLines(shape.height(), cornerReach, blurReach(sigma)), pixels.height() - 1);
    QImage image;
    if (cutX == 0 && cutY == 0) {
        image = blurred(pixels, shape, cornerRadius * scale, sigma, color);
    } else {
        const QRectF coreShape = shape.adjusted(0, 0, -cutX, -cutY);
        const QString coreKey = shadowKey("core", coreShape.size(), cornerRadius, shadow.radius, color, scale);
        QImage core;
        if (const QImage *found = cache.object(coreKey)) {
            core = *found;
        } else {
            core = blurred(pixels - QSize(cutX, cutY), coreShape, cornerRadius * scale, sigma, color);
            cache.insert(coreKey, new QImage(core), std::max<qsizetype>(1, core.sizeInBytes() / 1024));
        }
        image = stretched(core,
            static_cast<int>(coreShape.center().x()),
            cutX,
            static_cast<int>(coreShape.center().y()),
            cutY);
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
