// The picker of a real instance on an X server of its own, with the pointer at a known place: the picker's home
// (Chrome, Firefox and Brave; Brave while paused) and the keys from a second X client (xdotool), as from a keyboard.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include "Brantle/tests/x11/LiveInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"

namespace brantle::x11test
{

using testsupport::waitUntil;

inline const QPoint pointer(400, 300);

// The picker's home (Chrome, Firefox and Brave; Brave while paused), with the pointer at a known place.
class PickerX11 : public testsupport::PickerInstance<testsupport::LiveInstanceTest>
{
protected:
    void SetUp() override
    {
        PickerInstance::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
    }

    // The picker's window while it is on screen, and whether it holds the keyboard; none when it is not shown.
    struct Shown {
        QRect frame;
        bool focused = false;
    };
    std::optional<Shown> pickerWindow() const
    {
        const std::optional<std::string> id = visibleWindow(QStringLiteral("Brantle Picker"));
        if (!id) {
            return std::nullopt;
        }
        const std::optional<QRect> frame = windowFrame(*id);
        if (!frame) {
            return std::nullopt;
        }
        return Shown{*frame, focusedWindow() == id};
    }

    // The picker's frame once it is on screen and has the keyboard: keys typed before that go elsewhere, however
    // soon after the window appears.
    std::optional<QRect> waitForPicker()
    {
        std::optional<QRect> frame;
        waitUntil(
            [&] {
                const std::optional<Shown> shown = pickerWindow();
                if (shown && shown->focused) {
                    frame = shown->frame;
                }
                return frame.has_value();
            },
            deadline);
        return frame;
    }

    void waitForPickerGone()
    {
        EXPECT_TRUE(waitUntil(
            [this] {
                return !pickerWindow();
            },
            deadline));
    }

    void key(const std::string &keys) const
    {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromStdString(keys)})) << "xdotool key " << keys;
    }

    // Key 1 opens `link` with the first choice, Chrome, and the picker leaves.
    void openWithFirstChoice(const std::string &link)
    {
        key("1");
        ASSERT_TRUE(waitUntil(
            [&] {
                return opened("google-chrome", link);
            },
            deadline));
        waitForPickerGone();
    }
};

} // namespace brantle::x11test
