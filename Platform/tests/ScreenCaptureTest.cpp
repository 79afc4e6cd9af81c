// Tests of ScreenCapture: capture allowed only where nothing asks.
#include "Platform/ScreenCapture.h"

#include <gtest/gtest.h>

TEST(ScreenCapture, AllowsCaptureOnlyWhereNothingAsks)
{
    struct Case {
        std::string_view session;
        bool x11;
        bool wayland;
        bool expected;
    };
    // A Wayland session, or a Wayland display next to X11, refuses capture. X11 alone allows it
    // even with no session type named, and neither display refuses.
    const Case cases[] = {
        {"x11", true, false, true},
        {"wayland", true, true, false},
        {"wayland", false, true, false},
        {"", true, false, true},
        {"", true, true, false},
        {"tty", false, false, false},
    };
    for (const auto &c : cases) {
        // The trace joins the three inputs, so a failure names the case that broke.
        SCOPED_TRACE(testing::Message() << c.session << c.x11 << c.wayland);
        EXPECT_EQ(platform::ScreenCapture::preflight(c.session, c.x11, c.wayland), c.expected);
    }
}
