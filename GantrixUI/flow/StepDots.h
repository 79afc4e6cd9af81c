// StepDots: the row of dots marking the current step of a sequence.
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

class MotionAnimation;

/// A row of dots showing which step of a sequence is current: the current one a wide accent capsule, the ones
/// before it in the secondary ink, the ones after it faint. Changes of the current step spring (not under reduce
/// motion).
class StepDots final : public QWidget, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepDots)

public:
    enum class Fill {
        accent,
        done,
        ahead,
    };

    StepDots(int count, int current, QWidget *parent = nullptr);
    ~StepDots() override;

    int count() const { return m_count; }
    int current() const { return m_current; }
    void setCurrent(int current);

    /// The resting width of each dot: 22 for the current step, 7 for the others.
    static std::vector<double> widths(int count, int current);
    /// The fill of each dot.
    static std::vector<Fill> fills(int count, int current);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessRole() const override { return QAccessible::StaticText; }
    QString accessName() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int m_count;
    int m_current;
    int m_previous;
    double m_progress = 1;
    QPointer<MotionAnimation> m_spring;
};

} // namespace gantrix
