// ViewEnv: settings passed down a widget tree, such as accent and reduced motion.
#pragma once

#include <memory>
#include <optional>

#include <QEvent>

#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/foundation/Tokens.h"

class QWidget;

namespace gantrix
{

/// The settings passed down a widget tree: each is read from the nearest ancestor (the widget itself included) that
/// sets it, else its default. The colour scheme and the system's reduce-motion setting default to the desktop's.
struct ViewEnv {
    Accent accent{AccentPair::standard()};
    bool offscreen = false; ///< drawn offscreen rather than in a live window: animated pieces draw their end state
    std::optional<bool> reduceMotionOverride; ///< overrules the system's reduce-motion setting when set
    bool showsShortcutRecording = false;
    std::shared_ptr<const MacCalls> macCalls; ///< the live calls unless an ancestor sets its own
    bool settingsGlass = false;
    ColorScheme colorScheme = ColorScheme::light;
    bool reduceTransparency = false;
    bool labelsHidden = false; ///< controls show their labels unless a container hides them
    bool systemReduceMotion = false; ///< the desktop's reduce-motion setting

    /// The override when set, else the system setting.
    bool reduceMotion() const { return reduceMotionOverride.value_or(systemReduceMotion); }

    /// The settings in effect for `widget`.
    static ViewEnv of(const QWidget *widget);

    /// Each setter stores the value on `widget` for it and its descendants, and tells them (an `changeType()`
    /// event) when the value differs by its own equality (accents by name; call sets are always new).
    static void setAccent(QWidget *widget, const Accent &accent);
    static void setOffscreen(QWidget *widget, bool offscreen);
    static void setReduceMotionOverride(QWidget *widget, std::optional<bool> reduce);
    static void setShowsShortcutRecording(QWidget *widget, bool shows);
    static void setMacCalls(QWidget *widget, MacCalls calls);
    static void setSettingsGlass(QWidget *widget, bool glass);
    static void setColorScheme(QWidget *widget, ColorScheme scheme);
    static void setReduceTransparency(QWidget *widget, bool reduce);
    static void setLabelsHidden(QWidget *widget, bool hidden);

    /// The event type sent to a widget whose settings changed; the desktop's changes are sent to every widget.
    static QEvent::Type changeType();

    /// Makes the application palette, which Qt's own pieces draw from, light or dark as `scheme` says (the desktop
    /// does this for every window; a render of one scheme asks for it itself).
    static void matchApplicationPalette(ColorScheme scheme);
};

/// A widget's reading of reduced motion: its environment's override when set, else the system setting.
struct ReduceMotion {
    /// Read afresh for `widget`.
    static bool of(const QWidget *widget) { return ViewEnv::of(widget).reduceMotion(); }
};

} // namespace gantrix
