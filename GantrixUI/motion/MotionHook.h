// MotionHook: the drawing hook on the topmost moving widget of an ancestor chain (the kit's own, not for callers).
#pragma once

#include <QBrush>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace gantrix
{

/// Replaces the painting of its widget's whole subtree with `MotionState::paint`. It never asks Qt for a picture of
/// its source: that opens a second painter on one device when anything inside carries an effect of its own.
///
/// A subtree drawn as one picture (faded, masked or moved as one) keeps that picture while only the widget's own
/// motion changes: a frame of its motion redraws the picture, never the subtree. Any other repaint (a child drew
/// something new, an expose) and any change of a moving descendant draws the subtree afresh, and so does a quiet
/// moment after the last frame, for a child that changed in the same frame as the motion.
class MotionHook final : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MotionHook)

public:
    /// The subtree's picture as last drawn, and the mask it was drawn with.
    struct Picture {
        QPixmap pixmap;
        QBrush mask;
        bool reusable = false;
    };

    explicit MotionHook(QWidget *widget);
    ~MotionHook() override;

    /// Where the drawing may reach has changed.
    void reached() { updateBoundingRect(); }
    /// The widget's own motion moved on: the next drawing may reuse the subtree's picture.
    void moved() { m_moved = true; }
    /// Something inside the subtree changed how it is drawn: the next drawing draws it afresh.
    void contentChanged() { m_picture.pixmap = QPixmap(); }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    QPointer<QWidget> m_widget;
    Picture m_picture;
    bool m_moved = false;
    QTimer m_settle;
};

} // namespace gantrix
