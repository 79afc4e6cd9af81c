// PaintedPart: a child widget its owner draws through a function, for drawing that must lie over other children.
#pragma once

#include <functional>

#include <QWidget>

class QPainter;

namespace gantrix
{

/// A child drawn by a function its owner gives, antialiased, in the part's own coordinates (its rectangle is passed
/// along). Clicks pass through it and assistive technology never sees it: it adds drawing and nothing else.
class PaintedPart final : public QWidget
{
public:
    using Paint = std::function<void(QPainter &, const QRect &)>;

    PaintedPart(QWidget *parent, Paint paint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};

} // namespace gantrix
