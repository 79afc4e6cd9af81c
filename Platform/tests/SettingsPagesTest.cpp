// Tests of SettingsPages: reading page addresses and choosing the desktop's settings program.
#include "Platform/SettingsPages.h"

#include <set>

#include <gtest/gtest.h>

using namespace platform::SettingsPages;

TEST(SettingsPages, ReadsPageAddresses)
{
    struct Case {
        std::string_view address;
        std::optional<Page> expected;
    };
    // A security pane with no Privacy_ part means the privacy page in general. A query other than
    // Privacy_, like the notifications id, still names its pane. An unknown pane or another scheme
    // gives no page.
    const Case cases[] = {
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", Page::accessibility},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture", Page::screenCapture},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", Page::microphone},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", Page::camera},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent", Page::inputMonitoring},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles", Page::fullDiskAccess},
        {"x-apple.systempreferences:com.apple.preference.security", Page::privacy},
        {"x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=com.gantrix.Brantle",
            Page::notifications},
        {"x-apple.systempreferences:com.apple.LoginItems-Settings.extension", Page::loginItems},
        {"x-apple.systempreferences:com.apple.Other", std::nullopt},
        {"https://example.com", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(fromAddress(c.address), c.expected);
    }
}

TEST(SettingsPages, ChoosesTheDesktopsSettingsProgram)
{
    using Argv = std::vector<std::string>;
    struct Case {
        Page page;
        std::string_view currentDesktop;
        std::set<std::string_view> installed;
        std::optional<Argv> expected;
    };
    // Sets of installed programs reused across cases.
    const std::set<std::string_view> gnome{"gnome-control-center"};
    const std::set<std::string_view> plasma5{"systemsettings5"};
    // "ubuntu:GNOME" is expected to be read as GNOME. KDE with both programs installed prefers
    // systemsettings. For login items on GNOME, gnome-session-properties is preferred to
    // gnome-tweaks, and the control center alone gives nothing. XFCE gives nothing even with the
    // GNOME program installed.
    const Case cases[] = {
        {Page::notifications, "ubuntu:GNOME", gnome, Argv{"gnome-control-center", "notifications"}},
        {Page::camera, "GNOME", gnome, Argv{"gnome-control-center", "camera"}},
        {Page::privacy, "GNOME", gnome, Argv{"gnome-control-center"}},
        {Page::notifications, "KDE", plasma5, Argv{"systemsettings5", "kcm_notifications"}},
        {Page::loginItems, "KDE", {"systemsettings", "systemsettings5"}, Argv{"systemsettings", "kcm_autostart"}},
        // no page grants what these ask for, and nothing stands in for it
        {Page::accessibility, "GNOME", gnome, std::nullopt},
        {Page::fullDiskAccess, "KDE", plasma5, std::nullopt},
        // GNOME's own tools for programs that start at login; without them the caller opens the folder
        {Page::loginItems,
            "GNOME",
            {"gnome-control-center", "gnome-tweaks", "gnome-session-properties"},
            Argv{"gnome-session-properties"}},
        {Page::loginItems, "ubuntu:GNOME", {"gnome-tweaks"}, Argv{"gnome-tweaks"}},
        {Page::loginItems, "GNOME", gnome, std::nullopt},
        {Page::notifications, "GNOME", {}, std::nullopt},
        {Page::notifications, "XFCE", gnome, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currentDesktop);
        SCOPED_TRACE(static_cast<int>(c.page));
        // Answers from the case's own set, so the result never depends on what the machine has
        // installed.
        const auto installed = [&](std::string_view program) {
            return c.installed.contains(program);
        };
        // The desktop string is read first by desktopFrom, so these cases test that reading as
        // well as the choice of command.
        EXPECT_EQ(command(c.page, desktopFrom(c.currentDesktop), installed), c.expected);
    }
}
