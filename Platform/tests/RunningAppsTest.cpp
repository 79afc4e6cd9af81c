#include "Platform/RunningApps.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TempDesktop.h"
#include "testsupport/FakeAppRegistry.h"

namespace fs = std::filesystem;

TEST(RunningApps, ListsKnownApplicationsInProcessOrder)
{
    const fs::path dir = TempDesktop::folderForThisTest();
    fs::create_directories(dir / "bin");
    const auto program = [&](const std::string &name) {
        const fs::path file = dir / "bin" / name;
        std::ofstream(file) << "binary";
        return file.string();
    };
    const std::string mail = program("mail-app");
    const std::string own = program("brantle");
    const std::string other = program("unknown-tool");

    testsupport::FakeAppRegistry registry;
    for (const auto &[desktopId, exec] :
        {std::pair{"org.example.Mail.desktop", mail}, {"com.gantrix.Brantle.desktop", own}}) {
        platform::DesktopApp app;
        app.desktopId = desktopId;
        app.exec = exec + " %u";
        registry.add(app);
    }
    // every process shares this process's user namespace
    fs::create_directories(dir / "proc" / "self" / "ns");
    std::ofstream(dir / "proc" / "self" / "ns" / "user") << "user namespace";
    const auto process = [&](const std::string &pid, const std::string &exe, const std::string &flatpak = {}) {
        const fs::path folder = dir / "proc" / pid;
        fs::create_directories(folder / "ns");
        fs::create_symlink(dir / "proc" / "self" / "ns" / "user", folder / "ns" / "user");
        fs::create_symlink(exe, folder / "exe");
        std::ofstream(folder / "stat") << pid << " (x) S 1 1 1 0";
        std::ofstream(folder / "cgroup") << "0::/user.slice/session-2.scope\n";
        if (!flatpak.empty()) {
            fs::create_directories(folder / "root");
            std::ofstream(folder / "root" / ".flatpak-info") << "[Application]\nname=" << flatpak << "\n";
        }
    };
    process("30", mail);
    process("7", mail);
    process("9", other, "org.example.Chat");
    process("12", other);
    process("15", own);

    EXPECT_EQ(platform::runningApps(registry, "com.gantrix.Brantle", (dir / "proc").string()),
        (std::vector<std::string>{"org.example.Mail", "org.example.Chat", "org.example.Mail"}));
    EXPECT_TRUE(platform::runningApps(registry, "com.gantrix.Brantle", (dir / "missing").string()).empty());
}
