// Tests of X11 hot keys and key reading on Xvfb: grabs, lock keys, refusals, replacing and layouts.
#include "Platform/X11HotKeys.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "GantrixKit/KeyNames.h"
#include "Platform/KeyAdapter.h"
#include "Platform/KeyLayout.h"
#include "Platform/tests/MacKeyPrinter.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "testsupport/WaitUntil.h"

using gantrix::Shortcut;
using M = gantrix::Shortcut::Modifiers;
using platform::X11HotKeys;

namespace
{

const auto *const x11 = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment);

// X11 keycodes (evdev + 8)
constexpr std::uint8_t keycodeJ = 44;
constexpr std::uint8_t keycodeK = 45;
const Shortcut ctrlAltJ{38, M::command | M::option};
const Shortcut ctrlAltK{40, M::command | M::option};

xcb_connection_t *qtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Sends keys from a second X client (XTEST), as a user's keyboard would.
void sendKeys(const std::string &keys)
{
    ASSERT_EQ(testsupport::runProgram({"xdotool", "key", keys}), 0) << "xdotool key " << keys;
}

/// Another X client on the same display, grabbing keys for itself.
class OtherClient final
{
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    /// True when the server gave this client the combination.
    bool grab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t *m_connection;
};

class X11HotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(testsupport::x11Failure(), "");
        m_grabber = std::make_unique<X11HotKeys>(qtConnection());
        m_grabber->pressed = [this](std::uint32_t id) {
            m_pressed.push_back(id);
        };
    }

    bool waitForPresses(std::size_t count)
    {
        return testsupport::waitUntil([&] {
            return m_pressed.size() >= count;
        });
    }

    std::unique_ptr<X11HotKeys> m_grabber;
    std::vector<std::uint32_t> m_pressed;
};

} // namespace

TEST_F(X11HotKeysTest, GrabbedKeysFireWhereverTheyArePressed)
{
    ASSERT_TRUE(
        m_grabber->replace({{1, "clipboard", ctrlAltK}, {2, "other", Shortcut{122, M::control | M::shift}}}).empty());
    // keys that are not bound, or lack a modifier, fire nothing; the bound ones fire once each, in order
    sendKeys("ctrl+k");
    sendKeys("alt+k");
    sendKeys("super+shift+F1");
    sendKeys("ctrl+alt+k");
    ASSERT_TRUE(waitForPresses(2));
    sendKeys("ctrl+alt+k");
    ASSERT_TRUE(waitForPresses(3));
    EXPECT_EQ(m_pressed, (std::vector<std::uint32_t>{2, 1, 1}));
}

TEST_F(X11HotKeysTest, FiresWithCapsLockAndNumLockOn)
{
    ASSERT_TRUE(m_grabber->replace({{4, "clipboard", ctrlAltK}}).empty());
    const std::vector<std::vector<std::string>> locks{{"Caps_Lock"}, {"Num_Lock"}, {"Caps_Lock", "Num_Lock"}};
    std::size_t expected = 0;
    for (const auto &on : locks) {
        SCOPED_TRACE(on.size());
        for (const std::string &lock : on) {
            sendKeys(lock);
        }
        sendKeys("ctrl+alt+k");
        ASSERT_TRUE(waitForPresses(++expected));
        // toggle the locks off again
        for (const std::string &lock : on) {
            sendKeys(lock);
        }
    }
    EXPECT_EQ(m_pressed, (std::vector<std::uint32_t>{4, 4, 4}));
}

TEST_F(X11HotKeysTest, KeysAnotherClientHoldsAreRefused)
{
    OtherClient other;
    ASSERT_TRUE(other.grab(keycodeJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    // the refused key does not stop the others
    EXPECT_EQ(m_grabber->replace({{1, "j", ctrlAltJ}, {2, "k", ctrlAltK}}), (std::set<std::uint32_t>{1}));
    sendKeys("ctrl+alt+j");
    sendKeys("ctrl+alt+k");
    ASSERT_TRUE(waitForPresses(1));
    EXPECT_EQ(m_pressed, (std::vector<std::uint32_t>{2}));
    // one combination twice: only the first binding gets it
    EXPECT_EQ(m_grabber->replace({{1, "k", ctrlAltK}, {2, "again", ctrlAltK}}), (std::set<std::uint32_t>{2}));
    // the lock variants that were granted for the refused key were given back
    EXPECT_TRUE(other.grab(keycodeJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2));
}

TEST_F(X11HotKeysTest, ReplacingReleasesEveryVariant)
{
    ASSERT_TRUE(m_grabber->replace({{1, "k", ctrlAltK}}).empty());
    const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    {
        OtherClient other;
        for (const std::uint16_t lock : variants) {
            EXPECT_FALSE(other.grab(keycodeK, mods | lock)) << lock;
        }
    }
    EXPECT_TRUE(m_grabber->replace({}).empty());
    OtherClient other;
    for (const std::uint16_t lock : variants) {
        EXPECT_TRUE(other.grab(keycodeK, mods | lock)) << lock;
    }
}

TEST_F(X11HotKeysTest, KeysAreNamedInTheCurrentLayout)
{
    struct Case {
        std::uint16_t code;
        std::optional<std::string> us;
        std::optional<std::string> german;
    };
    const Case cases[] = {
        {40, "k", "k"},
        {16, "y", "z"},
        {18, "1", "1"},
        {41, ";", "ö"},
        {49, std::nullopt, std::nullopt}, // a space is trimmed away
        {36, std::nullopt, std::nullopt}, // Return types a control character
        {24, "=", std::nullopt}, // the German key there is a dead key
        {63, std::nullopt, std::nullopt}, // no such key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::KeyLayout::keyText(c.code), c.us);
    }
    ASSERT_EQ(testsupport::runProgram({"setxkbmap", "de"}), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::KeyLayout::keyText(c.code), c.german);
    }
    ASSERT_EQ(testsupport::runProgram({"setxkbmap", "us"}), 0);
}

namespace
{

/// A window that turns the key presses it gets into stored keys.
class KeyWindow final : public QWindow
{
public:
    std::vector<std::optional<platform::MacKey>> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.push_back(platform::KeyAdapter::fromQKeyEvent(*event)); }
};

} // namespace

namespace
{

// Shows a key window, sends `keys` with xdotool one after the other, and returns the stored keys of the presses
// that are not modifier keys.
std::vector<std::optional<platform::MacKey>> typeInto(const std::vector<std::string> &keys, std::size_t expected)
{
    KeyWindow window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return window.isActive();
    }));
    for (const std::string &key : keys) {
        EXPECT_EQ(testsupport::runProgram({"xdotool", "key", key}), 0) << key;
    }
    // the modifier keys' own presses come too
    const auto plainKeys = [&] {
        std::vector<std::optional<platform::MacKey>> plain;
        std::copy_if(window.keys.begin(), window.keys.end(), std::back_inserter(plain), [](const auto &key) {
            return key && !gantrix::KeyNames::isModifierKey(key->code);
        });
        return plain;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return plainKeys().size() >= expected;
    }));
    return plainKeys();
}

} // namespace

TEST(X11KeyAdapter, RealKeyEventsGiveThePhysicalKey)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    namespace Flags = platform::EventFlags;
    // Shift-1 types "!" and is still the key 1; Ctrl-A carries the letter, not a control character
    const std::vector<std::optional<platform::MacKey>> expected{
        platform::MacKey{18, "!", Flags::shift},
        platform::MacKey{0, "a", Flags::command},
        platform::MacKey{40, "k", Flags::control | Flags::option},
        platform::MacKey{76, "\r", Flags::numericPad},
    };
    EXPECT_EQ(typeInto({"shift+1", "ctrl+a", "super+alt+k", "KP_Enter"}, expected.size()), expected);
}

TEST(X11KeyAdapter, AzertyDigitsAreStillTheDigitKeys)
{
    ASSERT_EQ(testsupport::x11Failure(), "");
    ASSERT_EQ(testsupport::runProgram({"setxkbmap", "fr"}), 0);
    namespace Flags = platform::EventFlags;
    // the unshifted key 1 types "&" in the French layout, Shift gives the digit; A sits where Q is elsewhere
    const std::vector<std::optional<platform::MacKey>> expected{
        platform::MacKey{18, "&", 0},
        platform::MacKey{18, "1", Flags::shift},
        platform::MacKey{12, "a", 0},
    };
    EXPECT_EQ(typeInto({"ampersand", "shift+ampersand", "a"}, expected.size()), expected);
    ASSERT_EQ(testsupport::runProgram({"setxkbmap", "us"}), 0);
}
