// KeyCap: a key's name drawn as a small keyboard key.
#include "GantrixUI/controls/KeyCap.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gantrix
{

namespace
{

// In points: a 20-high key, 5 of text padding on each side, corner radius 5, and a lower edge
// strip inset 3 from each side and 1.5 high.
constexpr double side = 20;
constexpr double padding = 5;
constexpr double radius = 5;
constexpr double edgeInset = 3;
constexpr double edgeHeight = 1.5;

} // namespace

KeyCap::KeyCap(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
    resize(sizeHint());
}

KeyCap::~KeyCap() = default;

void KeyCap::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    // Resized as well as invalidated, so a key outside a layout still fits new text.
    resize(sizeHint());
    update();
}

QFont KeyCap::font()
{
    return FontSpec{11, QFont::DemiBold, true}.font();
}

QSize KeyCap::sizeHint() const
{
    const double width = QFontMetricsF(font()).horizontalAdvance(m_text) + 2 * padding;
    // Example: text 30 wide gives 40, so 40 x 20; text 6 wide gives 16, held at the 20 minimum, so
    // 20 x 20.
    return QSize(static_cast<int>(std::ceil(std::max(side, width))), static_cast<int>(side));
}

void KeyCap::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = ViewEnv::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(Look::continuousRoundedRect(bounds, radius), Surface::subtle().resolve(scheme));
    Look::strokeInside(painter, bounds, radius, 1, Surface::raised().resolve(scheme));
    // The edge strip lies along the bottom and is filled with the raised colour over the subtle
    // face, giving the darker lower edge.
    const QRectF edge(bounds.left() + edgeInset,
        bounds.bottom() - edgeHeight,
        bounds.width() - 2 * edgeInset,
        edgeHeight);
    painter.fillPath(Look::continuousRoundedRect(edge, radius), Surface::raised().resolve(scheme));
    painter.setFont(font());
    painter.setPen(Ink::secondary().resolve(scheme));
    // The text sits inside the padding, centred on one line.
    painter.drawText(bounds.adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace gantrix
