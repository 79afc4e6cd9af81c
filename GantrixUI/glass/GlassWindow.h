// GlassWindow, a long-lived window owner, EscapeWindow, the window it shows, and CloseGate.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "GantrixUI/foundation/Tokens.h"

class QToolButton;

namespace gantrix
{

/// Asks whether its window may close; every close the user starts (close button, Escape, Ctrl+W) goes through it.
struct CloseGate {
    std::function<bool()> ask;
    /// `ask()` when set, else true.
    bool windowShouldClose() const { return ask ? ask() : true; }
};

/// The window a `GlassWindow` shows: a top-level widget that closes on a plain Escape when told to, asks its gate
/// before a user's close and tells its owner when it closes. Decorated, it keeps the desktop's title bar; otherwise
/// it is frameless, painted as glass with its own close button (reached by Tab, never focused as it opens). Either
/// moves by dragging its background.
class EscapeWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EscapeWindow)
public:
    /// Corner radius of a frameless window.
    static constexpr double cornerRadius = 12;

    explicit EscapeWindow(bool decorated, QWidget *parent = nullptr);

    /// Whether a plain Escape closes the window; false until set.
    bool closesOnEscape = false;
    /// Consulted by `performClose`; not by `closeWithoutAsking`.
    CloseGate *gate = nullptr;

    /// True when Escape with these modifiers closes a window that closes on Escape: none of Shift, Ctrl, Alt, Super
    /// or keypad may be held (Caps Lock does not count).
    static bool isPlainEscape(int key, Qt::KeyboardModifiers modifiers);
    /// A user's close: asks the gate first.
    void performClose();
    /// Closes without asking the gate.
    void closeWithoutAsking();
    /// True when frameless (drawn by the kit).
    bool frameless() const { return !m_decorated; }

Q_SIGNALS:
    /// The window is about to close (accepted close of any kind).
    void willClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Moves a first focus that would land on the close button to the content's first control (or the window).
    void keepCloseButtonUnfocused();
    /// Delivers `event` to the window's surface as one paint.
    bool paintThrough(QObject *receiver, QEvent *event);
    /// Cancels every dialog the window holds that is up, but file choosers.
    void closeDialogs();

    bool m_decorated;
    bool m_forced = false;
    // while the window draws: the toolkit may wait for the compositor inside it and take its close meanwhile
    bool m_painting = false;
    QPointer<QWindow> m_watchedSurface;
    QToolButton *m_closeButton = nullptr;
    // the look and scale the close button's icon was drawn for
    std::optional<std::pair<ColorScheme, double>> m_closeIconFor;
};

/// A long-lived window owner: the first `show` makes the window, every `show` after a close builds fresh content, a
/// `show` while it is up only retitles it and brings it forward. The window is kept when closed (only its content
/// goes) and reused by every later `show`; a stored close action runs once, at the next close. A window that is not
/// resizable follows the height of its content.
class GlassWindow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassWindow)
public:
    /// Builds the content for the window it is given.
    using Builder = std::function<QWidget *(QWidget *window)>;

    /// `decorated` keeps the desktop's title bar (settings-like windows); false makes a frameless glass window.
    explicit GlassWindow(bool resizable, bool closesOnEscape, bool decorated = true, QObject *parent = nullptr);
    ~GlassWindow() override;

    /// Shows the window titled `title`; a given `onClose` or `shouldClose` replaces the stored one. `width` and
    /// `height` size the window only when it is made.
    void show(const QString &title,
        std::function<void()> onClose,
        std::function<bool()> shouldClose,
        const Builder &content,
        double width,
        double height);
    /// Closes the window without asking the gate; nothing when it is not up.
    void close();
    /// True while the window is on screen and not closed (under Wayland a closed window may take a frame to go).
    bool isVisible() const;
    /// The window; none before the first `show`, then the same window for the owner's whole life.
    EscapeWindow *window() const { return m_window; }
    /// True while the window holds content of the current showing.
    bool hosted() const { return m_hosted; }
    bool resizable() const { return m_resizable; }
    bool closesOnEscape() const { return m_closesOnEscape; }
    /// Follows a content height: keeps the top edge, stays within the screen's available area.
    void fitHeight(double contentHeight);

    /// Where a new window of `frame`'s size first stands on `available` (top-down): in the middle across, and a
    /// third of the height left over above it, so it sits a little above the middle; at the top when it is taller.
    static QRect centredFrame(const QRect &frame, const QRect &available);
    /// The window geometry after fitting `frame` (top-down) to `contentHeight` within `available` (none: no
    /// screen); none when nothing changes (a height not above 0, or within half a point of the frame's).
    static std::optional<QRect> fittedFrame(const QRect &frame, double contentHeight, std::optional<QRect> available);

private:
    void closed();

    bool m_resizable;
    bool m_closesOnEscape;
    bool m_decorated;
    QPointer<EscapeWindow> m_window;
    bool m_hosted = false;
    std::function<void()> m_onClose;
    CloseGate m_gate;
};

/// Sizes for panels that size themselves to their content.
namespace HostedPanel
{
inline constexpr int minimumWidth = 100;
inline constexpr int minimumHeight = 60;
/// The measured size rounded up to whole points, at least 100 x 60.
QSize fittingSize(QSizeF measured);
/// The size `content` needs, after laying it out.
QSize fittingSize(QWidget *content);
} // namespace HostedPanel

/// The standard padding of a window's content, with an optional hairline along its top.
namespace WindowPadding
{
/// Sides and bottom: the larger of `inset` and 18; top: 18 with the hairline, else 0.
QMargins margins(bool top, double inset);
/// `content` padded so (it becomes a child of the result), with the 1-point hairline when `top`.
QWidget *wrap(QWidget *content, bool top, double inset);
} // namespace WindowPadding

} // namespace gantrix
