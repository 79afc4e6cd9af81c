#pragma once

#include <QAccessible>

class QWidget;

namespace gantrix
{

/// How a kit widget without an accessibility class of its own presents itself: its role, and whether it is hidden
/// from assistive technology, modal, or never focusable. The name is the widget's accessible name.
struct AccessibleMark {
    QAccessible::Role role = QAccessible::Client;
    bool hidden = false;
    bool modal = false;
    bool focusable = true;

    /// Marks `widget`; set before it is first shown to assistive technology.
    static void set(QWidget *widget, AccessibleMark mark);
};

} // namespace gantrix
