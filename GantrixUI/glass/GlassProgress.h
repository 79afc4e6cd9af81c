// GlassProgress: a capsule progress bar filled with the accent gradient.
#pragma once

#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

class MotionAnimation;

/// A capsule progress bar filled with the accent gradient; changes of the value spring slowly (not under reduce
/// motion). Assistive technology reads it as a progress indicator from 0 to 1.
class GlassProgress final : public QWidget, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassProgress)

public:
    GlassProgress(double value, QString title, double height, QWidget *parent = nullptr);
    ~GlassProgress() override;

    /// `value` held inside 0...1.
    static double fraction(double value);
    /// The fill's width on a bar `width` wide and `height` tall: never narrower than a circle of the bar's height.
    static double fillWidth(double width, double height, double fraction);

    double value() const { return m_value; }
    void setValue(double value);
    /// The fill's width as drawn now.
    double shownFillWidth() const;
    /// The fill as drawn now, in the bar's coordinates.
    QRectF fillRect() const;

    QSize sizeHint() const override;

    QAccessible::Role accessRole() const override { return QAccessible::ProgressBar; }
    QString accessName() const override { return m_title; }
    QString accessValue() const override { return QString::number(fraction(m_value)); }
    std::optional<Numeric> accessNumeric() const override { return Numeric{fraction(m_value), 0, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    /// Repaints the bar and its glow.
    void redraw();

    double m_value;
    QString m_title;
    double m_height;
    double m_shown;
    QPointer<MotionAnimation> m_spring;
};

} // namespace gantrix
