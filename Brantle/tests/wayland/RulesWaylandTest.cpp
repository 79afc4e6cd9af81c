// The rules of a real instance in a Wayland session whose keyboards this user cannot read: a rule that needs held
// keys is kept, and `brantle where` says that it cannot fire here.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Brantle/tests/wayland/WaylandInstance.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSentences.h"
#include "testsupport/Files.h"

using namespace brantle;

namespace
{

class RulesWayland : public testsupport::WaylandInstanceTest
{
};

// Where this user may read an input device, the instance may read the keyboard itself and know held keys.
bool anInputDeviceReadable()
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/input", ec)) {
        if (entry.path().filename().string().starts_with("event") && std::ifstream(entry.path()).is_open()) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(RulesWayland, WhereSaysAHeldKeyRuleCannotFireAndTheRuleIsKept)
{
    if (anInputDeviceReadable()) {
        GTEST_SKIP() << "this user can read an input device, so held keys may be known in this session";
    }
    Rule alt;
    alt.hosts = {HostPattern("a.example", true)};
    alt.keys = Keys::option;
    alt.destination = Destination{Destination::Picker{}};
    BrantleSettings settings;
    settings.onboarded = true;
    settings.rules = {alt};
    writeSettings(settings);
    ASSERT_TRUE(startInstance(deadline));

    const auto [status, printed] = brantle({QStringLiteral("where"), QStringLiteral("https://a.example/")});
    EXPECT_EQ(status, 0);
    const std::string line = Words::keyRuleWouldDecide(Words::heldKeys(Keys::option), 1);
    EXPECT_NE(printed.find("\n" + line + "\n"), std::string::npos) << printed;
    // a link the rule does not take says nothing of it
    const auto [otherStatus, other] = brantle({QStringLiteral("where"), QStringLiteral("https://b.example/")});
    EXPECT_EQ(otherStatus, 0);
    EXPECT_EQ(other.find(line), std::string::npos) << other;

    const BrantleSettings stored =
        BrantleSettings::fromJson(nlohmann::json::parse(testsupport::readText(settingsFile())));
    EXPECT_EQ(stored.rules, std::vector<Rule>{alt});
}
