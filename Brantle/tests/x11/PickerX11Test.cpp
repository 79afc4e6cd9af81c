// The picker of a real instance on an X server of its own: the instance runs as a child process in the test's
// session bus with fake browsers that write down what they were given; links reach it over the bus as any
// program hands them, and the keys come from a second X client (xdotool), as from a keyboard.
#include "Brantle/tests/x11/PickerX11.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QRect>
#include <QWindow>

#include "BrantleCore/BrantleSettings.h"
#include "GantrixKit/Json.h"
#include "Platform/InstanceAddress.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

using namespace brantle;
using namespace brantle::x11test;
using testsupport::readText;
using testsupport::waitUntil;
namespace fs = std::filesystem;

TEST_F(PickerX11, APickerAtThePointerAndTwoOpensTheSecondBrowser)
{
    const std::string link = "https://www.example.com/two";
    open({link});
    const std::optional<QRect> frame = waitForPicker();
    ASSERT_TRUE(frame);
    // centred 12 below the pointer
    EXPECT_EQ(frame->top(), pointer.y() + 12);
    EXPECT_LE(std::abs(frame->left() + frame->width() / 2 - pointer.x()), 1);
    EXPECT_GE(frame->width(), 380);

    key("2");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("firefox", link);
        },
        deadline));
    waitForPickerGone();
    EXPECT_FALSE(opened("google-chrome", link));
}

TEST_F(PickerX11, ChoicesByKeyAmongRealIconsLeaveTheInstanceRunning)
{
    // the chosen tile, icon and all, grows while the picker fades out around it; what the instance writes about its
    // painting is read when the test ends
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string link = "https://b.example/x" + std::to_string(round);
        open({link});
        ASSERT_TRUE(waitForPicker());
        openWithFirstChoice(link);
    }
    EXPECT_EQ(m_instance.state(), QProcess::Running) << "the instance lives on after its choices";
    EXPECT_TRUE(m_bus->owned(m_name));
}

TEST_F(PickerX11, ShiftOneAsksTheFirstBrowserForAPrivateWindow)
{
    const std::string link = "https://www.example.com/private";
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("shift+1");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("google-chrome", link);
        },
        deadline));
    const std::vector<std::string> start = startsWith("google-chrome", link).front();
    EXPECT_NE(std::find(start.begin(), start.end(), "--incognito"), start.end());
}

TEST_F(PickerX11, CtrlCPutsTheLinkOnTheClipboardAndOpensNothing)
{
    const std::string link = "https://www.example.com/copied";
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("ctrl+c");
    EXPECT_TRUE(waitUntil(
        [&] {
            return QGuiApplication::clipboard()->text() == QString::fromStdString(link);
        },
        deadline));
    waitForPickerGone();
    EXPECT_FALSE(openedAnywhere(link));
}

TEST_F(PickerX11, EscapeOpensNothing)
{
    const std::string link = "https://www.example.com/dropped";
    open({link});
    ASSERT_TRUE(waitForPicker());
    key("Escape");
    waitForPickerGone();
    // a link chosen afterwards is opened, the dropped one never was
    const std::string next = "https://www.example.com/next";
    open({next});
    ASSERT_TRUE(waitForPicker());
    key("1");
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("google-chrome", next);
        },
        deadline));
    EXPECT_FALSE(openedAnywhere(link));
}

TEST_F(PickerX11, OfTwoQuickLinksTheFirstGoesToItsFallbackAndTheSecondWaits)
{
    const std::string first = "https://first.example/";
    const std::string second = "https://second.example/";
    open({first});
    open({second});
    // the first goes where routing paused sends it
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", first);
        },
        deadline));
    ASSERT_TRUE(waitForPicker());
    EXPECT_FALSE(openedAnywhere(second));
    key("3");
    EXPECT_TRUE(waitUntil(
        [&] {
            return opened("brave-browser", second);
        },
        deadline));
}
