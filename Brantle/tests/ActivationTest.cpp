// The click's activation tokens: kept with its links, handed only to a program brought to the front, and the
// desktop's startup feedback ended by the instance itself when nothing was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/tests/AppTestSupport.h"
#include "Brantle/tests/ModelFixture.h"

using namespace brantle;
using brantle::apptest::AppHarness;
using brantle::test::siteRule;
using brantle::test::waitUntil;

namespace
{

const platform::Activation click{"wl-token-7", "host-brantle-7_TIME9"};

Target to(const std::string &app, bool background = false, bool privateWindow = false)
{
    return Target{app, std::nullopt, privateWindow, background};
}

} // namespace

TEST(Activation, TheClicksTokensGoOnlyToAProgramBroughtToTheFront)
{
    struct Case {
        const char *label;
        std::string link;
        bool launched; ///< handled at once, or held until launch ends
        std::vector<platform::Activation> handed; ///< what each launcher call was given
        std::vector<platform::Activation> completed; ///< clicks whose feedback the instance ended
    };
    const std::vector<Case> cases{
        {"front (open plan)", "https://front.example/", true, {click}, {}},
        {"front (launch plan with switches)", "https://private.example/", true, {click}, {}},
        {"background", "https://back.example/", true, {platform::Activation{}}, {click}},
        {"picker", "https://other.example/", true, {}, {click}},
        {"own command: nothing opened", "brantle://settings", true, {}, {click}},
        {"held until launch: front", "https://front.example/", false, {click}, {}},
        {"held until launch: picker", "https://other.example/", false, {}, {click}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("org.example.Fast", "Fast Browser");
        h.fx.addApp("org.mozilla.firefox", "Firefox");
        AppDelegate &delegate = h.delegate();
        h.model().editSettings([](BrantleSettings &settings) {
            settings.rules = {siteRule("front.example", Destination{Destination::Open{to("org.example.Fast")}}),
                siteRule("private.example", Destination{Destination::Open{to("org.mozilla.firefox", false, true)}}),
                siteRule("back.example", Destination{Destination::Open{to("org.example.Fast", true)}})};
            settings.onboarded = true;
        });
        if (c.launched) {
            delegate.didFinishLaunching();
        }
        h.intake().openArrived({c.link}, AppIntake::Sender{}, click);
        if (!c.launched) {
            EXPECT_TRUE(h.completedStartups.empty()) << "held with its link";
            delegate.didFinishLaunching();
        }
        // each link takes its road at a later turn of the event loop
        ASSERT_TRUE(waitUntil([&] {
            return delegate.handOffsWaiting() == 0;
        }));
        EXPECT_EQ(h.fx.launcher.activations, c.handed);
        EXPECT_EQ(h.completedStartups, c.completed);
    }
}

TEST(Activation, OneClicksTokensServeOneProgramOnly)
{
    AppHarness h;
    h.fx.addApp("org.example.Fast", "Fast Browser");
    h.model().editSettings([](BrantleSettings &settings) {
        settings.fallbacks["web"] = apptest::openWith("org.example.Fast");
    });
    h.delegate().didFinishLaunching();
    h.intake().openArrived({"https://a.example/", "https://b.example/"}, AppIntake::Sender{}, click);
    // a later click without tokens gets none of the earlier one's
    h.intake().openArrived({"https://c.example/"}, AppIntake::Sender{});
    ASSERT_TRUE(waitUntil([&] {
        return h.delegate().handOffsWaiting() == 0;
    }));
    EXPECT_EQ(h.fx.launcher.activations,
        (std::vector<platform::Activation>{click, platform::Activation{}, platform::Activation{}}));
    EXPECT_TRUE(h.completedStartups.empty());
}

TEST(Activation, TheClicksTokensBringForwardTheWindowItAskedFor)
{
    struct Case {
        const char *label;
        std::string link; ///< empty: the program is started again without links
        platform::Activation activation;
        bool onboarded;
        const char *window; ///< the window brought forward with the click's tokens; none: no window was
        bool pickerShown;
    };
    const std::vector<Case> cases{
        {"the picker", "https://other.example/", click, true, "picker", true},
        {"the picker, a click without a token", "https://other.example/", {}, true, nullptr, true},
        {"a rule opens a browser: no window of ours", "https://front.example/", click, true, nullptr, false},
        {"settings by the own scheme", "brantle://settings", click, true, "settings", false},
        {"settings by a second start", "", click, true, "settings", false},
        {"a second start without a token", "", {}, true, nullptr, false},
        {"settings by a second start while the first-run window is open", "", click, false, "settings", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness h;
        h.fx.addApp("org.example.Fast", "Fast Browser");
        h.fx.addApp("org.mozilla.firefox", "Firefox");
        AppDelegate &delegate = h.delegate();
        h.model().editSettings([&c](BrantleSettings &settings) {
            settings.rules = {siteRule("front.example", Destination{Destination::Open{to("org.example.Fast")}})};
            settings.onboarded = c.onboarded;
        });
        delegate.didFinishLaunching();
        if (c.link.empty()) {
            delegate.shouldHandleReopen(false, c.activation);
        } else {
            h.intake().openArrived({c.link}, AppIntake::Sender{}, c.activation);
        }
        ASSERT_TRUE(waitUntil([&] {
            return delegate.handOffsWaiting() == 0;
        }));
        const auto name = [&delegate](QWidget *window) -> std::string {
            if (window == delegate.picker().panel()) {
                return "picker";
            }
            if (delegate.settings() != nullptr && window == delegate.settings()->glass().window()) {
                return "settings";
            }
            return window == delegate.onboarding().window() ? "first run" : "another window";
        };
        std::vector<std::pair<std::string, platform::Activation>> brought;
        for (const auto &[window, activation] : h.broughtForward) {
            brought.emplace_back(name(window), activation);
        }
        using Brought = std::vector<std::pair<std::string, platform::Activation>>;
        const Brought expected = c.window != nullptr ? Brought{{c.window, click}} : Brought{};
        EXPECT_EQ(brought, expected);
        EXPECT_EQ(delegate.picker().waiting().has_value(), c.pickerShown);
        if (!c.onboarded) {
            // the first run goes on under the settings
            EXPECT_TRUE(delegate.onboarding().isVisible());
            EXPECT_FALSE(delegate.model().settings().onboarded);
        }
    }
}
