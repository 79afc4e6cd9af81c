// WidgetFace: what the widget draws for one state, its title, detail, status dot and pause link.
#include "BrantleWidget/WidgetFace.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "BrantleWidget/BrantleWidget.h"
#include "BrantleWidget/WidgetAccess.h"
#include "GantrixKit/Localizer.h"
#include "GantrixKit/Url.h"
#include "Platform/DesktopLook.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

constexpr int spacing = 8;
constexpr int headerSpacing = 6;
constexpr qreal headerSize = 13;
constexpr qreal titleSize = 22;
constexpr qreal smallestTitleScale = 0.6;
constexpr qreal detailSize = 11.5;
constexpr qreal linkSize = 12;
constexpr int dotSize = 8;
constexpr int linkInsetX = 12;
constexpr int linkInsetY = 5;
constexpr int detailLines = 2;

using platform::qs;

} // namespace

WidgetFace::WidgetFace(QWidget *parent)
    : QWidget(parent)
{
    // the desktop switching between light and dark redraws the face and the window around it
    connect(&platform::DesktopAppearance::shared(), &platform::DesktopAppearance::changed, this, [this] {
        update();
        if (parentWidget() != nullptr) {
            parentWidget()->update();
        }
    });
}

// The three texts come only from the state, so setState can take the old texts before it swaps
// m_state.
WidgetFace::Texts WidgetFace::texts(const WidgetState &state)
{
    Texts t;
    t.title = BrantleWidget::localized(state.paused ? "Paused" : "On");
    if (state.paused) {
        // The %@ placeholder takes the fallback. In the branch below, %lld takes rules and %@ the
        // fallback, in that order: rules 4 with fallback Safari reads "4 rules, then Safari.".
        t.detail =
            gantrix::Localizer::fill(BrantleWidget::localized("Every link goes straight to %@."), {state.fallback});
    } else if (state.isDefault) {
        t.detail =
            gantrix::Localizer::fill(BrantleWidget::localized("%lld rules, then %@."), {state.rules, state.fallback});
    } else {
        t.detail = BrantleWidget::localized("Not the default browser.");
    }
    t.linkLabel = BrantleWidget::localized(state.paused ? "Resume" : "Pause");
    return t;
}

std::optional<std::string> WidgetFace::actionURL(std::string_view scheme, const WidgetState &state)
{
    std::string text = std::string(scheme) + "://" + (state.paused ? "resume" : "pause") + "?key=" + state.key;
    return gantrix::Url::parse(text) ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

QColor WidgetFace::tint(bool dark)
{
    return dark ? QColor::fromRgbF(1.0F, 0.85F, 0.4F) : QColor::fromRgbF(0.46F, 0.33F, 0.0F);
}

void WidgetFace::setState(const WidgetState &state)
{
    // The old texts are taken before m_state is replaced, so WidgetAccess::changed gets them
    // alongside the face, which by then holds the new state.
    const Texts before = texts(m_state);
    m_state = state;
    update();
    WidgetAccess::changed(this, before);
}

void WidgetFace::setScheme(const std::string &scheme)
{
    m_scheme = scheme;
    update();
}

void WidgetFace::setShowsButtons(bool shows)
{
    m_showsButtons = shows;
    update();
}

void WidgetFace::setDark(std::optional<bool> dark)
{
    m_dark = dark;
    update();
}

bool WidgetFace::isDark() const
{
    // An explicit setDark wins. Next comes the portal's scheme when it states one. Only when it
    // states none does the palette decide.
    if (m_dark) {
        return *m_dark;
    }
    if (const auto portal = platform::DesktopAppearance::shared().portalScheme()) {
        return *portal == platform::ColorScheme::dark;
    }
    return paletteIsDark();
}

bool WidgetFace::paletteIsDark() const
{
    // The palette's window lightness goes through the same rule the desktop look applies to
    // windows.
    return platform::DesktopLook::schemeFromWindowLightness(palette().color(QPalette::Window).lightness())
        == platform::ColorScheme::dark;
}

QColor WidgetFace::windowColor() const
{
    // a palette that does not follow the desktop's scheme (a light Qt style under a dark desktop) is not used
    if (paletteIsDark() == isDark()) {
        return palette().color(QPalette::Window);
    }
    // The palette and the appearance disagree here. A light palette under a dark portal gives
    // paletteIsDark false and isDark true, so the background is 0x242424.
    return isDark() ? QColor(0x24, 0x24, 0x24) : QColor(0xfa, 0xfa, 0xfa);
}

QColor WidgetFace::textColor() const
{
    // This is the same test as windowColor, so background and text always come from the same
    // source. For example, under a dark portal with a light palette the text is white.
    if (paletteIsDark() == isDark()) {
        return palette().color(QPalette::WindowText);
    }
    return isDark() ? QColor(0xff, 0xff, 0xff) : QColor(0x1e, 0x1e, 0x1e);
}

QFont WidgetFace::font(qreal pixels, QFont::Weight weight) const
{
    // It starts from the widget's own font, so the family follows the UI font. At a logical DPI of
    // 96, a 13-pixel header becomes 13 × 72 / 96 = 9.75 points.
    QFont f = QWidget::font();
    // one point of the design is one logical pixel
    f.setPointSizeF(pixels * 72.0 / logicalDpiY());
    f.setWeight(weight);
    return f;
}

QFont WidgetFace::titleFont(qreal pixels) const
{
    QFont f = font(pixels, QFont::Bold);
    // The rounded family replaces the UI family only when the desktop look names one; an empty
    // name keeps the widget's family.
    if (const QString &rounded = platform::DesktopLook::roundedFamily(); !rounded.isEmpty()) {
        f.setFamily(rounded);
    }
    return f;
}

QRect WidgetFace::linkRect() const
{
    // There is no link without buttons or when the action URL does not parse. paintEvent then
    // skips the pill, because it draws only a non-empty rect.
    if (!m_showsButtons || !actionURL(m_scheme, m_state)) {
        return {};
    }
    const QFontMetrics metrics(font(linkSize, QFont::DemiBold));
    const QString label = qs(texts(m_state).linkLabel);
    // The pill is the label's width plus 12 on each side, and the font height plus 5 above and
    // below. It is anchored at the face's bottom-left corner, whatever the detail above took.
    const int w = metrics.horizontalAdvance(label) + 2 * linkInsetX;
    const int h = metrics.height() + 2 * linkInsetY;
    return QRect(0, height() - h, w, h);
}

QSize WidgetFace::sizeHint() const
{
    return {140, 140};
}

void WidgetFace::drawSymbol(QPainter &painter, const QRectF &box, const QColor &color) const
{
    // a trunk going up with a branch turning right, each ending in an arrow head
    const qreal s = box.width();
    // Every point is a fraction of the box's width, so the symbol scales with it. Only the width
    // is read, so the box is taken to be square.
    const QPointF o = box.topLeft();
    // The stroke is 14% of the size: in the 13-pixel header box that is about 1.8 pixels.
    QPen pen(color, s * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(o + QPointF(s * 0.32, s * 0.95));
    path.lineTo(o + QPointF(s * 0.32, s * 0.1));
    // The branch leaves the trunk at 62% of the height and curves out to the right-pointing head.
    path.moveTo(o + QPointF(s * 0.32, s * 0.62));
    path.cubicTo(o + QPointF(s * 0.32, s * 0.4), o + QPointF(s * 0.55, s * 0.3), o + QPointF(s * 0.85, s * 0.3));
    // Two open chevrons form the heads: one over the trunk's top at (0.32, 0.1) and one pointing
    // right at the branch's end.
    path.moveTo(o + QPointF(s * 0.12, s * 0.3));
    path.lineTo(o + QPointF(s * 0.32, s * 0.1));
    path.lineTo(o + QPointF(s * 0.52, s * 0.3));
    path.moveTo(o + QPointF(s * 0.68, s * 0.12));
    path.lineTo(o + QPointF(s * 0.86, s * 0.3));
    path.lineTo(o + QPointF(s * 0.68, s * 0.48));
    painter.drawPath(path);
}

void WidgetFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark();
    const QColor accent = tint(dark);
    const QColor text = textColor();
    QColor secondary = text;
    // Secondary is the text colour at 60% opacity; it is used for the detail and for the dot while
    // paused.
    secondary.setAlphaF(0.6F);
    const Texts t = texts(m_state);
    const int w = width();

    // header: symbol, name, flexible space, dot
    const QFont nameFont = font(headerSize, QFont::DemiBold);
    const QFontMetrics nameMetrics(nameFont);
    // The header is as tall as the name's font or the dot, whichever is larger, and the symbol and
    // the dot are centred vertically in it.
    const int headerHeight = std::max(nameMetrics.height(), dotSize);
    const qreal symbolSize = headerSize;
    drawSymbol(painter, QRectF(0, (headerHeight - symbolSize) / 2, symbolSize, symbolSize), accent);
    painter.setFont(nameFont);
    painter.setPen(text);
    // The name starts past the symbol, rounded up to whole pixels, and its box stops short of the
    // dot and its spacing.
    const int nameX = static_cast<int>(std::ceil(symbolSize)) + headerSpacing;
    painter.drawText(QRect(nameX, 0, w - nameX - dotSize - headerSpacing, headerHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Brantle"));
    QColor dot = m_state.paused ? secondary : accent;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(w - dotSize, (headerHeight - dotSize) / 2.0, dotSize, dotSize));
    int y = headerHeight + spacing;

    // title
    // a long browser name ("Chromium Web Browser") shrinks to fit before it is cut
    const QString title = qs(t.title);
    QFont shownTitle = titleFont(titleSize);
    const qreal natural = QFontMetricsF(shownTitle).horizontalAdvance(title);
    // A title wider than the face shrinks by w−1 over its natural width, but not below 0.6. For w
    // 140 and natural 200 the scale is 139 / 200 = 0.695, about 15.3 pixels. At natural 300 the
    // scale would be 0.463, so it is held at 0.6 and the rest is elided.
    if (natural > w) {
        shownTitle = titleFont(titleSize * std::max(smallestTitleScale, (w - 1) / natural));
    }
    // The row height comes from the full-size title, so the detail below keeps its place when the
    // title shrinks.
    const QFontMetrics titleMetrics(titleFont(titleSize));
    painter.setFont(shownTitle);
    painter.setPen(text);
    painter.drawText(QRect(0, y, w, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(shownTitle).elidedText(title, Qt::ElideRight, w));
    y += titleMetrics.height() + spacing;

    // detail: wrapped, at most two lines, the last one cut with an ellipsis
    const QFont detailFont = font(detailSize, QFont::Normal);
    const QFontMetricsF detailMetrics(detailFont);
    const QString detail = qs(t.detail);
    QTextLayout layout(detail, detailFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // Each line is laid out at the full width. The loop stops early when the text runs out, so a
    // short detail takes one line.
    for (int i = 0; i < detailLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(w);
        const QString rest = detail.mid(line.textStart());
        // The last allowed line takes all the remaining text, collapsed to single spaces and
        // elided to the width. Earlier lines show only what the layout placed in them, trimmed.
        lines << (i == detailLines - 1 ? detailMetrics.elidedText(rest.simplified(), Qt::ElideRight, w)
                                       : detail.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    painter.setFont(detailFont);
    painter.setPen(secondary);
    for (const QString &line : lines) {
        painter.drawText(QRectF(0, y, w, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        // y advances by the line spacing rounded up to whole pixels.
        y += static_cast<int>(std::ceil(detailMetrics.lineSpacing()));
    }

    // the link sits at the bottom
    const QRect link = linkRect();
    if (!link.isEmpty()) {
        QColor capsule = accent;
        capsule.setAlphaF(0.2F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(capsule);
        // A radius of half the height gives the pill fully round ends.
        painter.drawRoundedRect(QRectF(link), link.height() / 2.0, link.height() / 2.0);
        painter.setFont(font(linkSize, QFont::DemiBold));
        painter.setPen(accent);
        painter.drawText(link, Qt::AlignCenter, qs(t.linkLabel));
        // the keys press the button: it shows that it holds them
        if (window()->hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(accent, 1.5));
            // The ring is inset by half the 1.5-pixel pen, so the stroke stays inside the pill.
            const QRectF ring = QRectF(link).adjusted(0.75, 0.75, -0.75, -0.75);
            painter.drawRoundedRect(ring, ring.height() / 2.0, ring.height() / 2.0);
        }
    }
}

} // namespace brantle
