#pragma once

#include <QAccessible>

class QWidget;

namespace gantrix
{

/// Accessibility of the kit's painted views, which Qt's own widgets do not describe.
namespace AccessibleRole
{

/// Hides `widget` (and what it paints) from assistive technology: it reports itself invisible and without role.
void hide(QWidget *widget);
/// Gives `widget` a role; its name is the widget's accessible name.
void set(QWidget *widget, QAccessible::Role role);
/// True when `widget` was hidden through `hide`.
bool isHidden(const QWidget *widget);

} // namespace AccessibleRole
} // namespace gantrix
