// KeyPanel and PickerPanel: the picker's window and the picker that shows a request and takes the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "Brantle/model/PickerRequest.h"
#include "Brantle/picker/PickerState.h"
#include "GantrixUI/glass/FloatingPanel.h"
#include "GantrixUI/motion/PanelMotion.h"

class QKeyEvent;
class QTimer;
class QWindow;

namespace platform
{
class PointerPresses;
} // namespace platform

namespace brantle
{

class BrantleModel;
class PickerRoot;

/// The picker's window: frameless, above other windows, off the taskbar, able to take the keyboard; shaped to the
/// card where nothing composites; dragged by its background. Tells when it loses the keyboard, and when its
/// background is pressed.
class KeyPanel final : public gantrix::FloatingPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyPanel)

public:
    explicit KeyPanel(QWidget *parent = nullptr);

Q_SIGNALS:
    /// The card's background (not a tile or button) was pressed.
    void backgroundPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // where the background was pressed, until the drag starts a move or the button comes up
    std::optional<QPoint> m_pressedAt;
};

/// The picker at the pointer: shows a request's choices, takes the keyboard while it asks, and hands the answer to
/// the model. It leaves only when the user says so (a choice, Escape or the desktop's close, Copy, a click elsewhere);
/// a request still waiting when the next one comes, or when the program ends, goes where routing paused would send it,
/// so no link is lost. Main thread only.
class PickerPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerPanel)

public:
    /// How long a picked choice stays marked before the panel leaves.
    static constexpr int leaveMs = 160;
    /// After a choice whose program got an activation token, how long the panel keeps the keyboard at most while
    /// that program comes forward (it hides as soon as the program takes the keyboard).
    static constexpr int handOffMs = 2000;
    /// The scale the panel grows from.
    static constexpr double growFrom = 0.92;
    /// How long after losing the keyboard the panel waits for the press of a click that caused it before taking the
    /// keyboard back (the press comes first where the display orders them; this covers any that does not).
    static constexpr int graceMs = 150;

    /// The desktop's reduce-motion setting, read afresh.
    static bool liveReduceMotion();

    /// Builds the panel once; `reduceMotion` is asked at every show and hide.
    explicit PickerPanel(std::function<bool()> reduceMotion = liveReduceMotion, QObject *parent = nullptr);
    ~PickerPanel() override;

    /// The model picks go to (weak): without it nothing is shown or chosen.
    QPointer<BrantleModel> model;
    /// Whether the panel holds the keyboard now (the panel is the active window unless replaced, for tests).
    std::function<bool()> isKey;
    /// Whether Shift is held at this moment (the keyboard's state on X11 unless replaced, for tests).
    std::function<bool()> shiftHeld;
    /// A fresh activation token for the program a choice starts, asked while the choosing press is handled (the
    /// compositor's, for the panel's surface, unless replaced, for tests); empty: none.
    std::function<std::string()> freshToken;
    /// Whether the program a choice activates with a token takes the keyboard from the panel (the compositor's way,
    /// unless replaced, for tests): where it never does, the panel leaves at once instead of holding the keyboard.
    std::function<bool()> activationTakesKeys;
    /// Whether a pointer button is down at this moment, so a loss of the keyboard is a click elsewhere (the
    /// pointer's state on X11 unless replaced, for tests); where the display tells each press as it happens, a quick
    /// click is seen by `pointerWentDown` instead.
    std::function<bool()> pointerPressed;
    /// Whether the pointer is over the panel at this moment: a press there is no click elsewhere (the pointer's
    /// place unless replaced, for tests).
    std::function<bool()> pointerOverPanel;

    /// Shows `request` at `pointer` (global coordinates): the panel is placed 12 below it on its screen (above it
    /// near the bottom edge), takes the keyboard and asks.
    void show(const PickerRequest &request, QPoint pointer);
    /// Opens choice `index` of the waiting request; `forced` asks for a private window of a known browser.
    void choose(int index, bool forced);
    /// Puts the waiting link on the clipboard, opens nothing and closes; the link's row says it was copied.
    void copyLink();
    /// Drops the waiting link and closes, its row saying it was not opened; nothing when no link waits.
    void cancel();
    /// The panel lost the keyboard while a link waits: after a click elsewhere the link is dropped and listed with
    /// why it was not opened; to any other window, or with a press on the panel itself, the panel stays, taking the
    /// keyboard back where it can once `graceMs` have passed with no click elsewhere.
    void keysLost();
    /// A pointer button went down somewhere on the display (X11) while a link waits: unless the pointer is on the
    /// panel, it is the user's click elsewhere, however short, and the link is dropped as `keysLost` drops it.
    void pointerWentDown();
    /// The program ends while a link waits: it goes where it would go with routing paused, listed with why; the
    /// panel is hidden unless `hidePanel` is false (the display is gone).
    void leaveUnanswered(bool hidePanel = true);
    /// Forgets the waiting link and stops watching keys; no visual effect.
    void dismiss();

    /// True while the panel has the keys and a link waits: every key press then is the panel's.
    bool isAsking() const;
    /// Handles one key press while the panel is key and a link waits: true when it was used (and is swallowed).
    bool handleKey(std::uint16_t code, const std::string &characters, std::uint64_t flags);
    /// The same for a key event, read through the key adapter.
    bool handleKeyEvent(const QKeyEvent &event);
    /// The first character of a key's text when it is a letter (UTF-8); none otherwise.
    static std::optional<std::string> firstLetter(std::string_view characters);

    /// Where a panel of `size` goes for a pointer at `pointer` in `area` (all in global, top-down coordinates),
    /// and the unit point of the panel it grows from.
    struct Placement {
        QRect frame;
        QPointF anchor;
        bool operator==(const Placement &) const = default;
    };
    static Placement place(QSize size, QPoint pointer, const QRect &area);
    /// The area a panel of `size` is kept in: the available area of the first of `screens` (geometry, available
    /// area) whose geometry holds `pointer`, else `fallback`; a rectangle of the panel's size at the origin when
    /// there is no screen at all.
    static QRect area(QPoint pointer,
        const std::vector<std::pair<QRect, QRect>> &screens,
        const std::optional<QRect> &fallback,
        QSize size);

    /// The link the panel asks about; none when nothing waits.
    const std::optional<PickerRequest> &waiting() const { return m_waiting; }
    /// The request shown last, answered or not.
    const std::optional<PickerRequest> &lastRequest() const { return m_state->request(); }
    /// True while the key watch is installed.
    bool watchingKeys() const { return m_monitor != nullptr; }
    /// Counts the shows; a delayed hide acts only when no show came after its choice.
    std::int64_t leaving() const { return m_leaving; }
    /// Whether the last choice handed the program it started a token of its own, to come forward with.
    bool handedToken() const { return m_handedToken; }
    /// The size computed at the last show.
    QSize size() const { return m_size; }

    PickerState &state() { return *m_state; }
    KeyPanel *panel() const { return m_panel; }
    PickerRoot *root() const { return m_root; }

Q_SIGNALS:
    /// The panel has been placed and brought up for a request.
    void shown();
    /// The panel has left the screen.
    void gone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hide(bool immediately);
    void focusMoved(QWindow *focus);
    void takeKeysBack();
    void clickedElsewhere();
    /// Gives the keys back to the program's window that had them before the panel took them, before the panel
    /// goes: the desktop then moves them in one step, and the window that takes them is told active first.
    void handKeysBack();
    PickerActions actions();

    std::function<bool()> m_reduceMotion;
    std::unique_ptr<PickerState> m_state;
    KeyPanel *m_panel;
    PickerRoot *m_root;
    gantrix::PanelMotion m_motion;
    std::unique_ptr<QObject> m_monitor;
    // every press on the display while a link waits, where the display tells them
    platform::PointerPresses *m_presses;
    // takes the keyboard back once a loss of it came with no click elsewhere
    QTimer *m_takeBack;
    std::optional<PickerRequest> m_waiting;
    // the program's window that had the keys when the panel showed over it
    QPointer<QWidget> m_before;
    std::int64_t m_leaving = 0;
    bool m_handedToken = false;
    // the show whose choice's program the panel keeps the keyboard for; 0: none
    std::int64_t m_holding = 0;
    QSize m_size{0, 0};
};

} // namespace brantle
