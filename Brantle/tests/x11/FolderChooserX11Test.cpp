// The folder chooser of a browser's profiles in a real instance: pressed as a screen reader presses it, its window
// closed by the desktop while it asks, and answered afterwards.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Brantle/tests/x11/AccessibleInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "Platform/X11Atom.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/Files.h"
#include "testsupport/RecordingPrograms.h"

using testsupport::AccessibleReader;
using testsupport::readText;
using testsupport::waitUntil;
using testsupport::writeText;
namespace fs = std::filesystem;

namespace
{

// Asks the window `id` to close as a window manager's close button does (WM_DELETE_WINDOW); false when the display
// could not be reached.
bool closeAsTheDesktopDoes(const std::string &id)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(id.c_str(), nullptr, 10));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = platform::X11::atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = platform::X11::atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    const bool sent = xcb_flush(c) > 0;
    xcb_disconnect(c);
    return sent;
}

// Chromium installed and never read: its data folder holds no list, so its row offers to choose the folder.
class FolderChooserX11 : public testsupport::AccessibleInstance
{
protected:
    void SetUp() override
    {
        AccessibleInstance::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        testsupport::writeRecordingBrowser(m_home->applications(), m_home->root(), "chromium", "Chromium");
        ASSERT_TRUE(testsupport::updateDesktopDatabase(m_home->applications()));
        brantle::BrantleSettings settings;
        settings.onboarded = true;
        writeSettings(settings);
        m_reader.emplace(m_address);
    }

    // The chooser's window once it is on screen.
    std::optional<std::string> chooser() const
    {
        std::optional<std::string> found;
        waitUntil(
            [this, &found] {
                found = visibleWindow(QStringLiteral(".*Chromium's list of profiles.*"));
                return found.has_value();
            },
            deadline);
        return found;
    }
};

} // namespace

TEST_F(FolderChooserX11, AnsweringTheChooserAfterSettingsWasClosedLeavesTheInstanceRunning)
{
    ASSERT_TRUE(startInstance());
    // the row's Find finds no list, and its problem line offers the folder
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    const auto tabs = readUntilThere("page tab", "Browsers");
    ASSERT_TRUE(AccessibleReader::find(tabs, "page tab", "Browsers")->act("Press"));
    const auto found = readUntilThere("push button", "Find Chromium's profiles");
    ASSERT_TRUE(AccessibleReader::find(found, "push button", "Find Chromium's profiles")->act("Press"));
    const auto offered = readUntilThere("push button", "Choose Chromium's folder");
    // a screen reader's press is answered while the chooser asks, not once it has gone
    ASSERT_TRUE(AccessibleReader::find(offered, "push button", "Choose Chromium's folder")->act("Press"));
    const auto panel = chooser();
    ASSERT_TRUE(panel) << "the folder chooser never showed";

    // the desktop closes Settings under its chooser, then the user answers it with the folder that holds the list
    const auto settingsWindow = visibleWindow(QStringLiteral("Settings"));
    ASSERT_TRUE(settingsWindow);
    ASSERT_TRUE(closeAsTheDesktopDoes(*settingsWindow));
    const fs::path folder = m_home->root() / "Elsewhere";
    writeText(folder / "Local State", R"({"profile":{"info_cache":{"Default":{"name":"Person"}}}})");
    // a round trip through the instance: the close reached it before the keys do
    ASSERT_EQ(brantle({QStringLiteral("browsers")}).first, 0);
    // Settings was blocked by its chooser, so the desktop's close left both on screen
    EXPECT_TRUE(visibleWindow(QStringLiteral("Settings")));
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromStdString(*panel)}));
    type(QString::fromStdString(folder.string()));
    // the first Return may only close the name completion's list
    keys({QStringLiteral("Return")}, 300);
    if (visibleWindow(QStringLiteral(".*Chromium's list of profiles.*"))) {
        keys({QStringLiteral("Return")});
    }

    EXPECT_EQ(brantle({QStringLiteral("browsers")}).first, 0);
    EXPECT_EQ(m_instance.state(), QProcess::Running) << "the instance ended";
}
