// BusyBar: a progress row with its sentence, a filled or moving bar and an optional Stop button.
#include "GantrixUI/controls/BusyBar.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassProgress.h"
#include "GantrixUI/motion/Motion.h"

namespace gantrix
{

namespace
{

constexpr int barHeight = 6;

/// The indeterminate bar: dashes marching from the leading to the trailing edge at 0.8 cycles a second; still
/// when drawn offscreen or with reduced motion. Hidden from assistive technology.
class DashBar final : public QWidget
{
public:
    explicit DashBar(QWidget *parent)
        : QWidget(parent)
    {
        AccessibleMark::hide(this);
        setFixedHeight(barHeight);
        m_loop.setStartValue(0.0);
        m_loop.setEndValue(1.0);
        m_loop.setDuration(1250); // 0.8 cycles per second
        m_loop.setLoopCount(-1);
        connect(&m_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant &phase) {
            m_phase = phase.toDouble();
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        if (!Motion::drawsStill() && !env.offscreen && !env.reduceMotion()) {
            m_loop.start();
        }
    }
    void hideEvent(QHideEvent *) override { m_loop.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath capsule = Look::capsule(rect());
        painter.fillPath(capsule, Surface::subtle().resolve(env.colorScheme));
        painter.setClipPath(capsule);
        QPen pen(env.accent.top.resolve(env.colorScheme), 3);
        pen.setCapStyle(Qt::RoundCap);
        pen.setDashPattern({2, 2});
        pen.setDashOffset(-m_phase * 4); // one dash and gap a cycle, in pen widths
        painter.setPen(pen);
        const double y = height() / 2.0;
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }

private:
    QVariantAnimation m_loop;
    double m_phase = 0;
};

} // namespace

BusyBar::BusyBar(const std::string &sentence, std::optional<double> value, std::function<void()> stop, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
{
    setMinimumHeight(36);
    auto *const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *const column = new QVBoxLayout;
    column->setSpacing(4);
    auto *const label = new QLabel(QString::fromStdString(sentence), this);
    label->setFont(Font::plain13());
    label->setTextFormat(Qt::PlainText);
    m_label = label;
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(label);
    if (value) {
        m_bar = new GlassProgress(*value, QString::fromStdString(sentence), barHeight, this);
    } else {
        m_bar = new DashBar(this);
    }
    column->addWidget(m_bar);
    row->addLayout(column, 1);
    if (stop) {
        m_stop = new PillButton(QString::fromStdString(Copy::Doing::stop()), false, false, this);
        connect(m_stop, &QAbstractButton::clicked, this, [stop = std::move(stop)] {
            stop();
        });
        row->addWidget(m_stop, 0, Qt::AlignVCenter);
    }
}

bool BusyBar::event(QEvent *event)
{
    if (event->type() == QEvent::Polish || event->type() == ViewEnv::changeType()) {
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, Ink::primary().resolve(ViewEnv::of(this).colorScheme));
        m_label->setPalette(palette);
    }
    return QWidget::event(event);
}

} // namespace gantrix
