// Tests of the pointer's presses on the whole display on Xvfb, with the clicks sent by another client (XTEST): on the
// desktop, in another program's window, under another program's grab; the wheel and an idle watch tell nothing.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Platform/PointerPresses.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using platform::PointerPresses;

namespace
{

// Another program on the display: a window of its own that takes the clicks on it, or a grab of the pointer.
class OtherProgram final
{
public:
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // A window at 100,100 (200 x 150) that takes the presses on it.
    void mapWindow()
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
        xcb_create_window(m_connection,
            XCB_COPY_FROM_PARENT,
            window,
            m_root,
            100,
            100,
            200,
            150,
            0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT,
            XCB_CW_EVENT_MASK,
            &events);
        xcb_map_window(m_connection, window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // True when the server gave this program the pointer, as a window manager takes it while it moves a window.
    bool grabPointer()
    {
        const std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)> reply(xcb_grab_pointer_reply(m_connection,
                                                                                        xcb_grab_pointer(m_connection,
                                                                                            0,
                                                                                            m_root,
                                                                                            XCB_EVENT_MASK_BUTTON_PRESS,
                                                                                            XCB_GRAB_MODE_ASYNC,
                                                                                            XCB_GRAB_MODE_ASYNC,
                                                                                            XCB_NONE,
                                                                                            XCB_NONE,
                                                                                            XCB_CURRENT_TIME),
                                                                                        nullptr),
            &std::free);
        return reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

// Clicks button `button` at 150,150 from another client, as a user would (press and release at once).
void click(int button)
{
    ASSERT_EQ(testsupport::runProgram({"xdotool", "mousemove", "150", "150", "click", std::to_string(button)}), 0);
}

} // namespace

TEST(PointerPresses, TellsEachClickAnywhereWhateverTakesIt)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    enum class Under {
        desktop,
        window,
        grab
    };
    struct Case {
        const char *name;
        Under under;
    };
    const Case cases[] = {
        {"the desktop's background", Under::desktop},
        {"another program's window", Under::window},
        {"another program holding the pointer", Under::grab},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OtherProgram other;
        if (c.under == Under::window) {
            other.mapWindow();
        } else if (c.under == Under::grab) {
            ASSERT_TRUE(other.grabPointer());
        }
        PointerPresses presses;
        std::vector<int> told;
        QObject::connect(&presses, &PointerPresses::pressed, [&told](int button) {
            told.push_back(button);
        });
        ASSERT_TRUE(presses.watch());
        EXPECT_TRUE(presses.watching());
        click(1);
        EXPECT_TRUE(testsupport::waitUntil([&told] {
            return !told.empty();
        }));
        // the wheel's turn is no click: presses come in order, so the next one told is the other button's
        click(4);
        click(3);
        EXPECT_TRUE(testsupport::waitUntil([&told] {
            return told.size() >= 2;
        }));
        EXPECT_EQ(told, (std::vector<int>{1, 3}));
    }
}

TEST(PointerPresses, TellsNothingWhileItDoesNotWatch)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    PointerPresses presses;
    std::vector<int> told;
    QObject::connect(&presses, &PointerPresses::pressed, [&told](int button) {
        told.push_back(button);
    });
    ASSERT_TRUE(presses.watch());
    presses.stop();
    EXPECT_FALSE(presses.watching());
    click(1);
    // watching again: only the click after it is told
    ASSERT_TRUE(presses.watch());
    click(2);
    EXPECT_TRUE(testsupport::waitUntil([&told] {
        return !told.empty();
    }));
    EXPECT_EQ(told, std::vector<int>{2});
}
