// KeyPolicy: which key presses press anything in the application's windows, and what Return presses.
#pragma once

class QAbstractButton;
class QKeyEvent;
class QWidget;

/// One rule for every window of the application, installed once on it:
/// - a key press counts only when its key went down in that window while it showed: its repeats (flagged or not)
///   still reach text fields and lists but press no button and run no window shortcut, and a key held since before
///   the window showed, or pressed in another window, reaches nothing in it until it is released and pressed again;
/// - Return (the keypad's Enter too) with no modifier presses the button with the keys (a button to a screen reader:
///   no tick box, choice or combo box), else the window's default button; with any modifier it presses no button;
/// - Space with any modifier presses no button either.
namespace gantrix::KeyPolicy
{

/// Installs the policy on the application; nothing once installed or before a widget application exists.
void install();

/// True when `event` (a key press or its shortcut override) is a fresh press of its key in the window it reaches,
/// false for a repeat or a key held from elsewhere. An event the policy has not seen counts by its repeat flag.
bool isPress(const QKeyEvent &event);

/// True for Return or the keypad's Enter with no modifier but the keypad's own.
bool isPlainReturn(const QKeyEvent &event);

/// True when `event` presses a focused control that acts on Return and Space: a fresh press of either with no
/// modifier (the keypad's aside).
bool activates(const QKeyEvent &event);

/// Makes `button` the default button of its window (`isDefault`), or no longer. A window's default is the visible
/// one of the buttons so marked.
void setDefault(QAbstractButton *button, bool isDefault = true);

/// The default button of `window` now: the first visible button of it marked default; none without one.
QAbstractButton *defaultButton(const QWidget *window);

} // namespace gantrix::KeyPolicy
