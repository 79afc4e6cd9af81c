// Tests of LoginItem and Links: settings addresses, the support mail, and autostart on and off.
#include "GantrixUI/foundation/LoginItems.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GantrixUI/foundation/MacCalls.h"
#include "SeamTestSupport.h"

using namespace gantrix;

TEST(Links, KeepsTheSettingsPageAddresses)
{
    struct Case {
        const Url &url;
        std::string_view expected;
    };
    // Each pane link must match its settings address exactly, character for character.
    const Case cases[] = {
        {Links::accessibilityPane(), "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        {Links::screenCapturePane(), "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {Links::microphonePane(), "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
        {Links::cameraPane(), "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {Links::inputMonitoringPane(), "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent"},
        {Links::fullDiskAccessPane(), "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.url.absoluteString(), c.expected);
    }
    EXPECT_EQ(Links::notifications("com.gantrix.Brantle")->absoluteString(),
        "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=com.gantrix.Brantle");
    // An id containing blanks yields no link at all rather than a malformed one.
    EXPECT_FALSE(Links::notifications("bad id with blanks"));
    std::vector<std::string> opened;
    MacCalls calls;
    // The MacCalls seam records addresses instead of opening them, so the test launches nothing.
    calls.open = [&](const Url &url) {
        opened.push_back(url.absoluteString());
    };
    // An absent link opens nothing and does not fail.
    Links::open(std::nullopt, calls);
    EXPECT_TRUE(opened.empty());
    Links::open(Links::fullDiskAccessPane(), calls);
    EXPECT_EQ(opened, (std::vector<std::string>{Links::fullDiskAccessPane().absoluteString()}));
}

TEST(Links, BuildsTheSupportMailLink)
{
    struct Case {
        const char *name;
        nlohmann::json info;
        std::optional<std::string> expected;
    };
    // The subject is the product name, percent-encoded, followed by " support". CFBundleName
    // stands in when there is no display name, and "?" is used when neither is given. A missing,
    // empty or placeholder address gives no link.
    const Case cases[] = {
        {"address and display name",
            {{"GXSupportEmail", "help@example.com"}, {"CFBundleDisplayName", "Brantle"}},
            "mailto:help@example.com?subject=Brantle%20support"},
        {"name with symbols",
            {{"GXSupportEmail", "help@example.com"}, {"CFBundleName", "A&B=C"}},
            "mailto:help@example.com?subject=A%26B%3DC%20support"},
        {"no product name", {{"GXSupportEmail", "help@example.com"}}, "mailto:help@example.com?subject=?%20support"},
        {"no address", {{"CFBundleDisplayName", "Brantle"}}, std::nullopt},
        {"empty address", {{"GXSupportEmail", ""}}, std::nullopt},
        {"placeholder", {{"GXSupportEmail", "PLACEHOLDER@example.com"}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The JSON stands in for the bundle's info dictionary when building the owner
        // configuration.
        const auto link = Links::support(OwnerConfig::fromDictionary(c.info));
        // Compares the link's text, or nothing at all when no link was built.
        EXPECT_EQ(link ? std::optional(link->absoluteString()) : std::nullopt, c.expected);
    }
}

TEST(LoginItem, TurnsOpeningAtLoginOnAndOff)
{
    // Everything written by LoginItem goes under this temporary home for the test's lifetime; the
    // autostart entries live under its config home.
    const SeamTestSupport::TempHome home;
    const auto autostart = home.configHome() / "autostart";
    // A fresh home has no entry, so the status starts off.
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::off);

    ASSERT_TRUE(LoginItem::setOpenAtLogin(true));
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::on);
    // Turning the item on writes exactly one entry into the autostart directory.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(autostart), {}), 1);
    const auto entry = std::filesystem::directory_iterator(autostart)->path();
    EXPECT_EQ(entry.extension(), ".desktop");
    // the entry says the start is the session's own, which sessions without DESKTOP_AUTOSTART_ID do not tell
    std::ifstream in(entry);
    std::string line;
    std::string exec;
    // Keeps the last Exec= line in the entry; the launch command must end with the login flag.
    while (std::getline(in, line)) {
        if (line.starts_with("Exec=")) {
            exec = line;
        }
    }
    EXPECT_TRUE(exec.ends_with(" --login")) << exec;

    ASSERT_TRUE(LoginItem::setOpenAtLogin(false));
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::off);
    // directory_iterator throws if its path is missing, so this also checks that turning off
    // removes the entry but leaves the directory in place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(autostart), {}), 0);
    // Turning off a second time, with no entry left, still succeeds.
    EXPECT_TRUE(LoginItem::setOpenAtLogin(false));
}

TEST(LoginItem, HelpersNeedAnInstalledApplication)
{
    const SeamTestSupport::TempHome home;
    EXPECT_FALSE(LoginItem::helperOn("com.gantrix.Helper"));
    // Naming a helper that is not installed fails, with the bundle id in the message.
    const Expected<void> noSuchHelper = LoginItem::setHelper("com.gantrix.NoSuchHelper", true);
    ASSERT_FALSE(noSuchHelper);
    EXPECT_EQ(noSuchHelper.describe(), "no application com.gantrix.NoSuchHelper");
    // An id shaped like a relative path is refused as a platform error rather than being looked up
    // as an application.
    const Expected<void> escape = LoginItem::setHelper("../escape", false);
    ASSERT_FALSE(escape);
    EXPECT_EQ(escape.error().kind(), ErrorKind::platform);
    EXPECT_FALSE(LoginItem::helperOn("com.gantrix.NoSuchHelper"));
    EXPECT_EQ(LoginItem::toString(LoginItem::Status::needsApproval), "needsApproval");
}
