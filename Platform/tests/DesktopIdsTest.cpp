// Tests of DesktopIds: desktop files to application ids, the most wanted file first, and round trips.
#include "Platform/DesktopIds.h"

#include <gtest/gtest.h>

using platform::DesktopIds::appId;
using platform::DesktopIds::desktopIds;

TEST(DesktopIds, MapsDesktopFilesToApplicationIds)
{
    struct Case {
        std::string_view desktopId;
        std::string_view expected;
    };
    // Several desktop files map to one id: a variant such as firefox-esr, an underscore name such
    // as brave_brave, and the id itself with .desktop added.
    const Case cases[] = {
        {"google-chrome.desktop", "com.google.Chrome"},
        {"firefox.desktop", "org.mozilla.firefox"},
        {"firefox-esr.desktop", "org.mozilla.firefox"},
        {"org.mozilla.firefox.desktop", "org.mozilla.firefox"},
        {"chromium.desktop", "org.chromium.Chromium"},
        {"org.chromium.Chromium.desktop", "org.chromium.Chromium"},
        {"brave-browser.desktop", "com.brave.Browser"},
        {"brave_brave.desktop", "com.brave.Browser"},
        {"chromium_chromium.desktop", "org.chromium.Chromium"},
        {"com.google.Chrome.desktop", "com.google.Chrome"},
        {"microsoft-edge.desktop", "com.microsoft.edgemac"},
        {"vivaldi-stable.desktop", "com.vivaldi.Vivaldi"},
        {"opera.desktop", "com.operasoftware.Opera"},
        {"Zoom.desktop", "us.zoom.xos"},
        {"teams-for-linux.desktop", "com.microsoft.teams2"},
        {"slack.desktop", "com.tinyspeck.slackmacgap"},
        // unknown applications keep their desktop-file ID, with or without the ending
        {"org.gnome.Evolution.desktop", "org.gnome.Evolution"},
        {"thunderbird", "thunderbird"},
        {".desktop", ".desktop"},
    };
    // Per the last cases, only a name with something before .desktop loses that ending. A bare
    // ".desktop" comes back unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktopId);
        EXPECT_EQ(appId(c.desktopId), c.expected);
    }
}

TEST(DesktopIds, ListsDesktopFilesOfAnApplicationMostWantedFirst)
{
    struct Case {
        std::string_view appId;
        std::vector<std::string> expected;
    };
    // Aliases come first and the reverse-domain file last. An unknown id gives only itself with
    // .desktop added.
    const Case cases[] = {
        {"org.mozilla.firefox",
            {"firefox.desktop", "firefox-esr.desktop", "firefox_firefox.desktop", "org.mozilla.firefox.desktop"}},
        {"com.google.Chrome", {"google-chrome.desktop", "com.google.Chrome.desktop"}},
        {"com.brave.Browser", {"brave-browser.desktop", "brave_brave.desktop", "com.brave.Browser.desktop"}},
        {"org.gnome.Evolution", {"org.gnome.Evolution.desktop"}},
        // a desktop-file ID that is another application's alias never stands for itself
        {"firefox", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.appId);
        // Vectors compare element by element, so the order of the list is checked too.
        EXPECT_EQ(desktopIds(c.appId), c.expected);
    }
}

TEST(DesktopIds, EveryAliasLeadsBackToItsApplication)
{
    // Some ids here have no case above, such as a dev channel and two teams ids, so their aliases
    // are checked in both directions.
    for (const std::string_view id : {"com.google.Chrome",
             "com.google.Chrome.dev",
             "org.mozilla.firefox",
             "org.mozilla.nightly",
             "com.microsoft.teams",
             "com.microsoft.teams2",
             "us.zoom.xos",
             "com.tinyspeck.slackmacgap"}) {
        SCOPED_TRACE(id);
        const auto ids = desktopIds(id);
        // An empty list would let the inner loop pass with nothing checked, so it is refused
        // first.
        ASSERT_FALSE(ids.empty());
        for (const std::string &desktopId : ids) {
            EXPECT_EQ(appId(desktopId), id) << desktopId;
        }
    }
}
