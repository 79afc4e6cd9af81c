// Tests of FirstBaseline: the baseline it gives a font is where a one-line text of that font is really drawn.
#include "GantrixUI/foundation/FirstBaseline.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionPieces.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// Letters that end on the baseline: no descender, no overshoot below it.
const QString flatBottoms = QStringLiteral("HIL");

/// The last row of `widget`, drawn at its own size, whose ink covers at least half a pixel; -1 when none does.
int lastInkRow(QWidget &widget)
{
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= 128) {
                last = y;
                break;
            }
        }
    }
    return last;
}

} // namespace

// Pieces lined up by `FirstBaseline::of` stand on one row of pixels: for every size and weight, a label's and a
// rolling number's letters end the same distance from the baseline it gives.
TEST(FirstBaseline, IsWhereALineOfTheFontIsDrawn)
{
    SeamTestSupport::ensureApplication();
    std::optional<int> above;
    for (int pixels = 9; pixels <= 30; ++pixels) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            font.setPixelSize(pixels);
            font.setWeight(weight);
            InkLabel label(flatBottoms, font, Ink::primary());
            RollingNumber number(0, flatBottoms, font);
            for (QWidget *piece : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&number)}) {
                SCOPED_TRACE(std::to_string(pixels) + " px, weight " + std::to_string(weight) + ", "
                    + (piece == &label ? "label" : "number"));
                const int ink = lastInkRow(*piece);
                ASSERT_GE(ink, 0) << "nothing drawn";
                // the first piece sets how far above the baseline letters end; every other one must agree
                const int apart = FirstBaseline::of(font) - ink;
                if (!above) {
                    above = apart;
                }
                EXPECT_EQ(apart, *above);
            }
        }
    }
}
