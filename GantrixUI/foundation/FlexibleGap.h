// addFlexibleGap: a gap in a row or column that grows with the room and keeps the stack's spacing on both sides.
#pragma once

class QBoxLayout;

namespace gantrix
{

/// Adds to the end of `stack` a gap at least `minimum` long that takes a share `stretch` of the spare room. Unlike
/// Qt's own spacers it counts as a child of the stack, so the stack's spacing stands on both of its sides, as it
/// does beside every other child: the smallest distance between its neighbours is spacing + minimum + spacing.
void addFlexibleGap(QBoxLayout *stack, int minimum, int stretch = 1);

} // namespace gantrix
