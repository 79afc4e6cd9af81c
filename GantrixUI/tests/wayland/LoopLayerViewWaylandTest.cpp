// Wayland tests of LoopLayerView: the frames it lays over its window are what painting the window gives, as the
// compositor really shows them.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "GantrixUI/motion/LoopLayerView.h"
#include "GantrixUI/tests/MotionTestSupport.h"
#include "GantrixUI/tests/wayland/KitWayland.h"
#include "testsupport/WaitUntil.h"

using gantrix::Loop;
using gantrix::LoopLayerView;
using MotionTestSupport::Shaded;
using testsupport::waitUntil;

namespace
{

// True when the two colours differ by at most `by` in each channel.
bool near(QRgb a, QRgb b, int by)
{
    return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by
        && std::abs(qBlue(a) - qBlue(b)) <= by;
}

// True when `picture` appears somewhere in `screen`. A gradient painted again in part may round a channel by one
// or two: a missing, doubled or misplaced dash changes far more.
bool holds(const QImage &screen, const QImage &picture)
{
    constexpr int rounding = 2;
    for (int y = 0; y + picture.height() <= screen.height(); ++y) {
        for (int x = 0; x + picture.width() <= screen.width(); ++x) {
            bool same = near(screen.pixel(x, y), picture.pixel(0, 0), rounding);
            for (int line = 0; same && line < picture.height(); ++line) {
                const auto *shown = reinterpret_cast<const QRgb *>(screen.constScanLine(y + line)) + x;
                const auto *painted = reinterpret_cast<const QRgb *>(picture.constScanLine(line));
                for (int column = 0; same && column < picture.width(); ++column) {
                    same = near(shown[column], painted[column], rounding);
                }
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

// True when the compositor's output shows `window` as painting the whole of it now gives. The event loop does not
// run meanwhile, so no frame changes while the screen is read.
bool shownAsPainted(QWidget &window)
{
    QImage truth(window.size(), QImage::Format_RGB32);
    window.render(&truth);
    const QTemporaryDir folder;
    const QString shot = folder.filePath(QStringLiteral("screen.ppm"));
    if (QProcess::execute(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), shot}) != 0) {
        ADD_FAILURE() << "grim could not read the screen";
        return true;
    }
    return holds(QImage(shot).convertToFormat(QImage::Format_RGB32), truth);
}

} // namespace

TEST(LoopLayerViewWayland, FramesLaidOverTheWindowMatchItsPaintingAcrossAHide)
{
    if (!KitWayland::failure().empty()) {
        FAIL() << KitWayland::failure();
    }
    const MotionTestSupport::LiveMotion live;
    QWidget window;
    // a fixed size: the compositor floats it instead of tiling it across the screen
    window.setFixedSize(90, 40);
    auto *page = new Shaded(&window);
    page->setGeometry(0, 0, 90, 40);
    // two frames a round, a second each
    auto *view = new LoopLayerView(Loop{2, gantrix::MotionSpec::Curve::bezier(0, 0, 1, 1), false}, false, page);
    view->setTravel(2);
    view->setGeometry(17, 11, 36, 4);
    view->setPaint([](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
        painter.fillRect(QRectF(value.value_or(0) * 30, 0, 6, v.height()), QColor(255, 0, 0, 160));
    });
    for (const char *round : {"first shown", "shown again after a hide"}) {
        SCOPED_TRACE(round);
        window.show();
        const long long before = view->framesShownDirectly();
        // the second frame laid over the window comes on its own, after the one its window's frame placed
        ASSERT_TRUE(waitUntil([&] {
            return view->framesShownDirectly() >= before + 2;
        })) << "no frame was laid over the window";
        EXPECT_TRUE(waitUntil([&] {
            return shownAsPainted(window);
        })) << "the screen does not show the window as it paints";
        window.hide();
        ASSERT_TRUE(waitUntil([&] {
            return !view->isRunning();
        }));
    }
}
