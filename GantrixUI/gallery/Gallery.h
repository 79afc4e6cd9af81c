// What the gallery's groups share: the stage a piece is drawn on and one render of a piece in a named state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "GantrixKit/Palette.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"

namespace gallery
{

using gantrix::ColorScheme;

/// A window-coloured backdrop that paints its own content on top.
class Stage final : public QWidget
{
public:
    using Paint = std::function<void(QPainter &, ColorScheme)>;

    Stage(QSize size, ColorScheme scheme, Paint paint = {})
        : m_paint(std::move(paint))
    {
        setFixedSize(size);
        gantrix::ViewEnv::setColorScheme(this, scheme);
        gantrix::ViewEnv::setAccent(this, gantrix::Accent(gantrix::AccentPair::brantle()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = gantrix::ViewEnv::of(this).colorScheme;
        QPainter painter(this);
        QLinearGradient window(0, 0, 0, height());
        window.setColorAt(0, gantrix::Surface::windowTop().resolve(scheme));
        window.setColorAt(1, gantrix::Surface::windowBottom().resolve(scheme));
        painter.fillRect(rect(), window);
        if (m_paint) {
            painter.setRenderHint(QPainter::Antialiasing);
            m_paint(painter, scheme);
        }
    }

private:
    Paint m_paint;
};

/// One picture: `make` builds the piece on its stage in a colour scheme; `after` runs once it was grabbed; `probe`
/// looks at the picture and says what is wrong with it (empty when nothing is).
struct Render {
    std::string piece;
    std::string state;
    std::function<std::unique_ptr<QWidget>(ColorScheme)> make;
    std::function<void(QWidget &)> after = {};
    std::function<std::string(QWidget &, const QImage &, ColorScheme)> probe = {};
};

/// The picture's colour at `point` of `widget` (a child of the grabbed `root`, or the root itself).
QColor pixelAt(const QWidget &root, const QImage &image, const QWidget &widget, QPointF point);
/// How far apart two colours are: the sum of the channels' differences.
int colorDistance(const QColor &a, const QColor &b);
/// The box, in `root`'s coordinates, of what is drawn in the part `within` of `widget` (its own coordinates; all of
/// it when empty) and stands out from that part's ground (the colour most of its outline has): the pixels at least
/// `share` as far from the ground as the farthest one (half: the letters' cores, not their soft edges). None when the
/// part is one colour.
std::optional<QRect>
inkBox(const QWidget &root, const QImage &image, const QWidget &widget, QRect within = {}, double share = 0.5);
/// What is wrong when two baselines, each the bottom of a box of ink with no descenders (`what` names them), are not
/// on one row of pixels (empty when nothing is).
std::string sameBaseline(const std::string &what, std::optional<QRect> first, std::optional<QRect> second);
/// What is wrong with a one-line `text` too long for its room (empty when nothing is): it and the pieces holding it
/// must stay inside the stage, and it must end inside its room, cut before its last column (an ellipsis), never
/// through a letter at the edge.
std::string cutInsideItsRoom(const QWidget &stage, const QImage &image, const QWidget &text);

/// What is wrong with the room between a glow switch's label and its track (empty when nothing is): on the rows of
/// `label` (the switch itself, or the row title standing for its label; a child of the grabbed `root`), the label's
/// last ink ends at least the switch's room (12, a gap of 8, 12) before the track.
std::string roomBeforeTrack(const QWidget &root, const QImage &image, const QWidget &label, const QWidget &toggle);
/// Draws every render light and dark to <argv[1] or <build>/gallery>/<piece>-<state>-<light|dark>.png and fails
/// when a picture is empty or has the wrong size. `renders` runs once the application exists.
int run(int argc, char **argv, const std::function<std::vector<Render>()> &renders);

/// Each group of pieces lists its renders in a file of its own; the gallery draws them all, light and dark.
std::vector<Render> glassWindowRenders();
std::vector<Render> glassControlRenders();
std::vector<Render> motionPieceRenders();
std::vector<Render> taskFlowRenders();
std::vector<Render> listRenders();
std::vector<Render> kitSettingsRenders();

} // namespace gallery
