// Tests of the hot key grabbers: key repeat filtering, the refusing grabber, portal triggers and no X.
#include "Platform/HotKeyGrabber.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include "Platform/PortalHotKeys.h"
#include "Platform/X11HotKeys.h"

using gantrix::Shortcut;
using M = gantrix::Shortcut::Modifiers;

TEST(KeyRepeatFilter, OnlyFirstPressesCount)
{
    platform::KeyRepeatFilter filter;
    EXPECT_TRUE(filter.press(45, 100));
    // detectable repeat: more presses while held
    EXPECT_FALSE(filter.press(45, 130));
    EXPECT_FALSE(filter.press(45, 160));
    // another key is its own press
    EXPECT_TRUE(filter.press(44, 170));
    filter.release(45, 200);
    // plain repeat: a release and a press with one timestamp
    EXPECT_FALSE(filter.press(45, 200));
    filter.release(45, 230);
    EXPECT_TRUE(filter.press(45, 400));
    filter.reset();
    EXPECT_TRUE(filter.press(45, 500));
}

TEST(RefusingGrabber, RefusesEveryBinding)
{
    platform::RefusingGrabber grabber;
    EXPECT_EQ(grabber.replace({{1, "a", Shortcut{40, M::command}}, {2, "b", Shortcut{11, M::option}}}),
        (std::set<std::uint32_t>{1, 2}));
    EXPECT_TRUE(grabber.replace({}).empty());
}

TEST(X11HotKeys, ModifierMasks)
{
    // Shift 1, Control 4, Mod1 (Alt) 8, Mod4 (Super) 64
    EXPECT_EQ(platform::X11HotKeys::modifierMask(M{}), 0);
    EXPECT_EQ(platform::X11HotKeys::modifierMask(M::command | M::option), 4 | 8);
    EXPECT_EQ(platform::X11HotKeys::modifierMask(M::control | M::shift), 64 | 1);
}

TEST(PortalHotKeys, PreferredTriggers)
{
    struct Case {
        Shortcut shortcut;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {Shortcut{40, M::command | M::option}, "CTRL+ALT+k"},
        {Shortcut{122, M::control | M::shift}, "SHIFT+LOGO+F1"},
        {Shortcut{49, M::command}, "CTRL+space"},
        {Shortcut{18, M{}}, "1"},
        {Shortcut{63, M::command}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortcut.keyCode);
        EXPECT_EQ(platform::PortalHotKeys::trigger(c.shortcut), c.expected);
    }
}

TEST(HotKeyGrabber, WithoutX11OrPortalEveryBindingIsRefused)
{
    // this program runs offscreen, and the test bus has no desktop portal
    if (platform::PortalHotKeys::available(QDBusConnection::sessionBus())) {
        FAIL() << "a desktop portal with global shortcuts runs on this bus";
    }
    const std::unique_ptr<platform::HotKeyGrabber> grabber = platform::HotKeyGrabber::live();
    EXPECT_EQ(grabber->replace({{1, "clipboard", Shortcut{40, M::command | M::option}}}), std::set<std::uint32_t>{1});
}
