// A spacer that the box layouts space like any other child.
#include "GantrixUI/foundation/FlexibleGap.h"

#include <QBoxLayout>
#include <QSpacerItem>

namespace gantrix
{

namespace
{

/// Qt's layouts put no spacing beside an empty item, and every spacer is empty; this one is not.
class FlexibleGapItem final : public QSpacerItem
{
public:
    using QSpacerItem::QSpacerItem;
    bool isEmpty() const override { return false; }
};

} // namespace

void addFlexibleGap(QBoxLayout *stack, int minimum, int stretch)
{
    const bool across = stack->direction() == QBoxLayout::LeftToRight || stack->direction() == QBoxLayout::RightToLeft;
    // grows without shrinking below its minimum; the other direction takes no room
    const QSizePolicy::Policy along = QSizePolicy::MinimumExpanding;
    auto *const gap = across ? new FlexibleGapItem(minimum, 0, along, QSizePolicy::Minimum)
                             : new FlexibleGapItem(0, minimum, QSizePolicy::Minimum, along);
    stack->addSpacerItem(gap);
    stack->setStretch(stack->count() - 1, stretch);
}

} // namespace gantrix
