// AreaSelector: drag out a rectangle over every screen and get it back, or nothing when cancelled.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "GantrixKit/ScreenArea.h"

namespace gantrix
{

class SelectionView;

/// Lets the user drag out a rectangle over every screen and hands it back in bottom-up global coordinates (origin
/// at the bottom-left corner of the primary screen, y upward), or nothing when cancelled (Escape, right click) or
/// too small. One frameless window covers each screen while a pick runs.
class AreaSelector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AreaSelector)

public:
    /// The outline colour and the hint sentence (empty: no hint).
    struct Look {
        QColor accent = QColor(255, 45, 85);
        std::string hint;
    };
    using Done = std::function<void(std::optional<ScreenArea::Rect>)>;

    /// What the selector reads of the desktop, replaceable in tests.
    struct Desktop {
        /// Each screen's geometry in Qt's global coordinates, the primary first.
        std::function<std::vector<QRect>()> screens;
        /// The pointer in Qt's global coordinates.
        std::function<QPoint()> pointer;
        /// The desktop's active window when the pick begins (X11's _NET_ACTIVE_WINDOW); none where unknown.
        std::function<std::optional<quint64>()> activeWindow;
        /// Gives a window of another program the focus back.
        std::function<void(quint64)> activate;
    };

    /// The active window of the desktop when the last pick began; kept until the next pick.
    const std::optional<quint64> &previousWindow() const { return m_previous; }
    /// True when `window` is one of this program's own windows.
    static bool isOwnWindow(quint64 window);

    explicit AreaSelector(QObject *parent = nullptr);
    ~AreaSelector() override;

    /// True when this session lets a window cover each screen (X11, Wayland full-screen windows); where it cannot,
    /// `pick` answers nothing at once.
    static bool canSelect();
    static Desktop &desktop();

    /// Starts a pick; `done` is called once with the rectangle or nothing. A pick while one runs answers nothing at
    /// once and leaves the running one alone.
    void pick(const Look &look, Done done);
    bool isPicking() const { return static_cast<bool>(m_done); }
    const std::vector<SelectionView *> &views() const { return m_views; }

    /// The drag steps, in Qt's global coordinates.
    void dragStart(QPointF point);
    void dragMove(QPointF point);
    void dragEnd(QPointF point);
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(std::optional<ScreenArea::Rect> result);

    std::vector<SelectionView *> m_views;
    Done m_done;
    std::optional<QPointF> m_start;
    std::optional<quint64> m_previous;
    bool m_monitoring = false;
};

/// The drawing of one screen's window: the dimming with the selection cut out, the outline, the size badge and
/// the hint pill, in the window's own (top-down) coordinates.
class SelectionView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionView)

public:
    explicit SelectionView(QWidget *parent = nullptr);

    /// The badge's frame for a selection and a text size within `bounds`: right edges aligned, 8 below the
    /// selection, kept 8 inside the bounds (the right and top margins win).
    static QRectF badgeFrame(const QRectF &selection, QSizeF text, const QRectF &bounds);
    /// The size the badge's text takes, its digits in cells of one width so that the badge keeps its width while
    /// the numbers change.
    static QSizeF badgeText(const QString &label);
    /// The hint pill's frame: centred, kept 8 inside the bounds like the badge.
    static QRectF hintFrame(QSizeF text, const QRectF &bounds);

    AreaSelector::Look look;
    std::optional<QRectF> selection;
    bool showsHint = false;
    std::function<void(QPointF)> onDown;
    std::function<void(QPointF)> onDrag;
    std::function<void(QPointF)> onUp;
    std::function<void()> onCancel;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace gantrix
