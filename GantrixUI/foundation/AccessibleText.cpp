// The read-only text interface of a control's value.
#include "GantrixUI/foundation/AccessibleText.h"

namespace gantrix
{

void ValueTextInterface::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString ValueTextInterface::text(int startOffset, int endOffset) const
{
    const QString whole = valueText();
    // -1 asks for the text to its end
    if (endOffset < 0 || endOffset > whole.size()) {
        endOffset = static_cast<int>(whole.size());
    }
    startOffset = qBound(0, startOffset, endOffset);
    return whole.mid(startOffset, endOffset - startOffset);
}

QString ValueTextInterface::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace gantrix
