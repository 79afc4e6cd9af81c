// Tests of addFlexibleGap: the stack's spacing stands on both sides of the gap, and the gap grows with the room.
#include "GantrixUI/foundation/FlexibleGap.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QWidget>

#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// A fixed square that takes part in a stack like any child.
QWidget *block(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(20, 20);
    return widget;
}

} // namespace

TEST(FlexibleGap, KeepsTheSpacingOnBothSidesAtItsSmallest)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *name;
        QBoxLayout::Direction direction;
        int spacing;
        int minimum;
        bool leading; // a child before the gap
        int expected; // from the start of the stack (or the child before) to the child after, at the smallest size
    };
    const Case cases[] = {
        {"undo line", QBoxLayout::LeftToRight, 12, 8, true, 32},
        {"settings header", QBoxLayout::LeftToRight, 8, 12, true, 28},
        {"picker header", QBoxLayout::LeftToRight, 8, 8, true, 24},
        {"column", QBoxLayout::TopToBottom, 4, 10, true, 18},
        {"gap first", QBoxLayout::LeftToRight, 12, 8, false, 20},
        {"no minimum", QBoxLayout::LeftToRight, 12, 0, true, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *stack = new QBoxLayout(c.direction, &host);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(c.spacing);
        QWidget *before = c.leading ? block(&host) : nullptr;
        if (before != nullptr) {
            stack->addWidget(before);
        }
        addFlexibleGap(stack, c.minimum);
        QWidget *after = block(&host);
        stack->addWidget(after);
        // laid out at its smallest, then with 50 more along the stack
        stack->setGeometry(QRect(QPoint(), stack->minimumSize()));
        const bool across = c.direction == QBoxLayout::LeftToRight;
        const int start =
            before == nullptr ? 0 : (across ? before->geometry().right() : before->geometry().bottom()) + 1;
        EXPECT_EQ((across ? after->x() : after->y()) - start, c.expected);

        stack->setGeometry(QRect(QPoint(), stack->minimumSize() + QSize(across ? 50 : 0, across ? 0 : 50)));
        EXPECT_EQ((across ? after->x() : after->y()) - start, c.expected + 50);
    }
}
