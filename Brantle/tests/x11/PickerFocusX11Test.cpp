// The picker of a real instance when another window takes the keyboard: a program's new window (a browser starting
// for the link before) or a window given the keys does not end it; a click elsewhere does, however short.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "Brantle/tests/x11/PickerX11.h"
#include "Platform/tests/x11/MapWatch.h"

using namespace brantle::x11test;

namespace
{

// A window of another program, as a browser opens one.
class OtherWindow
{
public:
    OtherWindow()
    {
        m_window.setTitle(QStringLiteral("Another Program"));
        m_window.setGeometry(20, 20, 120, 80);
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &m_window, [this](QWindow *focus) {
            m_hadKeys = m_hadKeys || focus == &m_window;
        });
    }

    void showAndTakeKeys()
    {
        m_window.show();
        m_window.requestActivate();
    }

    QWindow &window() { return m_window; }
    bool hadKeys() const { return m_hadKeys; }

private:
    QWindow m_window;
    bool m_hadKeys = false;
};

} // namespace

TEST_F(PickerX11, AnotherWindowTakingTheKeysDoesNotEndThePicker)
{
    struct Case {
        const char *name;
        bool newWindow; ///< else a window already on screen is given the keys by another client
    };
    const Case cases[] = {
        {"another program's new window", true},
        {"a window on screen given the keys", false},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = "https://www.example.com/kept" + std::to_string(run++);
        OtherWindow other;
        if (!c.newWindow) {
            other.window().show();
            ASSERT_TRUE(waitUntil(
                [&] {
                    return visibleWindow(QStringLiteral("Another Program")).has_value();
                },
                deadline));
        }
        open({link});
        ASSERT_TRUE(waitForPicker());
        if (c.newWindow) {
            other.showAndTakeKeys();
        } else {
            ASSERT_TRUE(focusWindow(QStringLiteral("Another Program")));
        }
        ASSERT_TRUE(waitUntil(
            [&] {
                return other.hadKeys();
            },
            deadline))
            << "the other window never got the keys";
        // the picker takes them back, still asking
        std::optional<Shown> shown;
        EXPECT_TRUE(waitUntil(
            [&] {
                shown = pickerWindow();
                return shown && shown->focused;
            },
            deadline));
        ASSERT_TRUE(shown) << "the picker closed";
        ASSERT_TRUE(shown->focused) << "the picker did not take the keys back";
        EXPECT_FALSE(openedAnywhere(link));

        openWithFirstChoice(link);
    }
}

TEST_F(PickerX11, TheWindowOfTheFirstLinksBrowserDoesNotTakeTheSecondLinksPicker)
{
    const std::string first = "https://first.example/window";
    const std::string second = "https://second.example/window";
    open({first});
    ASSERT_TRUE(waitForPicker());
    open({second});
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", first);
        },
        deadline));
    // the browser the first link went to maps its window, which takes the keyboard
    OtherWindow browser;
    browser.showAndTakeKeys();
    ASSERT_TRUE(waitUntil(
        [&] {
            return browser.hadKeys();
        },
        deadline));
    ASSERT_TRUE(waitForPicker()) << "the browser's window closed the second link's picker";
    key("1");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("google-chrome", second);
        },
        deadline));
    EXPECT_FALSE(opened("google-chrome", first));
}

TEST_F(PickerX11, AClickElsewhereDropsTheLinkHoweverShort)
{
    struct Case {
        const char *name;
        QPoint at; ///< on the other window, or on the desktop beside everything
        QStringList press; ///< what xdotool does there
        bool takesKeys; ///< the window clicked takes the keyboard, as a window manager gives it
        bool keysFirst; ///< the keyboard goes before the press comes
        bool upAfter = false; ///< the button stays down until the picker has gone
    };
    const QPoint window(60, 60);
    const QPoint desktop(1100, 700);
    const QStringList instant{QStringLiteral("click"), QStringLiteral("1")};
    const Case cases[] = {
        {"the button held until the picker goes",
            window,
            {QStringLiteral("mousedown"), QStringLiteral("1")},
            true,
            false,
            true},
        {"an instant click (a touchpad's tap)", window, instant, true, false},
        {"a press of 50 ms",
            window,
            {QStringLiteral("mousedown"),
                QStringLiteral("1"),
                QStringLiteral("sleep"),
                QStringLiteral("0.05"),
                QStringLiteral("mouseup"),
                QStringLiteral("1")},
            true,
            false},
        {"an instant click told after the keyboard went", window, instant, true, true},
        {"an instant click on the desktop, which takes no keyboard", desktop, instant, false, false},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = "https://www.example.com/elsewhere" + std::to_string(run++);
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
        open({link});
        ASSERT_TRUE(waitForPicker());
        OtherWindow other;
        other.window().show();
        ASSERT_TRUE(waitUntil(
            [&] {
                return visibleWindow(QStringLiteral("Another Program")).has_value();
            },
            deadline));
        if (c.keysFirst) {
            other.window().requestActivate();
            ASSERT_TRUE(waitUntil(
                [&] {
                    return other.hadKeys();
                },
                deadline));
        }
        QStringList arguments{QStringLiteral("mousemove"), QString::number(c.at.x()), QString::number(c.at.y())};
        arguments.append(c.press);
        ASSERT_TRUE(xdotool(arguments));
        if (c.takesKeys && !c.keysFirst) {
            other.window().requestActivate();
        }
        waitForPickerGone();
        if (c.upAfter) {
            ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        }
        EXPECT_FALSE(openedAnywhere(link));
    }
}

TEST_F(PickerX11, QuittingWhileThePickerAsksSendsTheLinkWherePausedWould)
{
    const std::string link = "https://www.example.com/at-the-end";
    open({link});
    ASSERT_TRUE(waitForPicker());
    // as the session ends it at logout
    stopInstance();
    EXPECT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", link);
        },
        deadline));
}
