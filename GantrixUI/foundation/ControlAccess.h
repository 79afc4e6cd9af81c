// What assistive technology is told about the kit's painted controls and other widgets.
#pragma once

#include <optional>

#include <QAccessible>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace gantrix
{

/// What assistive technology is told about one of the kit's painted controls. A widget that also derives from this
/// is described by it instead of by Qt's generic widget description.
class AccessibleControl
{
public:
    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessRole() const = 0;
    virtual QString accessName() const = 0;
    virtual QString accessValue() const { return {}; }
    /// Adds the control's states (checked, selected, ...) to those of the widget.
    virtual void addAccessStates(QAccessible::State &) const { }
    /// True for a control whose value goes up and down by the increment and decrement actions.
    virtual bool isAdjustable() const { return false; }
    /// One step up (+1) or down (-1).
    virtual void adjust(int) { }
    /// The default action of a button-like control; nothing by default.
    virtual void press() { }
    /// A number assistive technology may read as the value: {current, lowest, highest, step}; none for most
    /// controls. A step of 0 says the control sets any value in between.
    struct Numeric {
        double current = 0;
        double lowest = 0;
        double highest = 0;
        double step = 0;
    };
    virtual std::optional<Numeric> accessNumeric() const { return std::nullopt; }
    /// True when the control is one element: its child widgets are not shown to assistive technology, and the
    /// keyboard focus of the child that takes its keys (its focus proxy) is told as its own.
    virtual bool hidesAccessChildren() const { return true; }
    /// Actions of its own that assistive technology offers by name, after the standard ones.
    virtual QStringList namedActions() const { return {}; }
    /// Runs the named action `name` (one of `namedActions`).
    virtual void performNamed(const QString &) { }

    /// Makes Qt describe such widgets by their `AccessibleControl`, and plain top-level windows as frames or dialogs
    /// (once per process, before the first window); from then on a widget that is not on screen, or is hidden from
    /// assistive technology, tells no change but its showing (and its new name once it has shown, or was on screen when
    /// the bridge came up), a name is told only when it differs from the one last read, a window's activation only by
    /// the bridge itself (the window activated first, then the one left), and what the bridge missed before it came up
    /// is told once it has: the window activated, the windows shown, then the focus.
    static void install();
    /// Installs, and drops a plain description Qt may have made for `widget` while it was still being built; called
    /// from the constructor of the widget's final class.
    static void adopt(QObject *widget);
    /// What changed in a control, for `changed`.
    enum class Change {
        value,
        checked,
        selected,
        name,
        expanded,
    };
    /// Tells assistive technology that `what` changed in `widget`, in the event the accessibility bus carries for it:
    /// a value event for a number or a combo box, the old text out and the new one in for a value read as text, a
    /// checked-state event, a selection event (the bus reads the selected state afresh), a name event or an
    /// expanded-state event.
    static void changed(QObject *widget, Change what);
    /// Shows `widget` with what it holds, telling assistive technology of `widget` alone (a tab's new page): what it
    /// holds shows with it.
    static void showWhole(QWidget *widget);
    /// Takes `value` as the text assistive technology already knows for `widget` (a new control's first value, which
    /// `adopt` takes by itself), so that its first change sends that text out before the new one goes in.
    static void settle(QObject *widget, const QString &value);
};

/// `names` with the focus command of assistive technology (the bus's grab-focus request runs it) where `widget`
/// takes the keyboard.
QStringList withFocusAction(QStringList names, const QWidget *widget);
/// Tells assistive technology that `keys` (written as the desktop writes them, "Ctrl+R") press the kit control
/// `widget`, keys its window takes for it: the key binding of its press and toggle actions.
void tellShortcut(QWidget *widget, const QString &keys);
/// Names `widget` for assistive technology, telling it only when the name is new: Qt tells every setting, and a
/// screen reader speaks every name change of the focused element.
void nameAccessible(QWidget *widget, const QString &name);
/// Gives `widget` the keyboard, in its window brought forward, when `name` is the focus command and the widget takes
/// the keyboard; false otherwise.
bool runFocusAction(const QString &name, QWidget *widget);

/// How a kit widget without an accessibility class of its own presents itself: its role, and whether it is hidden
/// from assistive technology (then without children too), modal, or never focusable. The name is the widget's
/// accessible name.
struct AccessibleMark {
    QAccessible::Role role = QAccessible::Client;
    bool hidden = false;
    bool modal = false;
    bool focusable = true;
    /// A button whose host makes the choice on a click and then sets its checked state: read as checked and selected
    /// while checked, and its press and toggle actions click it.
    bool clicks = false;
    /// A button that opens a menu: read as one with a pop-up, expandable, and expanded while its menu shows.
    bool opensMenu = false;

    /// Marks `widget`, dropping a description Qt may already have made for it.
    static void set(QWidget *widget, AccessibleMark mark);
    /// Hides `widget` (and what it paints) from assistive technology.
    static void hide(QWidget *widget) { set(widget, {QAccessible::NoRole, true}); }
    /// True when `widget` was marked hidden.
    static bool isHidden(const QWidget *widget);
    /// Tells assistive technology that `label` reads out marked `widget` (a row's title over its control): the
    /// labelled-by relation on the widget and the label-for relation on a marked label, for as long as both live.
    static void setLabel(QWidget *widget, QWidget *label);
    /// Marks `window` as one that keeps the keys for a focus it draws inside (a highlighted tile that reads as
    /// focused): the window itself never reads as focused beside it, nor takes the focus when it is activated (its
    /// keys still reach it).
    static void setFocusDrawnInside(QWidget *window);
    /// Tells that `button` (marked `opensMenu`) shows `menu` now: expanded until the menu hides, and the menu's first
    /// item takes the keys, with its focus event.
    static void menuOpened(QWidget *button, QMenu *menu);
};

} // namespace gantrix
