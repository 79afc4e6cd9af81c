// The click's time stamp read from an X11 startup ID, which asks the window manager for the focus.
#include "Platform/ActivationToken.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ActivationToken, ReadsTheClicksTimeFromAStartupId)
{
    struct Case {
        std::string_view startupId;
        std::optional<std::uint32_t> stamp;
    };
    const Case cases[] = {
        {"xfce4-panel-1234-host-launcher_TIME8254123", 8254123U},
        {"gnome-shell/Firefox/2457-1-host_TIME4294967295", 4294967295U},
        // the last marker counts: a launcher's name may hold the word too
        {"my_TIMEtool-1-host_TIME77", 77U},
        {"kwin-startup-1", std::nullopt},
        {"", std::nullopt},
        {"host_TIME", std::nullopt},
        {"host_TIME0", std::nullopt},
        {"host_TIME12x", std::nullopt},
        {"host_TIME-5", std::nullopt},
        {"host_TIME4294967296", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.startupId);
        EXPECT_EQ(ActivationToken::startupTime(c.startupId), c.stamp);
    }
}
