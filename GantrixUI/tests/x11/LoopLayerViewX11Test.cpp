// X11 tests of LoopLayerView: the frames it writes straight into its window are what painting the window gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "GantrixUI/motion/LoopLayerView.h"
#include "GantrixUI/tests/MotionTestSupport.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using gantrix::Loop;
using gantrix::LoopLayerView;
using MotionTestSupport::Shaded;
using testsupport::waitUntil;

// The display and the application come from the program's one X11 environment.

namespace
{

// What the server shows of `area` of `window`, asked over a connection of our own once the toolkit's connection
// has been answered: everything this program sent before is drawn.
QImage serverPicture(const QWidget &window, QRect area)
{
    xcb_connection_t *own = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(other,
        xcb_get_image(other,
            XCB_IMAGE_FORMAT_Z_PIXMAP,
            static_cast<xcb_window_t>(window.winId()),
            static_cast<std::int16_t>(area.x()),
            static_cast<std::int16_t>(area.y()),
            static_cast<std::uint16_t>(area.width()),
            static_cast<std::uint16_t>(area.height()),
            ~0U),
        nullptr);
    QImage picture;
    if (reply != nullptr && xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
        picture = QImage(area.size(), QImage::Format_RGB32);
        std::memcpy(picture.bits(), xcb_get_image_data(reply), static_cast<std::size_t>(picture.sizeInBytes()));
    }
    std::free(reply);
    xcb_disconnect(other);
    return picture;
}

// What painting the whole window now gives in `area`.
QImage painted(QWidget &window, QRect area)
{
    QImage whole(window.size(), QImage::Format_RGB32);
    window.render(&whole);
    return whole.copy(area);
}

} // namespace

TEST(LoopLayerViewX11, FramesWrittenStraightIntoTheWindowMatchItsPaintingAndSurviveAnExpose)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    const MotionTestSupport::LiveMotion live;
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(80, 40);
    auto *page = new Shaded(&window);
    page->setGeometry(0, 0, 80, 40);
    // two frames a round, two seconds each: every other frame is shown without the window painting, and a frame
    // stays long enough to be read back
    auto *view = new LoopLayerView(Loop{4, gantrix::MotionSpec::Curve::bezier(0, 0, 1, 1), false}, false, page);
    view->setTravel(2);
    view->setGeometry(10, 10, 36, 4);
    view->setPaint([](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
        painter.fillRect(QRectF(value.value_or(0) * 30, 0, 6, v.height()), QColor(255, 0, 0, 160));
    });
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        return view->framesShownDirectly() > 0;
    })) << "no frame reached the window straight";
    const QRect strip(view->mapTo(&window, QPoint(0, 0)), view->size());
    const QImage shown = serverPicture(window, strip);
    const QImage truth = painted(window, strip);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, truth);
    EXPECT_NE(truth, painted(window, strip.translated(0, 10))) << "the strip holds its frame";

    // the server asks for the window again: Qt puts back its own picture, which has to hold the frame of now
    int exposes = 0;
    struct Exposes final : QObject {
        int *count;
        explicit Exposes(int *c)
            : count(c)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::Expose ? 1 : 0;
            return false;
        }
    } watch(&exposes);
    window.windowHandle()->installEventFilter(&watch);
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    xcb_clear_area(other, 1, static_cast<xcb_window_t>(window.winId()), 0, 0, 0, 0);
    xcb_flush(other);
    ASSERT_TRUE(waitUntil([&] {
        return exposes > 0;
    }));
    xcb_disconnect(other);
    // the expose's repaint is done once its event has been handled
    QCoreApplication::processEvents();
    EXPECT_EQ(serverPicture(window, strip), painted(window, strip));
    window.close();
}

TEST(LoopLayerViewX11, AViewUnderAnotherOrInAnEffectLeavesItsFramesToTheWindow)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    const MotionTestSupport::LiveMotion live;
    struct Case {
        const char *label;
        std::function<void(QWidget &page, LoopLayerView &view)> dress;
        bool direct;
    };
    const Case cases[] = {
        {"bare", [](QWidget &, LoopLayerView &) {}, true},
        {"a sibling stacked over a corner of it",
            [](QWidget &page, LoopLayerView &) {
                auto *over = new QWidget(&page);
                over->setGeometry(40, 12, 20, 10);
                over->setAutoFillBackground(true);
            },
            false},
        {"an effect on its page",
            [](QWidget &page, LoopLayerView &) {
                page.setGraphicsEffect(new QGraphicsOpacityEffect(&page));
            },
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(80, 40);
        auto *page = new Shaded(&window);
        page->setGeometry(0, 0, 80, 40);
        // a quick march: a round of 14 frames in a quarter of a second
        auto *view = new LoopLayerView(Loop{0.25, gantrix::MotionSpec::Curve::bezier(0, 0, 1, 1), false}, false, page);
        view->setTravel(14);
        view->setGeometry(10, 10, 36, 4);
        view->setPaint([](QPainter &painter, const LoopLayerView &v, std::optional<double> value) {
            painter.fillRect(QRectF(value.value_or(0) * 30, 0, 6, v.height()), QColor(255, 0, 0, 160));
        });
        c.dress(*page, *view);
        window.show();
        // two rounds of frames
        int steps = 0;
        std::optional<double> last;
        ASSERT_TRUE(waitUntil([&] {
            if (view->value() != last) {
                last = view->value();
                ++steps;
            }
            return steps > 28;
        }));
        EXPECT_EQ(view->framesShownDirectly() > 0, c.direct);
        window.close();
    }
}
