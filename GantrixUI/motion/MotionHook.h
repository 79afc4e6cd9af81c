// MotionHook: the drawing hook on the topmost moving widget of an ancestor chain (the kit's own, not for callers).
#pragma once

#include <QGraphicsEffect>
#include <QPointer>

class QWidget;

namespace gantrix
{

/// Replaces the painting of its widget's whole subtree with `MotionState::paint`. It never asks Qt for a picture of
/// its source: that opens a second painter on one device when anything inside carries an effect of its own.
class MotionHook final : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MotionHook)

public:
    explicit MotionHook(QWidget *widget);
    ~MotionHook() override;

    /// Where the drawing may reach has changed.
    void reached() { updateBoundingRect(); }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    QPointer<QWidget> m_widget;
};

} // namespace gantrix
