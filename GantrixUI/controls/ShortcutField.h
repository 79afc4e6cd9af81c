// ShortcutField: the control that records a keyboard shortcut, one field at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "GantrixKit/Shortcut.h"

class QAbstractButton;
class QFont;
class QKeyEvent;
class QMouseEvent;

namespace gantrix
{

class MotionAnimation;

/// The control for choosing a keyboard shortcut: a 128 x 26 capsule showing the shortcut it is given. A click
/// starts recording: every key press then goes to the field (global hot keys are held off), the next usable press
/// becomes the new shortcut and is reported through `onChange`; Escape cancels, Backspace or Delete clears. The
/// owner stores the value and gives it back. At most one field records at a time.
class ShortcutField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutField)

public:
    using OnChange = std::function<void(std::optional<Shortcut>)>;

    /// A key press in the form shortcuts are judged in.
    struct KeyPress {
        std::uint16_t keyCode = 0;
        Shortcut::Modifiers modifiers;
        bool operator==(const KeyPress &) const = default;
    };

    /// What the field needs from the rest of the kit, replaceable as a whole (tests, and the application once the
    /// key adapter and the hot-key service are connected).
    struct Services {
        /// Turns a key event into a key code and modifiers; none for a key without a code.
        std::function<std::optional<KeyPress>(const QKeyEvent &)> readKey;
        /// Adds (true) or removes (false) a named hold on every global hot key.
        std::function<void(const std::string &, bool)> holdHotKeys;
        /// What a key types in the current layout; none to name it from the key table.
        std::function<std::optional<std::string>(std::uint16_t)> keyName;
        /// The refusal sound.
        std::function<void()> beep;
    };

    ShortcutField(std::string title,
        std::optional<Shortcut> shortcut,
        bool clashes,
        OnChange onChange,
        bool allowAny,
        QWidget *parent = nullptr);
    ~ShortcutField() override;

    /// The services every field uses; by default the platform's key adapter, the shared hot keys' holds, key names
    /// in the current keyboard layout and the desktop beep.
    static Services &services();
    /// The key of an event by the physical key it was typed on, Ctrl as Command, Alt as Option, Super as Control;
    /// none for a key without a code.
    static std::optional<KeyPress> keyPressOf(const QKeyEvent &event);
    /// The field that records now, none when none does.
    static ShortcutField *active();

    /// The shortcut as a Linux user reads it: "Ctrl+Alt+K" (modifier words from the text table, in the order Ctrl,
    /// Alt, Shift, Super, then the key's name).
    static std::string displayText(const Shortcut &shortcut);

    const std::string &title() const { return m_title; }
    const std::optional<Shortcut> &shortcut() const { return m_shortcut; }
    bool clashes() const { return m_clashes; }
    bool allowAny() const { return m_allowAny; }
    bool isRecording() const { return m_recording; }
    bool isRefused() const { return m_refused; }
    bool isHovered() const { return m_hover; }
    /// True while the clear button is offered: a shortcut is set, the field is not recording and the pointer is on it.
    bool showsClear() const;

    /// The text shown now.
    std::string labelText() const;
    /// The value told to assistive technology.
    std::string accessibleValue() const;

    /// Shows `shortcut`, the value the owner stored: the same field goes on, keeping the keyboard and what assistive
    /// technology was told.
    void setShortcut(std::optional<Shortcut> shortcut);
    /// Tells the owner the shortcut is cleared (the clear button and the accessibility action).
    void clear();
    /// Stops recording when recording, else starts it.
    void toggle();
    /// Starts recording; a field recording elsewhere stops first.
    void record();
    /// Ends recording; a second stop does nothing.
    void stop();
    /// Handles one event while recording; true when it is swallowed (every key press is).
    bool handle(QObject *receiver, QEvent *event);

    /// The clear button (tests and the gallery).
    QAbstractButton *clearButton() const { return m_clear; }
    /// Sets the hover state as the pointer would (the gallery).
    void setHovered(bool hover);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    /// Fits the width to the label and places the clear button, which shows inside that width.
    void layoutClear();
    void animateRecording();
    void refreshAccessibility();
    /// The label changed: the width follows it, then assistive technology is told.
    void labelChanged();
    QFont labelFont() const;

    std::string m_title;
    std::optional<Shortcut> m_shortcut;
    bool m_clashes;
    OnChange m_onChange;
    bool m_allowAny;
    bool m_recording = false;
    bool m_refused = false;
    bool m_hover = false;
    bool m_monitoring = false;
    std::vector<QMetaObject::Connection> m_observers;
    QPointer<QWidget> m_keyWindow;
    QAbstractButton *m_clear = nullptr;
    QPointer<MotionAnimation> m_mixAnimation;
    double m_mix = 0; ///< 0 idle look, 1 recording look
};

} // namespace gantrix
