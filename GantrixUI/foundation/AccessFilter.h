// The filter between Qt's accessibility events and the bridge that carries them to the bus: what a screen reader can
// meet goes out, once, in the bus's own form.
#pragma once

class QAccessibleEvent;
class QAccessibleInterface;
class QObject;
class QWidget;

namespace gantrix::access
{

/// Puts the filter before the bridge (once per process).
void installFilter();
/// Hands `event` to the bridge, past every check of the filter.
void deliver(QAccessibleEvent *event);
/// How many focus events went to the bridge so far, and the object of the last one.
struct FocusesTold {
    unsigned long long count = 0;
    const QObject *last = nullptr;
};
FocusesTold focusesTold();
/// Sends the change of the value of `element` in the form the bus carries: a value event for a number or a combo box
/// (which the bus turns into a name and a selection change), else the old text removed and the new one inserted.
void told(QObject *widget, QAccessibleInterface *element);
/// Shows `widget`, telling its own showing alone: what it holds shows with it.
void showWhole(QWidget *widget);

} // namespace gantrix::access
