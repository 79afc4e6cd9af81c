// The rule editor's drawn piece (the button bar) and its keyboard order helpers.
#include "Brantle/settings/RuleEditorPieces.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>

#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace brantle::RuleEditorPieces
{

// Paints only a one-pixel line along the top edge, the full width of the widget, in the hairline
// color resolved for the color scheme the widget's environment reports at paint time.
void SheetBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1),
        gantrix::Surface::hairline().resolve(gantrix::ViewEnv::of(this).colorScheme));
}

// Searches each part's descendants, not the part itself, and keeps those whose focus policy
// includes Tab. Visibility and enabled state are not checked. Parts are walked in the order given,
// so a control under two listed parts appears twice.
std::vector<QWidget *> tabStops(std::initializer_list<QWidget *> parts)
{
    std::vector<QWidget *> stops;
    for (QWidget *part : parts) {
        for (QWidget *child : part->findChildren<QWidget *>()) {
            if ((child->focusPolicy() & Qt::TabFocus) != 0) {
                stops.push_back(child);
            }
        }
    }
    return stops;
}

std::optional<std::size_t> focusedStop(QWidget *part)
{
    const std::vector<QWidget *> stops = tabStops({part});
    // Controls are never null, so when nothing has focus, or the focus is outside the part, the
    // search misses and the result is empty.
    const auto found = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    return found == stops.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - stops.begin()));
}

void refocus(QWidget *rebuilt, std::optional<std::size_t> focused)
{
    const std::vector<QWidget *> stops = tabStops({rebuilt});
    // The old index is clamped to the rebuilt list. For example, focus on stop 4 and a rebuilt
    // part with 3 stops puts the focus on stop 2. Nothing happens when there was no focus or
    // nothing can take Tab.
    if (focused && !stops.empty()) {
        stops[std::min(*focused, stops.size() - 1)]->setFocus(Qt::TabFocusReason);
    }
}

} // namespace brantle::RuleEditorPieces
