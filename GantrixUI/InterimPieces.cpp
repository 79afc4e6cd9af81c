#include "GantrixUI/InterimPieces.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/InkLabel.h"
#include "GantrixUI/Look.h"
#include "GantrixUI/Symbol.h"
#include "GantrixUI/ViewEnv.h"

namespace gantrix::interim
{

namespace
{
QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}
} // namespace

PillButton::PillButton(const QString &title, bool prominent, bool large, QWidget *parent)
    : QAbstractButton(parent)
    , m_prominent(prominent)
    , m_large(large)
{
    setText(title);
    setAccessibleName(title);
    setFont(m_large ? Font::system13Semibold() : Font::system12Medium());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PillButton::setChevron(bool chevron)
{
    m_chevron = chevron;
    updateGeometry();
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double padX = m_large ? 20 : 14;
    const double padY = m_large ? 9 : 6;
    const double chevron = m_chevron ? 4 + 11 : 0;
    return QSizeF(std::ceil(metrics.horizontalAdvance(text()) + chevron) + 2 * padX,
        std::ceil(metrics.height()) + 2 * padY)
        .toSize();
}

void PillButton::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.85 : 1) : 0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Look::capsule(box);
    QColor ink = Ink::primary().resolve(env.colorScheme);
    if (m_prominent) {
        Look::fillAccent(painter, shape, env.accent, env.colorScheme);
        ink = Ink::onAccent().resolve(env.colorScheme);
    } else {
        painter.fillPath(shape, Surface::raised().resolve(env.colorScheme));
        painter.strokePath(shape, QPen(Surface::cardStroke().resolve(env.colorScheme), 1));
    }
    if (hasFocus()) {
        painter.strokePath(Look::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)),
            QPen(env.accent.top.resolve(env.colorScheme), 2));
    }
    painter.setPen(ink);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const double chevron = m_chevron ? 4 + 11 : 0;
    const double textWidth = metrics.horizontalAdvance(text());
    const double left = (width() - textWidth - chevron) / 2;
    painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_chevron) {
        Symbol::paint(painter, QRectF(left + textWidth + 4, (height() - 11) / 2.0, 11, 11), "chevron.right", ink);
    }
}

TickBox::TickBox(const QString &label, TickState state, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
{
    setAccessibleName(label);
    setAccessibleDescription(qs(Copy::Ticks::state(state)));
    setFixedSize(17, 17);
    setFocusPolicy(Qt::StrongFocus);
}

void TickBox::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 17, 17);
    const QPainterPath shape = Look::continuousRoundedRect(box, 5);
    if (m_state == TickState::off) {
        painter.fillPath(shape, Surface::subtle().resolve(env.colorScheme));
        QColor border = Ink::tertiary().resolve(env.colorScheme);
        if (!isEnabled()) {
            border = Ink::primary().resolve(env.colorScheme);
            border.setAlphaF(0.75F);
        }
        Look::strokeInside(painter, box, 5, 1.25, border);
        return;
    }
    painter.setOpacity(isEnabled() ? 1 : 0.5);
    Look::fillAccent(painter, shape, env.accent, env.colorScheme);
    const QColor ink = Ink::onAccent().resolve(env.colorScheme);
    if (m_state == TickState::mixed) {
        painter.fillPath(Look::capsule(QRectF(4.5, 7.5, 8, 2)), ink);
    } else {
        Symbol::paint(painter, QRectF(3.5, 3.5, 10, 10), "checkmark", ink);
    }
}

RollingNumber::RollingNumber(double value, QString text, QFont font, DynamicColor ink, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_ink(ink)
{
    setAccessibleName(m_text);
}

void RollingNumber::setInk(DynamicColor ink)
{
    m_ink = ink;
    update();
}

void RollingNumber::set(double value, QString text)
{
    m_value = value;
    m_text = std::move(text);
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSize RollingNumber::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSizeF(std::ceil(metrics.horizontalAdvance(m_text)) + 1, std::ceil(metrics.height())).toSize();
}

void RollingNumber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_ink.resolve(ViewEnv::of(this).colorScheme));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

CheckDraw::CheckDraw(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void CheckDraw::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(QRectF(rect()));
    Look::fillAccent(painter, disc, env.accent, env.colorScheme);
    const double s = width();
    QPainterPath check;
    check.moveTo(s * 0.28, s * 0.52);
    check.lineTo(s * 0.44, s * 0.67);
    check.lineTo(s * 0.73, s * 0.36);
    painter.strokePath(check,
        QPen(Ink::onAccent().resolve(env.colorScheme), s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

PulseDot::PulseDot(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void PulseDot::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(env.accent.top.resolve(env.colorScheme));
    painter.drawEllipse(QRectF(rect()));
}

namespace
{
/// The bar of a busy line: the fraction filled, or dashes when unknown.
class BusyTrack final : public QWidget
{
public:
    explicit BusyTrack(std::optional<double> value)
        : m_value(value)
    {
        setFixedHeight(6);
        setMinimumWidth(60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        painter.fillPath(Look::capsule(track), Surface::raised().resolve(env.colorScheme));
        if (m_value) {
            const double f = std::isfinite(*m_value) ? std::clamp(*m_value, 0.0, 1.0) : 0;
            const QRectF fill(0, 0, std::max(track.height(), f * track.width()), track.height());
            Look::fillAccent(painter, Look::capsule(fill), env.accent, env.colorScheme);
            return;
        }
        painter.setClipPath(Look::capsule(track));
        painter.setPen(QPen(env.accent.ink.resolve(env.colorScheme), 3, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QPointF(0, track.center().y()), QPointF(track.width(), track.center().y()));
    }

private:
    std::optional<double> m_value;
};
} // namespace

BusyBar::BusyBar(const QString &sentence, std::optional<double> value, std::function<void()> stop, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *label = new InkLabel(sentence, Font::plain13(), Ink::primary());
    column->addWidget(label);
    column->addWidget(new BusyTrack(value));
    row->addLayout(column, 1);
    if (stop) {
        auto *button = new PillButton(qs(Copy::Doing::stop()), false, false);
        connect(button, &QAbstractButton::clicked, this, [stop = std::move(stop)] {
            stop();
        });
        row->addWidget(button);
    }
    setMinimumHeight(36);
    setAccessibleName(sentence);
}

} // namespace gantrix::interim
