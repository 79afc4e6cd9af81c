// FocusReturn: gives the keyboard focus back to where a sheet was opened from once it closes.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace gantrix
{

/// Where the keyboard focus goes when a sheet closes: a window whose content was rebuilt while the sheet was open
/// would otherwise give it to its first control.
struct FocusReturn {
    /// When `sheet` finishes, focuses what `target` finds then (the control the sheet came from, perhaps rebuilt),
    /// or else the widget that had the focus when this was called, while it still exists and can take it.
    static void after(QDialog *sheet, std::function<QWidget *()> target = {});
    /// True when `widget` is there and can take the keyboard focus now (shown, enabled, focusable).
    static bool takes(const QWidget *widget);
};

} // namespace gantrix
