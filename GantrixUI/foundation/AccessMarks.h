// What the kit keeps on widgets for assistive technology (marks, labels, names read), and the checks that read it.
#pragma once

#include <QAccessible>
#include <QVariantList>

#include "GantrixUI/foundation/ControlAccess.h"

class QWidget;

namespace gantrix::access
{

/// The keys that press a control, as its window takes them for it.
inline constexpr const char *shortcutProperty = "gantrixAccessibleShortcut";
/// How a marked widget presents itself (`AccessibleMark`).
inline constexpr const char *markProperty = "gantrixAccessibleMark";
/// The label that reads out a marked widget, and the widget a marked label reads out.
inline constexpr const char *labelProperty = "gantrixAccessibleLabel";
inline constexpr const char *labelForProperty = "gantrixAccessibleLabelFor";
/// A window whose keys move a focus drawn inside it.
inline constexpr const char *focusInsideProperty = "gantrixAccessibleFocusInside";
/// The text value last sent to assistive technology, so that a change sends the old text out and the new one in.
inline constexpr const char *toldProperty = "gantrixAccessibleTold";
/// The menu a button opened, while it shows.
inline constexpr const char *menuProperty = "gantrixAccessibleMenu";
/// Set once a widget has shown: a screen reader may have read its name since.
inline constexpr const char *shownProperty = "gantrixAccessibleShown";
/// The name a screen reader last read of a widget: the one it showed with, or the last one told.
inline constexpr const char *readNameProperty = "gantrixAccessibleReadName";
/// Set when a widget's description changed while it was out of sight, after it had shown: told as it shows again.
inline constexpr const char *untoldDescriptionProperty = "gantrixAccessibleUntoldDescription";

/// True for a role whose element is pressed (a button, a tab, a choice).
bool pressable(QAccessible::Role role);
/// `mark` as kept in a property, and back.
QVariantList encode(const AccessibleMark &mark);
AccessibleMark decode(const QVariantList &list);
/// True while the menu `button` opened shows.
bool menuShowing(const QWidget *button);
/// True when `widget` or a widget holding it in its window is hidden from assistive technology.
bool hiddenFromReaders(const QWidget *widget);
/// Whether `widget` takes the keyboard, itself or through the part that takes its keys (its focus proxy).
bool takesKeys(const QWidget *widget);
/// True for a widget marked as a notification.
bool isNotification(const QWidget *widget);
/// True for a window a screen reader meets: shown, neither a pop-up nor a tooltip, and not hidden from it.
bool readableWindow(const QWidget *top);

} // namespace gantrix::access
