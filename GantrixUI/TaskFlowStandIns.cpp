#include "GantrixUI/TaskFlowStandIns.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "GantrixUI/Look.h"
#include "GantrixUI/Symbol.h"
#include "GantrixUI/ViewEnv.h"

namespace gantrix::StandIn
{

PillButton::PillButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setFont(Font::system12Medium());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAutoDefault(false);
}

QSize PillButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 28, metrics.height() + 12};
}

void PillButton::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.85 : 1.0) : 0.4);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Look::capsule(bounds), Surface::raised().resolve(env.colorScheme));
    painter.setPen(QPen(Surface::cardStroke().resolve(env.colorScheme), 1));
    painter.drawPath(Look::capsule(bounds));
    if (hasFocus()) {
        painter.setPen(QPen(env.accent.top.resolve(env.colorScheme), 2));
        painter.drawPath(Look::capsule(bounds.adjusted(1, 1, -1, -1)));
    }
    painter.setPen(Ink::primary().resolve(env.colorScheme));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

EmptyState::EmptyState(std::string symbol,
    const std::string &title,
    const std::string &line,
    Action action,
    QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
{
    auto *const column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    column->addSpacing(52);
    m_title = new QLabel(QString::fromStdString(title), this);
    m_title->setFont(Font::system15Semibold());
    m_title->setAlignment(Qt::AlignCenter);
    m_line = new QLabel(QString::fromStdString(line), this);
    m_line->setFont(Font::plain13());
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_line);
    if (action) {
        m_button = new PillButton(QString::fromStdString(action->first), this);
        connect(m_button, &QPushButton::clicked, this, [run = action->second] {
            if (run) {
                run();
            }
        });
        column->addSpacing(4);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

void EmptyState::setLine(const std::string &line)
{
    m_line->setText(QString::fromStdString(line));
}

QString EmptyState::line() const
{
    return m_line->text();
}

QString EmptyState::title() const
{
    return m_title->text();
}

bool EmptyState::event(QEvent *event)
{
    if (event->type() == QEvent::Polish || event->type() == ViewEnv::changeType()) {
        const ViewEnv env = ViewEnv::of(this);
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, Ink::primary().resolve(env.colorScheme));
        m_title->setPalette(palette);
        palette.setColor(QPalette::WindowText, Ink::secondary().resolve(env.colorScheme));
        m_line->setPalette(palette);
    }
    return QWidget::event(event);
}

void EmptyState::paintEvent(QPaintEvent *)
{
    const ViewEnv env = ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF symbol(width() / 2.0 - 22, m_title->geometry().top() - 8 - 44, 44, 44);
    Symbol::paint(painter, symbol, m_symbol, env.accent.ink.resolve(env.colorScheme));
}

} // namespace gantrix::StandIn
