// Tests that the kit's controls show when they hold the keyboard: the focus ring around them.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/glass/ControlPaint.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// How far apart two colours are, in the largest of their channels.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(FocusRing, ControlsHoldingTheKeysShowIt)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *label;
        std::function<QWidget *(QWidget *host)> make;
    };
    const Case cases[] = {
        {"a ticked box (filled with the accent)",
            [](QWidget *host) {
                return new TickBox(true, true, {}, host);
            }},
        {"an empty box",
            [](QWidget *host) {
                return new TickBox(false, true, {}, host);
            }},
        {"the shortcut field",
            [](QWidget *host) {
                return new ShortcutField("Hot key", std::nullopt, false, {}, false, host);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget host;
        host.resize(320, 80);
        host.setFocusPolicy(Qt::StrongFocus);
        QWidget *control = c.make(&host);
        control->move(24, 24);
        SeamTestSupport::showActive(host);
        host.setFocus(Qt::OtherFocusReason);
        // just outside the control's left edge, halfway down, where the ring runs and nothing else is drawn
        const QPoint outside(control->x() - 1, control->y() + control->height() / 2);
        const auto pixel = [&host, &outside] {
            const QImage image = host.grab().toImage();
            return image.pixel(outside * image.devicePixelRatio());
        };
        const QRgb before = pixel();

        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_GT(distance(pixel(), before), 64) << "the focus changed nothing on screen";

        host.setFocus(Qt::TabFocusReason);
        EXPECT_EQ(distance(pixel(), before), 0) << "the ring stays after the focus left";
    }
}
