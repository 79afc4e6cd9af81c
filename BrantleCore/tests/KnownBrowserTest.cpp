// Tests of KnownBrowser's families: their stored texts round-trip and other texts are refused.
#include "BrantleCore/KnownBrowser.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

TEST(KnownBrowser, FamilyTextRoundTripsAndRejectsOthers)
{
    for (const BrowserFamily family :
        {BrowserFamily::chromium, BrowserFamily::firefox, BrowserFamily::safari, BrowserFamily::other}) {
        SCOPED_TRACE(toString(family));
        EXPECT_EQ(browserFamilyFromString(toString(family)), family);
    }
    for (const char *text : {"", "Chromium", "FIREFOX", "webkit", "other "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(browserFamilyFromString(text), std::nullopt);
    }
}

} // namespace
} // namespace brantle
