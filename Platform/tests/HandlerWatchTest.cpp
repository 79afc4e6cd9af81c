// Tests of HandlerWatch: the files that decide defaults, and noticing when the user's defaults change.
#include "Platform/HandlerWatch.h"

#include <fstream>

#include <gtest/gtest.h>

#include "TempDesktop.h"

namespace fs = std::filesystem;
using platform::HandlerWatch;

TEST(HandlerWatch, ListsTheFilesThatDecideDefaults)
{
    // mimeappsFiles works from the given environment map, not the process's own.
    struct Case {
        const char *label;
        std::map<std::string, std::string> environment;
        std::vector<fs::path> expected;
    };
    // With only HOME set, the defaults apply: HOME/.config, /etc/xdg, HOME/.local/share and
    // /usr/local/share:/usr/share, with data folders searched under applications/. With
    // XDG_CURRENT_DESKTOP set, each folder lists the lower-cased desktop lists in the given order
    // before its plain mimeapps.list.
    const std::vector<Case> cases{
        {"defaults under the home folder",
            {{"HOME", "/h"}},
            {"/h/.config/mimeapps.list",
                "/etc/xdg/mimeapps.list",
                "/h/.local/share/applications/mimeapps.list",
                "/usr/local/share/applications/mimeapps.list",
                "/usr/share/applications/mimeapps.list"}},
        {"session folders and desktops",
            {{"HOME", "/h"},
                {"XDG_CONFIG_HOME", "/c"},
                {"XDG_CONFIG_DIRS", "/x1:/x2"},
                {"XDG_DATA_HOME", "/d"},
                {"XDG_DATA_DIRS", "/s"},
                {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
            {"/c/ubuntu-mimeapps.list",
                "/c/gnome-mimeapps.list",
                "/c/mimeapps.list",
                "/x1/ubuntu-mimeapps.list",
                "/x1/gnome-mimeapps.list",
                "/x1/mimeapps.list",
                "/x2/ubuntu-mimeapps.list",
                "/x2/gnome-mimeapps.list",
                "/x2/mimeapps.list",
                "/d/applications/ubuntu-mimeapps.list",
                "/d/applications/gnome-mimeapps.list",
                "/d/applications/mimeapps.list",
                "/s/applications/ubuntu-mimeapps.list",
                "/s/applications/gnome-mimeapps.list",
                "/s/applications/mimeapps.list"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HandlerWatch::mimeappsFiles(c.environment), c.expected);
    }
}

TEST(HandlerWatch, TellsWhenTheUsersDefaultsChange)
{
    const fs::path file = TempDesktop::configHome() / "mimeapps.list";
    // Removes the list first, so the first case really creates the file.
    fs::remove(file);
    HandlerWatch watch;
    int changes = 0;
    QObject::connect(&watch, &HandlerWatch::changed, [&] {
        ++changes;
    });
    struct Case {
        const char *label;
        bool replace; ///< written beside and renamed over, as settings tools do
    };
    const std::vector<Case> cases{{"file created", false}, {"file replaced", true}, {"file edited", false}};
    // A rising version makes each write differ (b1, b2, b3), so every case is a real change of
    // content.
    int version = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        changes = 0;
        // For a replace, the text goes to a sibling .new file that is then renamed over the list,
        // so the watch must notice a file swapped in place and not only edits to it.
        const fs::path target = c.replace ? fs::path(file.string() + ".new") : file;
        std::ofstream(target, std::ios::trunc)
            << "[Default Applications]\nx-scheme-handler/http=b" << ++version << ".desktop\n";
        if (c.replace) {
            fs::rename(target, file);
        }
        EXPECT_TRUE(TempDesktop::waitUntil([&] {
            return changes > 0;
        }));
    }
}
