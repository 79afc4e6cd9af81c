// GlassStepper: an integer stepper with minus and plus buttons around the value.
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/ControlAccess.h"

class QLineEdit;

namespace gantrix
{

class MotionAnimation;

/// An integer stepper: minus and plus buttons around the value (a rolling number, or a typed entry when `typed`),
/// the arrow keys and the increment and decrement actions. Every value it writes is held inside the range.
/// Assistive technology reads one spin button with the value, its range and its step, told once per change.
class GlassStepper final : public QWidget, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlassStepper)

public:
    struct Range {
        int lower = 0;
        int upper = 0;
    };

    static constexpr double buttonSize = 22;

    GlassStepper(QString title,
        Binding<int> value,
        Range range,
        int step,
        bool typed,
        std::function<QString(int)> valueText,
        QWidget *parent = nullptr);
    ~GlassStepper() override;

    /// `candidate` held inside the range (64-bit, so a step past the ends of int still lands inside).
    static int limited(long long candidate, Range range);
    /// The typed entry's width: 9 per character of the upper bound (at least 3) plus 8.
    static double typedWidth(Range range);

    int value() const { return m_value.get(); }
    bool typed() const { return m_typed; }
    bool canStepDown() const { return value() > m_range.lower; }
    bool canStepUp() const { return value() < m_range.upper; }
    /// Writes value + direction x step, held inside the range.
    void stepBy(int direction);
    /// Re-reads the value after the host changed it.
    void refresh();

    QLineEdit *entry() const { return m_entry; }
    QRectF minusRect() const;
    QRectF plusRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // one spin button with a number, typed or not: the typed entry inside it is its part, its keys the button's
    QAccessible::Role accessRole() const override { return QAccessible::SpinBox; }
    QString accessName() const override { return m_title; }
    QString accessValue() const override { return m_valueText(value()); }
    std::optional<Numeric> accessNumeric() const override
    {
        return Numeric{static_cast<double>(value()),
            static_cast<double>(m_range.lower),
            static_cast<double>(m_range.upper),
            static_cast<double>(m_step)};
    }
    void addAccessStates(QAccessible::State &state) const override;
    bool isAdjustable() const override { return true; }
    void adjust(int direction) override { stepBy(direction); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(long long candidate);
    void commitTyped();
    /// True when the key stepped (Up and Down always, Left and Right only without the typed entry).
    bool handleKey(int key);
    double middleWidth() const;
    void roll(int from);

    QString m_title;
    Binding<int> m_value;
    Range m_range;
    int m_step;
    bool m_typed;
    std::function<QString(int)> m_valueText;
    QLineEdit *m_entry = nullptr;
    int m_shown;
    int m_rolledFrom;
    double m_roll = 1;
    QPointer<MotionAnimation> m_rolling;
};

} // namespace gantrix
