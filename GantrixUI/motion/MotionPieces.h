// Small animated pieces: PulseDot, PulseGlyph, FlowDashes, CheckDraw and RollingNumber.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/motion/LoopLayerView.h"
#include "GantrixUI/motion/MotionParts.h"

namespace gantrix
{

class MotionAnimation;

/// The loops and shapes of the small animated pieces, as plain numbers.
namespace PieceLoops
{
/// The dot's breath: 0.9 s ease-in-out there and back (1.8 s in all).
Loop dotPulse();
/// The glyph's swell: 1.1 s ease-in-out there and back.
Loop glyphPulse();
/// How far the dashes move in one march, in points: one whole period of a 3-point dash and an 11-point gap.
constexpr double dashPeriod = 14;
/// One march of the dashes over a whole 3 + 11 period at `cyclesPerSecond`, linear; none at 0 or below.
std::optional<Loop> dashMarch(double cyclesPerSecond);

/// The dot's opacity at a loop value: 1 down to 0.35; 1 while it rests.
double dotOpacity(std::optional<double> value);
/// The glyph's scale (0.94 to 1.08) and opacity (0.75 to 1) at a loop value; plain size and full opacity at rest.
struct GlyphPose {
    double scale = 1;
    double opacity = 1;
    bool operator==(const GlyphPose &) const = default;
};
GlyphPose glyphPose(std::optional<double> value);
/// The dashes' phase at a loop value: 0 down to -`dashPeriod` (marching from the start towards the end).
double dashPhase(std::optional<double> value);

/// The check's line width on a disc of side `d`: a tenth of it, at least 1.5.
double checkLineWidth(double d);
/// The check's three points on a disc of side `d`, from its top-left corner.
std::array<QPointF, 3> checkPoints(double d);
} // namespace PieceLoops

/// Base of the small animated pieces: follows its environment (accent, appearance, reduced motion, offscreen),
/// lets clicks through and is hidden from accessibility. Offscreen it draws its still picture and holds no loop view.
class MotionPiece : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MotionPiece)

public:
    explicit MotionPiece(QWidget *parent = nullptr);
    ~MotionPiece() override;

    /// The view running the live loop; none while the piece is drawn still.
    LoopLayerView *loopView() const { return m_loopView; }

protected:
    /// Rebuilds the piece for its environment; runs at construction and whenever the environment changes.
    virtual void refresh() = 0;
    /// Makes the loop view when there is none (with `loop`), else leaves it; drops it when `live` is false.
    LoopLayerView *liveView(bool live, std::optional<Loop> loop, bool reduceMotion);

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<LoopLayerView> m_loopView;
};

/// A round accent dot that breathes while something is awaited; it stands at full opacity under reduced motion.
class PulseDot final : public MotionPiece
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PulseDot)

public:
    explicit PulseDot(double size, QWidget *parent = nullptr);
    ~PulseDot() override;

protected:
    void refresh() override;
    void paintEvent(QPaintEvent *event) override;
};

/// A symbol that gently swells and brightens in a loop; a name the symbol table lacks draws nothing.
class PulseGlyph final : public MotionPiece
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PulseGlyph)

public:
    PulseGlyph(std::string symbol, double size, QColor color, QWidget *parent = nullptr);
    ~PulseGlyph() override;

protected:
    void refresh() override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
    double m_size;
    QColor m_color;
};

/// A dashed line between two unit points of its area (x from the left, y from the top) whose dashes march from
/// `from` to `to`; it takes the whole area it is given.
class FlowDashes final : public MotionPiece
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowDashes)

public:
    FlowDashes(QPointF from,
        QPointF to,
        QColor color,
        double cyclesPerSecond,
        double lineWidth,
        QWidget *parent = nullptr);
    ~FlowDashes() override;

    /// Changes the march's speed; the same speed leaves a running march alone.
    void setCyclesPerSecond(double cyclesPerSecond);
    double cyclesPerSecond() const { return m_cyclesPerSecond; }
    /// Draws the dashes in `color` from the next frame on, without touching the march.
    void setColor(const QColor &color);
    /// Clips the dashes to the capsule of the piece's rectangle, for dashes that run along a bar.
    void setClipsToCapsule(bool clips);

protected:
    void refresh() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLine(QPainter &painter, const QSizeF &area, double phase) const;

    QPointF m_from;
    QPointF m_to;
    QColor m_color;
    double m_cyclesPerSecond;
    double m_lineWidth;
    bool m_clipsToCapsule = false;
};

/// An accent disc on which a check mark draws itself once, after `play`.
class CheckDrawView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckDrawView)

public:
    /// The disc's gradient and the mark's ink.
    struct Colors {
        DynamicColor top;
        DynamicColor bottom;
        DynamicColor ink;
        bool operator==(const Colors &) const = default;
    };

    CheckDrawView(Colors colors, bool reduceMotion, QWidget *parent = nullptr);
    ~CheckDrawView() override;

    /// Draws the mark once: the disc grows in while the mark strokes itself; under reduced motion the disc only
    /// fades in (0.15 s) with the mark already complete.
    void play();
    /// True once the mark, disc and view rest in their finished state.
    bool isComplete() const;

    const Colors &colors() const { return m_colors; }
    /// New colours show at the next paint.
    void setColors(Colors colors);
    /// Read at the next `play`.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }

    /// What is drawn now, running animations included.
    double discOpacity() const;
    double discScale() const;
    double strokeEnd() const;
    /// The running animation under "fade", "grow" or "stroke"; none once it has ended.
    MotionAnimation *animation(std::string_view key) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double presented(std::string_view key, double model, double from) const;
    void add(std::string key, MotionAnimation *animation);

    Colors m_colors;
    bool m_reduceMotion;
    double m_discOpacity = 0;
    double m_discScale = 1;
    double m_strokeEnd = 1;
    std::map<std::string, QPointer<MotionAnimation>, std::less<>> m_animations;
};

/// The check mark piece: a still finished disc offscreen, else a `CheckDrawView` that plays once when made.
class CheckDraw final : public MotionPiece
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckDraw)

public:
    explicit CheckDraw(double size, QWidget *parent = nullptr);
    ~CheckDraw() override;

    /// The live view; none while drawn still.
    CheckDrawView *drawView() const { return m_view; }

protected:
    void refresh() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<CheckDrawView> m_view;
};

/// Paints the still finished check disc in `rect` (a square of its shorter side): the accent gradient with the
/// "checkmark" symbol at `markScale` of the side in the on-accent ink.
void paintCheckDisc(QPainter &painter, const QRectF &rect, const Accent &accent, ColorScheme scheme, double markScale);

/// A number in text whose changed characters roll to the new value (0.6 s ease-out); under reduced motion it
/// changes at once. The text is shown as given.
class RollingNumber final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RollingNumber)

public:
    RollingNumber(double value, QString text, QFont font, QWidget *parent = nullptr);
    ~RollingNumber() override;

    double value() const { return m_value; }
    const QString &text() const { return m_text; }
    /// Shows `text` for `value`; a different value rolls the characters that changed.
    void setValue(double value, QString text);
    /// Draws in `ink` for the view's colour scheme instead of the palette's text colour.
    void setInk(DynamicColor ink);
    /// The roll under way; none at rest.
    MotionAnimation *roll() const { return runningOrNull(m_roll); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    QString m_text;
    QString m_previous;
    bool m_rising = true;
    QFont m_font;
    std::optional<DynamicColor> m_ink;
    QPointer<MotionAnimation> m_roll;
};

} // namespace gantrix
