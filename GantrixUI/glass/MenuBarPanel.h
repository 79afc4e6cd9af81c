// MenuBarPanel, the glass panel that hangs below the tray icon, and MenuWindow, its window.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/glass/FloatingPanel.h"
#include "GantrixUI/motion/PanelMotion.h"

class QSystemTrayIcon;

namespace gantrix
{

/// The tray panel's window: frameless, above other windows, off the taskbar, able to take the keyboard. Escape runs
/// `onEscape` and nothing else. It paints the glass backdrop in its rounded shape with a hairline border, and the
/// panel's shadow around it where the desktop composites; the hosted content draws over the glass.
class MenuWindow final : public FloatingPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuWindow)
public:
    static constexpr double cornerRadius = 24;

    explicit MenuWindow(QWidget *parent = nullptr);

    std::function<void()> onEscape = [] {};

    /// The panel's shadow: the kit's card shadow.
    static ShadowSpec shadow(ColorScheme scheme);
    /// The room the window keeps around the glass for its shadow; none where the desktop does not composite (a
    /// window there shows no translucent pixels).
    QMargins shadowRoom() const;
    /// Where the glass is on screen: the window less its shadow's room.
    QRect glassGeometry() const { return geometry().marginsRemoved(shadowRoom()); }
    /// The middle of the glass's top edge, in fractions of the window: the panel grows out from there.
    QPointF growAnchor() const;

Q_SIGNALS:
    /// The window's size changed.
    void resized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
};

/// The panel that hangs below the tray icon: placed centred under the icon (at the pointer when the tray does not
/// say where its icon is; where the compositor puts it on Wayland), kept 8 points inside the screen, animated in and
/// out, and closed by Escape, by losing the keyboard and by a switch of desktop. Toggled by the icon; never a popup, so
/// the toggling click does not race it.
class MenuBarPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarPanel)
public:
    /// How long after closing by losing the keyboard a toggle counts as the click that took it (the tray belongs to
    /// another program, so that click is seen only as the loss of the keyboard).
    static constexpr int toggleGraceMs = 300;

    /// Hosts `content` (the panel takes it) for the tray icon `item` (may be none: then the pointer places it).
    MenuBarPanel(QSystemTrayIcon *item, QWidget *content, QObject *parent = nullptr);
    ~MenuBarPanel() override;

    /// Opens the panel, or re-measures and re-places it when open.
    void show();
    /// Closes it when open.
    void close();
    /// Opens it when closed, closes it when open; a toggle right after it closed by losing the keyboard is that
    /// same click and leaves it closed.
    void toggle();
    /// Runs the window's Escape action.
    void escape() { m_panel->onEscape(); }

    bool isShown() const { return m_isShown; }
    /// The window while open, else none.
    QWidget *openWindow() const { return m_isShown ? m_panel : nullptr; }
    /// The window, open or not.
    MenuWindow *panel() const { return m_panel; }
    /// The screen y of the panel's top edge fixed at the last opening.
    int top() const { return m_top; }

    /// Called after every close.
    std::function<void()> onClose;
    /// The status icon's rectangle on screen; none when it cannot be found. Defaults to `itemAnchor`.
    std::function<std::optional<QRect>()> anchor;
    /// Whether the compositor places windows (Wayland): then the panel opens where it puts it, anchor unasked.
    std::function<bool()> compositorPlaces;

    /// The tray's geometry of the icon when it gives one, else a point at the pointer.
    std::optional<QRect> itemAnchor() const;
    /// The icon's rectangle for a point a tray host gives (where its icon, or the click on it, is): a point in the
    /// panel bar above or below the screen's available area `visible` reaches to that area's edge, so the panel
    /// opens at the edge rather than over the bar.
    static QRect hostAnchor(QPoint at, const QRect &visible);
    /// The size the panel's glass should have; defaults to the hosted content's fitting size.
    std::function<QSize()> measure;

    /// Where the panel of `size` opens for the icon `button` on a screen whose available area is `visible`: centred
    /// under the icon, 6 below it, at least 8 inside the sides (the right-hand limit wins); above the icon when below
    /// would leave the screen (trays at the bottom edge).
    static QPoint origin(const QRect &button, const QSize &size, const QRect &visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void watchDesktop(bool watching);
    void keepEdge();
    /// The window's size for glass of `size`.
    QSize windowSize(const QSize &size) const;

    QPointer<QSystemTrayIcon> m_item;
    MenuWindow *m_panel;
    QWidget *m_content;
    PanelMotion m_motion;
    std::unique_ptr<QObject> m_desktopWatch;
    int m_top = 0;
    // the y of the edge that faces the tray: the top edge under the icon, the bottom edge over it
    int m_edge = 0;
    bool m_overIcon = false;
    bool m_isShown = false;
    bool m_anchored = false;
    QElapsedTimer m_resignedAt;
};

} // namespace gantrix
