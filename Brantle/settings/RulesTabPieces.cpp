// The rules tab's small drawn pieces: the line between rows and the decision's branch mark.
#include "Brantle/settings/RulesTabPieces.h"

#include <QPainter>

#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace brantle
{

Hairline::Hairline()
{
    setFixedHeight(1);
    // a line for the eye between rows: a screen reader's review would stop at it as an empty element
    gantrix::AccessibleMark::hide(this);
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

} // namespace brantle
