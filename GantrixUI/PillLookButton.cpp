#include "GantrixUI/PillLookButton.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "GantrixUI/ControlPaint.h"
#include "GantrixUI/Look.h"
#include "GantrixUI/ViewEnv.h"

namespace gantrix
{

namespace
{

constexpr double paddingX = 14;
constexpr double paddingY = 6;

QFont pillFont()
{
    QFont font = Font::system12Medium();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

PillLookButton::PillLookButton(const QString &title, bool prominent, QWidget *parent)
    : QAbstractButton(parent)
    , m_prominent(prominent)
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PillLookButton::~PillLookButton() = default;

QSize PillLookButton::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * paddingX + 6)),
        static_cast<int>(std::ceil(metrics.height() + 2 * paddingY + 6)));
}

void PillLookButton::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    const ColorScheme scheme = env.colorScheme;
    const bool pressed = isDown();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(!isEnabled() ? 0.4 : pressed ? 0.85 : 1.0);
    // room for the focus ring
    QRectF shape = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (pressed && !env.reduceMotion()) {
        const QPointF centre = shape.center();
        shape = QRectF(0, 0, shape.width() * 0.97, shape.height() * 0.97);
        shape.moveCenter(centre);
    }
    const QPainterPath capsule = Look::capsule(shape);
    QColor label;
    if (m_prominent) {
        if (isEnabled()) {
            Look::paintShadow(painter,
                shape,
                shape.height() / 2,
                colorShadow(env.accent.top.resolve(scheme), 0.35, 8, 2));
        }
        Look::fillAccent(painter, capsule, env.accent, scheme);
        Look::strokeInside(painter, shape, shape.height() / 2, 1, QColor::fromRgbF(1, 1, 1, 0.28F));
        label = Ink::onAccent().resolve(scheme);
    } else {
        painter.fillPath(capsule, (pressed ? Surface::strong() : Surface::subtle()).resolve(scheme));
        Look::strokeInside(painter, shape, shape.height() / 2, 1, Surface::raised().resolve(scheme));
        label = Ink::primary().resolve(scheme);
    }
    painter.setPen(label);
    painter.setFont(pillFont());
    painter.drawText(shape, Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setOpacity(1);
        ControlPaint::focusRing(painter, shape, shape.height() / 2, env.accent.top.resolve(scheme));
    }
}

void PillLookButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace gantrix
