// The rules tab's small drawn pieces: the line between rows, the decision's branch mark and the list's drop body.
#include "Brantle/settings/RulesTabPieces.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include "Brantle/settings/RuleRow.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace brantle
{

Hairline::Hairline()
{
    setFixedHeight(1);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), gantrix::Surface::hairline().resolve(gantrix::ViewEnv::of(this).colorScheme));
}

BranchMark::BranchMark()
{
    setFixedSize(16, 16);
    gantrix::AccessibleMark::hide(this);
}

void BranchMark::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    QPainter painter(this);
    painter.drawPixmap(0,
        0,
        gantrix::Symbol::pixmap("arrow.triangle.branch",
            16,
            env.accent.ink.resolve(env.colorScheme),
            devicePixelRatioF()));
}

DropBody::DropBody()
{
    setAcceptDrops(true);
}

void DropBody::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(RuleRow::dragType()) && place && place(0)) {
        event->acceptProposedAction();
    }
}

void DropBody::dragMoveEvent(QDragMoveEvent *event)
{
    const auto at = place ? place(event->position().toPoint().y()) : std::nullopt;
    m_line = at ? std::optional<int>(at->second) : std::nullopt;
    update();
    if (at) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void DropBody::dragLeaveEvent(QDragLeaveEvent *)
{
    m_line.reset();
    update();
}

void DropBody::dropEvent(QDropEvent *event)
{
    m_line.reset();
    update();
    bool ok = false;
    const auto from = event->mimeData()->data(RuleRow::dragType()).toULongLong(&ok);
    const auto at = place ? place(event->position().toPoint().y()) : std::nullopt;
    if (ok && at && dropped) {
        event->acceptProposedAction();
        dropped(static_cast<std::size_t>(from), at->first);
    }
}

void DropBody::paintEvent(QPaintEvent *)
{
    if (!m_line) {
        return;
    }
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    QPainter painter(this);
    painter.fillRect(QRect(0, *m_line - 1, width(), 2), env.accent.ink.resolve(env.colorScheme));
}

} // namespace brantle
