// The picker of a real instance under a tiling Wayland compositor: it must float at its own size where sway would
// tile any other window across the screen, take the compositor's placement, and answer keys typed with a real
// keymap and clicks with the keys held then. Links reach the instance over the bus as any program hands them.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>

#include "Brantle/picker/PickerTile.h"
#include "Brantle/picker/PickerView.h"
#include "Brantle/tests/wayland/CompositorInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "testsupport/EndsWithProgram.h"

using namespace brantle;
using testsupport::waitUntil;

namespace
{

const std::string picker = "Brantle Picker";

// The picker's home (Chrome, Firefox and Brave; Brave while paused).
class PickerWayland : public testsupport::PickerInstance<testsupport::WaylandInstanceTest>
{
protected:
    // A window of another program that maps and takes the keyboard, as a browser starting for a link does; it goes
    // when the returned process does.
    std::unique_ptr<QProcess> otherWindow(const QString &title) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        testsupport::endWithTestProgram(*process);
        process->start(
            QString::fromStdString((m_program.parent_path().parent_path() / "testsupport/other-window").string()),
            {title});
        EXPECT_TRUE(waitForFocused(title.toStdString())) << "the other window never took the keyboard";
        return process;
    }

    // Clicks the picker's header, away from its tiles, as a user brings it back.
    void clickPicker() const
    {
        const std::optional<testsupport::SwayWindow> shown = swayWindow(picker);
        ASSERT_TRUE(shown) << "the picker closed";
        click(QPoint(shown->frame.center().x(), shown->frame.top() + 12));
        ASSERT_TRUE(waitForFocused(picker)) << "a click did not give the picker the keys again";
    }

    bool waitForOpened(const std::string &id, const std::string &link) const
    {
        return waitUntil(
            [&] {
                return opened(id, link);
            },
            deadline);
    }
};

} // namespace

TEST_F(PickerWayland, FloatsAtItsOwnSizeWhereTheCompositorPutsItAndOneOpensTheFirstBrowser)
{
    const std::string link = "https://www.example.com/one";
    open({link});
    const std::optional<testsupport::SwayWindow> shown = waitForFocused(picker);
    ASSERT_TRUE(shown);
    // floating at the size it declared, not tiled across the output
    EXPECT_TRUE(shown->floating);
    EXPECT_GE(shown->frame.width(), 380);
    EXPECT_LT(shown->frame.width(), output().width() - 200);
    EXPECT_LT(shown->frame.height(), output().height() / 2);
    // where sway puts a floating window: centred on the output
    EXPECT_LE(std::abs(shown->frame.center().x() - output().center().x()), 2);
    EXPECT_LE(std::abs(shown->frame.center().y() - output().center().y()), 2);

    keys({QStringLiteral("1")});
    ASSERT_TRUE(waitForOpened("google-chrome", link));
    EXPECT_TRUE(waitForGone(picker));
    EXPECT_FALSE(m_browsers.at("firefox").logged(link));
}

TEST_F(PickerWayland, ShiftOneAsksTheFirstBrowserForAPrivateWindow)
{
    const std::string link = "https://www.example.com/private";
    open({link});
    ASSERT_TRUE(waitForFocused(picker));
    keys({QStringLiteral("shift+1")});
    ASSERT_TRUE(waitForOpened("google-chrome", link));
    const std::vector<std::string> start = startsWith("google-chrome", link).front();
    EXPECT_NE(std::find(start.begin(), start.end(), "--incognito"), start.end());
}

TEST_F(PickerWayland, AClickWithShiftHeldAsksForAPrivateWindow)
{
    struct Case {
        const char *label;
        QStringList held;
        bool privateWindow;
    };
    const Case cases[] = {
        {"a plain click", {}, false},
        {"a click with Shift held", {QStringLiteral("shift")}, true},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string link = "https://www.example.com/click" + std::to_string(run++);
        open({link});
        const std::optional<testsupport::SwayWindow> shown = waitForFocused(picker);
        ASSERT_TRUE(shown);
        // the first of the three tiles, in the grid centred in the card below its header
        const QPoint first(shown->frame.center().x() - PickerView::gridWidth(3) / 2 + ChoiceTile::width / 2,
            shown->frame.top() + 100);
        // a new pointer can press before the window has taken it from the seat: a click the picker missed is
        // clicked again while it still shows
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!opened("google-chrome", link) && swayWindow(picker)) {
                    click(first, c.held);
                }
                return opened("google-chrome", link);
            },
            deadline));
        const std::vector<std::string> start = startsWith("google-chrome", link).front();
        EXPECT_EQ(std::find(start.begin(), start.end(), "--incognito") != start.end(), c.privateWindow);
        EXPECT_TRUE(waitForGone(picker));
    }
}

TEST_F(PickerWayland, EscapeOrTheCompositorsCloseOpensNothing)
{
    struct Case {
        const char *name;
        bool kill; ///< the compositor closes the focused window (swaymsg kill) instead of the user's Escape
    };
    const Case cases[] = {{"Escape", false}, {"the compositor's close", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string way = c.kill ? "kill" : "escape";
        const std::string link = "https://www.example.com/dropped/" + way;
        open({link});
        ASSERT_TRUE(waitForFocused(picker));
        if (c.kill) {
            ASSERT_EQ(run(QStringLiteral("swaymsg"), {QStringLiteral("kill")}).first, 0);
        } else {
            keys({QStringLiteral("Escape")});
        }
        EXPECT_TRUE(waitForGone(picker));
        // a link chosen afterwards is opened, the dropped one never was (not even sent on when the next came)
        const std::string next = "https://www.example.com/next/" + way;
        open({next});
        ASSERT_TRUE(waitForFocused(picker));
        keys({QStringLiteral("2")});
        ASSERT_TRUE(waitForOpened("firefox", next));
        EXPECT_FALSE(openedAnywhere(link));
        // the chosen picker may keep the keys a moment after its choice: the next round waits for it to go, so its
        // own picker is the one it finds focused and closes
        ASSERT_TRUE(waitForGone(picker));
    }
}

TEST_F(PickerWayland, OfTwoQuickLinksTheFirstGoesToItsFallbackAndTheSecondWaits)
{
    const std::string first = "https://first.example/";
    const std::string second = "https://second.example/";
    open({first});
    open({second});
    // the first goes where routing paused sends it
    ASSERT_TRUE(waitForOpened("brave-browser", first));
    ASSERT_TRUE(waitForFocused(picker));
    EXPECT_FALSE(openedAnywhere(second));
    keys({QStringLiteral("3")});
    EXPECT_TRUE(waitForOpened("brave-browser", second));
}

TEST_F(PickerWayland, AnotherWindowTakingTheKeysLeavesThePickerAskingUntilClicked)
{
    const std::string link = "https://www.example.com/kept";
    open({link});
    ASSERT_TRUE(waitForFocused(picker));
    const std::unique_ptr<QProcess> other = otherWindow(QStringLiteral("Another Program"));
    EXPECT_TRUE(swayWindow(picker)) << "the picker closed when another window took the keys";
    EXPECT_FALSE(openedAnywhere(link));
    clickPicker();
    keys({QStringLiteral("1")});
    ASSERT_TRUE(waitForOpened("google-chrome", link));
    EXPECT_TRUE(waitForGone(picker));
}

TEST_F(PickerWayland, TheWindowOfTheFirstLinksBrowserDoesNotTakeTheSecondLinksPicker)
{
    const std::string first = "https://first.example/window";
    const std::string second = "https://second.example/window";
    open({first});
    ASSERT_TRUE(waitForFocused(picker));
    open({second});
    ASSERT_TRUE(waitForOpened("brave-browser", first));
    // the browser the first link went to maps its window
    const std::unique_ptr<QProcess> browser = otherWindow(QStringLiteral("Brave"));
    EXPECT_TRUE(swayWindow(picker)) << "the browser's window closed the second link's picker";
    clickPicker();
    keys({QStringLiteral("1")});
    ASSERT_TRUE(waitForOpened("google-chrome", second));
    EXPECT_FALSE(opened("google-chrome", first));
}

namespace
{

// The picker's home under a sway of the suite's own, which a test may end.
class PickerOwnSway : public testsupport::PickerInstance<testsupport::CompositorInstanceTest<testsupport::SwaySession>>
{
protected:
    // True once the picker is on this sway's screen.
    bool waitForPickerShown() const
    {
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("SWAYSOCK"), QString::fromStdString(s_compositor->ipc()));
        return waitUntil(
            [&] {
                QProcess tree;
                tree.setProcessEnvironment(environment);
                tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
                return tree.waitForFinished() && tree.readAllStandardOutput().contains("\"Brantle Picker\"");
            },
            deadline);
    }
};

} // namespace

TEST_F(PickerOwnSway, TheCompositorEndingUnderAnOpenPickerSendsItsLinkOn)
{
    const std::string link = "https://www.example.com/compositor-gone";
    open({link});
    ASSERT_TRUE(waitForPickerShown());
    // the compositor ends, as when the session goes or it crashes
    s_compositor.reset();
    ASSERT_TRUE(waitUntil(
        [&] {
            return m_instance.state() == QProcess::NotRunning;
        },
        deadline));
    EXPECT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", link);
        },
        deadline))
        << "the link did not go where routing paused sends it";
    EXPECT_FALSE(opened("google-chrome", link) || opened("firefox", link));
}
