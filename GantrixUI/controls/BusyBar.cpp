// BusyBar: a progress row with its sentence, a filled or moving bar and an optional Stop button.
#include "GantrixUI/controls/BusyBar.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassProgress.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionPieces.h"

namespace gantrix
{

namespace
{

constexpr int barHeight = 6;

/// The indeterminate bar: the kit's flowing dashes marching over the track from the leading to the trailing edge
/// at 0.8 cycles a second, clipped to it; still when drawn offscreen or with reduced motion. Hidden from assistive
/// technology.
class DashBar final : public QWidget
{
public:
    explicit DashBar(QWidget *parent)
        : QWidget(parent)
        , m_dashes(new FlowDashes({0, 0.5}, {1, 0.5}, QColor(), 0.8, 3, this))
    {
        AccessibleMark::hide(this);
        setFixedHeight(barHeight);
        m_dashes->setClipsToCapsule(true);
        recolor();
    }

    FlowDashes *dashes() const { return m_dashes; }

protected:
    bool event(QEvent *event) override
    {
        // the dashes take the accent of wherever the bar comes to sit
        if (event->type() == ViewEnv::changeType() || event->type() == QEvent::Polish
            || event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
            recolor();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { m_dashes->setGeometry(rect()); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Look::capsule(rect()), Surface::subtle().resolve(ViewEnv::of(this).colorScheme));
    }

private:
    void recolor()
    {
        const ViewEnv env = ViewEnv::of(this);
        m_dashes->setColor(env.accent.top.resolve(env.colorScheme));
    }

    FlowDashes *m_dashes;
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
    // the sentence and the bar keep 4 apart as one block, centred in the row however high it is
    auto *const column = new QVBoxLayout;
    column->setSpacing(4);
    column->addStretch(1);
    // one line, cut at its end with an ellipsis where it does not fit
    auto *const label = new InkLabel(QString::fromStdString(sentence), Font::plain13(), Ink::primary(), this);
    label->setTextFormat(Qt::PlainText);
    label->setElided(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(label);
    if (value) {
        m_bar = new GlassProgress(*value, QString::fromStdString(sentence), barHeight, this);
    } else {
        m_bar = new DashBar(this);
    }
    m_bar->setSizePolicy(m_bar->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    column->addWidget(m_bar);
    column->addStretch(1);
    row->addLayout(column, 1);
    if (stop) {
        m_stop = new PillButton(QString::fromStdString(Copy::Doing::stop()), false, false, this);
        connect(m_stop, &QAbstractButton::clicked, this, [stop = std::move(stop)] {
            stop();
        });
        row->addWidget(m_stop, 0, Qt::AlignVCenter);
    }
}

} // namespace gantrix
