// The basic glass controls: PillButton, GlowSwitch and SectionLabel.
#pragma once

#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include "GantrixUI/foundation/Tokens.h"

namespace gantrix
{

class MotionAnimation;

/// A capsule push button in a quiet or a prominent (accent-filled) form and a normal or large size; optionally with
/// a symbol before its title.
class PillButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillButton)
public:
    /// How the button looks in one state.
    struct Style {
        bool accentFill = false; ///< the accent gradient, else `fill`
        DynamicColor fill; ///< the quiet fill
        QColor border; ///< the 1-point border inside the capsule (scheme resolved)
        double shadowOpacity = 0; ///< the accent glow under a prominent button; 0 for none
        double opacity = 1;
        double scale = 1;
        bool operator==(const Style &) const = default;
    };
    /// The look of a button that is `prominent`, `pressed` and `enabled`, with reduce motion as given.
    static Style look(bool prominent, bool pressed, bool enabled, bool reduceMotion, ColorScheme scheme);
    /// The label font: system 13 semibold when large, else 12 semibold.
    static QFont labelFont(bool large);
    /// The padding left and right, and top and bottom.
    static QSizeF padding(bool large) { return large ? QSizeF(20, 9) : QSizeF(14, 6); }

    PillButton(const QString &title, bool prominent, bool large, QWidget *parent = nullptr);

    bool prominent() const { return m_prominent; }
    /// Switches between the accent look (with its glow) and the quiet one.
    void setProminent(bool prominent);
    bool large() const { return m_large; }
    /// A symbol (theme symbol name) drawn 16 points wide before the title; empty for none.
    void setSymbol(std::string symbol);
    /// Draws a chevron after the title, for a button that leads somewhere.
    void setChevron(bool chevron);
    /// How far the press has gone (0 up, 1 fully pressed), animated over 0.12 s.
    double pressProgress() const { return m_press; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;

private:
    /// The capsule's scale now: 0.97 when fully pressed, unless motion is reduced.
    double pressScale() const;
    void animatePress(bool down);
    /// Puts the press's scale and fade on the widget's motion state, which draws its glow with it.
    void showPress();
    /// Sets the accent glow the button's look asks for; `now` repaints at once, else once control is back.
    void showGlow(bool now);

    bool m_prominent;
    bool m_large;
    std::string m_symbol;
    bool m_chevron = false;
    double m_press = 0;
    QPointer<MotionAnimation> m_pressAnimation;
};

/// A toggle drawn as a 38 x 22 capsule switch that glows in the accent colour when on, with the label before it
/// (unless the environment hides labels). Clicking or Space flips it.
class GlowSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlowSwitch)
public:
    static constexpr double trackWidth = 38;
    static constexpr double trackHeight = 22;
    static constexpr double knobInset = 2.5;
    /// The least room between the label and the track: 12, a flexible gap of at least 8, and 12.
    static constexpr double labelGap = 12 + 8 + 12;

    explicit GlowSwitch(const QString &label, QWidget *parent = nullptr);

    /// The accessibility value: "On" or "Off".
    static QString valueText(bool on);
    /// The knob's left edge within the track at travel `t` (0 off, 1 on).
    static double knobX(double t) { return knobInset + t * (trackWidth - trackHeight); }
    /// Where the knob is now (0 off, 1 on; a spring may pass the ends).
    double travel() const { return m_travel; }
    /// Whether the label is shown (the environment's labels are not hidden).
    bool showsLabel() const;
    /// The label's font and ink; system 13 in the primary ink unless the host gives its own.
    void setLabelLook(const QFont &font, const DynamicColor &ink);
    /// The 38 x 22 track at the switch's trailing end, centred vertically; the label and its room stand before it.
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void checkStateSet() override;
    void nextCheckState() override;
    bool event(QEvent *event) override;

private:
    void moveKnob();
    // puts the knob where the value says at once: a switch not on screen shows its value when it appears
    void settleKnob();

    QFont m_labelFont = Font::plain13();
    DynamicColor m_labelInk = Ink::primary();
    double m_travel = 0;
    double m_from = 0;
    QPointer<MotionAnimation> m_knobAnimation;
};

/// A small heading: the text upper-cased in system 11 semibold, tracked 0.6, in the tertiary ink.
class SectionLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionLabel)
public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
    /// The text as shown.
    static QString shown(const QString &text);
    /// The font: system 11 semibold with 0.6 of letter spacing.
    static QFont font();

protected:
    bool event(QEvent *event) override;

private:
    void restyle();
};

} // namespace gantrix
