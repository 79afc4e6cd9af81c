// Tests of AppScope: the application of a systemd unit, of a Flatpak sandbox, and of a parent process.
#include "Platform/AppScope.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(AppScope, NamesTheApplicationOfItsSystemdUnit)
{
    struct Case {
        std::string_view cgroup;
        std::optional<std::string> expected;
    };
    // Each case's name comes from the application unit in the path. In
    // "app-gnome-firefox\x2desr-2345.scope" the "app-" and "gnome-" prefixes and the trailing
    // "-2345" are dropped, and the escaped "\x2d" becomes "-", giving "firefox-esr". An "@"
    // instance part goes the same way, as do a "flatpak-" or "dbus-:1.2-" prefix. A v1 file is
    // read through its name=systemd line. A session scope, a unit without the "app-" prefix, the
    // system slice and an "app-" unit holding only a number give no name.
    const Case cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-2345.scope\n",
            "firefox-esr"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.dolphin-8a9c0d.scope\n",
            "org.kde.dolphin"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-firefox@0a1b2c.service\n", "firefox"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-41.scope\n",
            "org.mozilla.firefox"},
        // a shell inside a terminal belongs to the terminal's slice
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-5a.scope\n",
            "org.gnome.Terminal"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/dbus-:1.2-org.gnome.Nautilus@0.service\n",
            "org.gnome.Nautilus"},
        {"12:cpu:/\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-slack-77.scope\n",
            "slack"},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/xdg-desktop-portal.service\n", std::nullopt},
        {"0::/system.slice/cron.service\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-1234.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cgroup);
        EXPECT_EQ(AppScope::fromCgroup(c.cgroup), c.expected);
    }
}

TEST(AppScope, ReadsTheFlatpakApplication)
{
    struct Case {
        std::string_view info;
        std::optional<std::string> expected;
    };
    // Only the name key of the [Application] group counts, with the blanks around key and value
    // dropped. A name in another group is passed over. A name holding a path step such as ".."
    // gives nothing, as do a file without that group and empty text.
    const Case cases[] = {
        {"[Application]\nname=org.mozilla.firefox\nruntime=runtime/org.freedesktop.Platform\n", "org.mozilla.firefox"},
        {"[Instance]\nname=other\n[Application]\n name = com.slack.Slack \n", "com.slack.Slack"},
        {"[Runtime]\nname=org.freedesktop.Platform\n", std::nullopt},
        {"[Application]\nname=../escape\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(AppScope::fromFlatpakInfo(c.info), c.expected);
    }
}

TEST(AppScope, ReadsTheParentPastAnyProcessName)
{
    struct Case {
        std::string_view stat;
        std::optional<int> expected;
    };
    // The process name sits in parentheses and may itself hold ") S ", so the fields are read
    // after the last ")". In the second case that is the one in "99)", which leaves state S and
    // parent 17, not the 1 after the first ")". A line that ends after the name, or has no
    // parentheses at all, gives nothing.
    const Case cases[] = {
        {"4242 (bash) S 4200 4242 4242 34816", 4200},
        {"4242 (evil) S 1 (x) S 99) S 17 0 0", 17},
        {"4242 (a b) R 1", 1},
        {"4242 (bash)", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stat);
        EXPECT_EQ(AppScope::parentFromStat(c.stat), c.expected);
    }
}
