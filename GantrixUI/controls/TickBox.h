// TickBoxMark, TickBox, a three-state tick button, and TickToggle, a labelled on/off toggle.
#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QPointer>

#include "GantrixKit/ListSelection.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/Tokens.h"

namespace gantrix
{

class MotionAnimation;

/// The kit's 17 x 17 tick mark for a three-state value.
struct TickBoxMark {
    /// What the mark is drawn with.
    enum class Fill {
        accent,
        subtle,
    };
    enum class Glyph {
        none,
        check,
        bar,
    };
    struct MarkLook {
        Fill fill = Fill::subtle;
        const DynamicColor *border = nullptr; ///< none: white
        double borderOpacity = 1;
        double borderWidth = 1;
        Glyph glyph = Glyph::none;
    };

    static constexpr double side = 17;
    static constexpr double radius = 5;

    /// The look of a state: a ticked or mixed mark is accent-filled with a faint white border; an empty one is subtle
    /// with a 1.25-point border, in the stronger ink when disabled.
    static MarkLook look(TickState state, bool enabled);
    /// Draws the mark into the 17 x 17 square `rect`; `focused` adds the kit's keyboard focus ring around it (its
    /// widget casts the part past its edges).
    static void paint(QPainter &painter,
        const QRectF &rect,
        TickState state,
        bool enabled,
        bool focused,
        const Accent &accent,
        ColorScheme scheme);
};

/// A tick box: a button showing the mark of the state its host gives. A click runs `toggle` and changes nothing by
/// itself; the host changes the state with `setState`, and the mark follows with the standard spring.
class TickBox final : public QAbstractButton, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TickBox)

public:
    TickBox(std::optional<QString> label,
        TickState state,
        bool enabled,
        std::function<void()> toggle,
        QWidget *parent = nullptr);
    /// The box of an on/off value, without a label of its own.
    TickBox(bool isOn, bool enabled, std::function<void()> toggle, QWidget *parent = nullptr);
    ~TickBox() override;

    TickState state() const { return m_state; }
    void setState(TickState state);
    const std::optional<QString> &label() const { return m_label; }
    QSize sizeHint() const override { return QSize(17, 17); }

    QAccessible::Role accessRole() const override { return QAccessible::CheckBox; }
    QString accessName() const override;
    QString accessValue() const override;
    void addAccessStates(QAccessible::State &state) const override;
    void press() override { click(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_label;
    TickState m_state;
    TickState m_previous;
    std::function<void()> m_toggle;
    QPointer<MotionAnimation> m_fade;
    double m_progress = 1;
};

/// An on/off toggle drawn as the tick mark followed by its label (the label is left out where the environment
/// hides labels); clicking the mark or the label flips it.
class TickToggle final : public QAbstractButton, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TickToggle)

public:
    explicit TickToggle(const QString &label, bool isOn = false, QWidget *parent = nullptr);
    ~TickToggle() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessRole() const override { return QAccessible::CheckBox; }
    QString accessName() const override { return text(); }
    QString accessValue() const override;
    void addAccessStates(QAccessible::State &state) const override;
    void press() override { click(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animate(bool from);

    bool m_previous;
    QPointer<MotionAnimation> m_fade;
    double m_progress = 1;
};

} // namespace gantrix
