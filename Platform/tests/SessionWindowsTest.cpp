// Tests of SessionWindows: an application owns a window by one of its processes or by its window's name.
#include "Platform/SessionWindows.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TempDesktop.h"
#include "testsupport/FakeAppRegistry.h"

namespace fs = std::filesystem;

TEST(SessionWindows, AnApplicationHasAWindowByItsProcessOrItsWindowsName)
{
    const fs::path dir = TempDesktop::folderForThisTest();
    testsupport::FakeAppRegistry registry;
    for (const auto &[id, extra] :
        {std::pair{"org.example.Mail", ""}, std::pair{"org.example.Browser", "StartupWMClass=Navigator\n"}}) {
        platform::DesktopApp app;
        app.desktopId = std::string(id) + ".desktop";
        app.id = id;
        app.path = (dir / app.desktopId).string();
        std::ofstream(app.path) << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=true\n" << extra;
        registry.add(app);
    }
    platform::WindowOwners owners;
    owners.pids = {42};
    // The names are expected to be stored lower-cased, and an empty name is dropped, as the set
    // below shows.
    for (const char *name : {"NAVIGATOR", "Org.Example.Other", ""}) {
        owners.addAppName(name);
    }
    EXPECT_EQ(owners.appNames, (std::set<std::string>{"navigator", "org.example.other"}));

    struct Case {
        const char *label;
        const char *id;
        std::vector<int> pids;
        bool windowed;
    };
    // Pid 42 is the only window owner. The Browser entry's StartupWMClass "Navigator" is expected
    // to match "navigator" regardless of case. "org.example.Other" is among the names, but with no
    // registry entry for that ID it gives no window.
    const Case cases[] = {
        {"a process owns a window", "org.example.Mail", {7, 42}, true},
        {"only background processes", "org.example.Mail", {7}, false},
        {"a window carries the entry's StartupWMClass, in another case", "org.example.Browser", {}, true},
        {"no entry to match a name against", "org.example.Other", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::SessionWindows::hasWindow(registry, c.id, c.pids, owners), c.windowed);
    }
    // the desktop-file ID itself, as Wayland's app_id gives it
    owners.addAppName("org.example.Mail");
    // With no pids, the ID alone now matches a stored name.
    EXPECT_TRUE(platform::SessionWindows::hasWindow(registry, "org.example.Mail", {}, owners));
}
