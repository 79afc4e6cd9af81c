// X11 tests of HotKeys: the shared service grabs keys and releases them while held.
#include <cstdlib>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>

#include "GantrixUI/foundation/HotKeys.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using gantrix::HotKeys;
using gantrix::Shortcut;
using M = gantrix::Shortcut::Modifiers;

namespace
{

const auto *const x11 =
    ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment([](int &argc, char **argv) {
        return std::make_unique<QApplication>(argc, argv);
    }));

// True when another X client can take Ctrl+Alt+K for itself, that is when this process does not hold it.
bool anotherClientCanGrabCtrlAltK()
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // K is evdev 37, X11 keycode 45
    xcb_generic_error_t *error = xcb_request_check(other,
        xcb_grab_key_checked(other,
            1,
            root,
            XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
            45,
            XCB_GRAB_MODE_ASYNC,
            XCB_GRAB_MODE_ASYNC));
    std::free(error);
    xcb_disconnect(other);
    return error == nullptr;
}

} // namespace

TEST(HotKeysX11, TheSharedServiceGrabsAndHoldsRelease)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    std::vector<std::string> fired;
    HotKeys &hotKeys = HotKeys::shared();
    EXPECT_TRUE(hotKeys
                    .bind({{"clipboard", Shortcut{40, M::command | M::option}}},
                        [&](const std::string &name) {
                            fired.push_back(name);
                        })
                    .empty());
    ASSERT_EQ(testsupport::runProgram({"xdotool", "key", "ctrl+alt+k"}), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !fired.empty();
    }));
    EXPECT_EQ(fired, std::vector<std::string>{"clipboard"});

    // while the shortcut field records, the keys are free for it
    hotKeys.hold("recording", true);
    EXPECT_TRUE(anotherClientCanGrabCtrlAltK());
    hotKeys.hold("recording", false);
    EXPECT_FALSE(anotherClientCanGrabCtrlAltK());
    ASSERT_EQ(testsupport::runProgram({"xdotool", "key", "ctrl+alt+k"}), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return fired.size() == 2;
    }));

    // an empty table gives the keys back
    EXPECT_TRUE(hotKeys.bind({}, {}).empty());
    EXPECT_TRUE(anotherClientCanGrabCtrlAltK());
}
