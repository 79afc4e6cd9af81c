// GlassSlider: a horizontal slider over a closed range with a step.
#pragma once

#include <QWidget>

#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

/// A horizontal slider over a closed range with a step: drag, Left and Right Arrow, and the increment and decrement
/// actions write values fitted to the step grid (counted from zero) and held inside the range. The value text stands
/// to its right when `showsValue`.
class GlassSlider final : public QWidget, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassSlider)

public:
    struct Range {
        double lower = 0;
        double upper = 1;
    };

    static constexpr double knob = 16;
    static constexpr double sliderHeight = 20;

    /// `step` must be greater than 0 and the range's upper bound greater than its lower one.
    GlassSlider(QString title,
        Binding<double> value,
        Range range,
        double step,
        QString valueText,
        bool showsValue,
        QWidget *parent = nullptr);
    ~GlassSlider() override;

    /// `v` on the step grid (halves away from zero), then held inside the range.
    static double fit(double v, Range range, double step);
    /// The value a drag at `x` (from the slider's left edge) in a slider `width` wide stands for, before fitting.
    static double valueAt(double x, double width, Range range);

    double value() const { return m_value.get(); }
    /// The text shown and told to assistive technology; the host sets it with each value.
    void setValueText(const QString &text);
    /// Re-reads the value after the host changed it.
    void refresh();
    /// The slider's own rectangle (without the value text).
    QRectF sliderRect() const;
    /// Where the knob is drawn for the value now.
    QRectF knobRect() const;

    QSize sizeHint() const override;

    QAccessible::Role accessRole() const override { return QAccessible::Slider; }
    QString accessName() const override { return m_title; }
    QString accessValue() const override { return m_valueText; }
    bool isAdjustable() const override { return true; }
    std::optional<Numeric> accessNumeric() const override { return Numeric{value(), m_range.lower, m_range.upper}; }
    void adjust(int direction) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void write(double v);
    double valueTextWidth() const;
    /// Tells assistive technology the value and its text once per change, however many ways it was set.
    void tell();

    QString m_title;
    Binding<double> m_value;
    Range m_range;
    double m_step;
    QString m_valueText;
    bool m_showsValue;
    /// What assistive technology was last told: the value and its text.
    std::optional<std::pair<double, QString>> m_told;
};

} // namespace gantrix
