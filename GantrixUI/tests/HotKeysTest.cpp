// Tests of HotKeys: binding ids, refusals, holds, rebinding from the handler and the test grabber.
#include "GantrixUI/foundation/HotKeys.h"

#include <gtest/gtest.h>

#include "testsupport/FakeHotKeyGrabber.h"

using gantrix::HotKeys;
using gantrix::Shortcut;
using M = gantrix::Shortcut::Modifiers;

namespace
{

using FakeGrabber = testsupport::FakeHotKeyGrabber;

const Shortcut keyA{0, M::command | M::option};
const Shortcut keyB{11, M::control | M::option};
const Shortcut keyC{8, M::command | M::shift};

/// The grabber of the process's shared service, given to it before any test can make the service (it is made once
/// per process, and keeps the grabber it was made with).
class SharedGrabber final : public ::testing::Environment
{
public:
    static FakeGrabber *grabber() { return s_grabber; }

    void SetUp() override
    {
        if (s_grabber) {
            return;
        }
        auto owned = std::make_unique<FakeGrabber>();
        s_grabber = owned.get();
        ASSERT_TRUE(HotKeys::useForShared(std::move(owned))) << "the shared service was made before the tests";
    }

private:
    static inline FakeGrabber *s_grabber = nullptr;
};

[[maybe_unused]] ::testing::Environment *const sharedGrabber = ::testing::AddGlobalTestEnvironment(new SharedGrabber);

struct Fixture {
    Fixture()
        : hotKeys(std::unique_ptr<FakeGrabber>(grabber))
    {
        hotKeys.setOnRefused([this](const std::set<std::string> &names) {
            refusals.push_back(names);
        });
    }

    HotKeys::Handler recorder()
    {
        return [this](const std::string &name) {
            fired.push_back(name);
        };
    }

    // the grabber is owned by the service
    FakeGrabber *grabber = new FakeGrabber;
    HotKeys hotKeys;
    std::vector<std::string> fired;
    std::vector<std::set<std::string>> refusals;
};

} // namespace

TEST(HotKeys, IdsFollowNameOrderAndRefusalsKeepTheirIds)
{
    Fixture f;
    f.grabber->refuse = {"a"};
    EXPECT_EQ(f.hotKeys.bind({{"b", keyB}, {"a", keyA}, {"c", keyC}}, f.recorder()), std::set<std::string>{"a"});
    const std::vector<platform::HotKeyBinding> expected{{1, "a", keyA}, {2, "b", keyB}, {3, "c", keyC}};
    EXPECT_EQ(f.grabber->passes.back(), expected);
    EXPECT_EQ(f.hotKeys.registeredCount(), 2u);
    EXPECT_EQ(f.refusals, (std::vector<std::set<std::string>>{{"a"}}));
    EXPECT_EQ(f.hotKeys.name(2), "b");
    EXPECT_EQ(f.hotKeys.name(1), std::nullopt);

    // presses reach the handler by name; a refused or unknown id does nothing
    f.grabber->pressed(3);
    f.grabber->pressed(1);
    f.grabber->pressed(9);
    f.hotKeys.fire(2);
    EXPECT_EQ(f.fired, (std::vector<std::string>{"c", "b"}));

    // the same table again is a full pass with the same ids
    f.grabber->refuse.clear();
    EXPECT_TRUE(f.hotKeys.bind({{"b", keyB}, {"a", keyA}, {"c", keyC}}, f.recorder()).empty());
    EXPECT_EQ(f.grabber->passes.size(), 2u);
    EXPECT_EQ(f.grabber->passes.back(), expected);
    EXPECT_EQ(f.hotKeys.registeredCount(), 3u);
    EXPECT_EQ(f.refusals.size(), 1u);
}

TEST(HotKeys, EmptyTableRegistersNothing)
{
    Fixture f;
    EXPECT_EQ(f.hotKeys.registeredCount(), 0u);
    EXPECT_FALSE(f.hotKeys.isHeld());
    f.hotKeys.bind({{"clipboard", keyA}}, f.recorder());
    EXPECT_TRUE(f.hotKeys.bind({}, f.recorder()).empty());
    EXPECT_TRUE(f.grabber->passes.back().empty());
    EXPECT_EQ(f.hotKeys.registeredCount(), 0u);
    EXPECT_TRUE(f.refusals.empty());
    // an id of the earlier pass is stale now
    f.grabber->pressed(1);
    EXPECT_TRUE(f.fired.empty());
}

TEST(HotKeys, HoldsSuspendEveryBinding)
{
    Fixture f;
    f.hotKeys.bind({{"clipboard", keyA}}, f.recorder());
    f.hotKeys.hold("recording", true);
    EXPECT_TRUE(f.hotKeys.isHeld());
    EXPECT_EQ(f.hotKeys.registeredCount(), 0u);
    EXPECT_TRUE(f.grabber->passes.back().empty());

    // binding while held registers nothing and refuses nothing, even what the system would refuse
    f.grabber->refuse = {"clipboard"};
    EXPECT_TRUE(f.hotKeys.bind({{"clipboard", keyB}, {"other", keyC}}, f.recorder()).empty());
    EXPECT_TRUE(f.grabber->passes.back().empty());
    EXPECT_TRUE(f.refusals.empty());
    f.grabber->refuse.clear();

    // a second hold and the release of the first run no pass; removing an absent hold neither
    const std::size_t passes = f.grabber->passes.size();
    f.hotKeys.hold("x", true);
    f.hotKeys.hold("recording", false);
    f.hotKeys.hold("absent", false);
    EXPECT_EQ(f.grabber->passes.size(), passes);
    EXPECT_EQ(f.hotKeys.registeredCount(), 0u);

    // the release of the last hold registers the bindings of that moment
    f.hotKeys.hold("x", false);
    EXPECT_FALSE(f.hotKeys.isHeld());
    EXPECT_EQ(f.grabber->passes.size(), passes + 1);
    EXPECT_EQ(f.grabber->passes.back(),
        (std::vector<platform::HotKeyBinding>{{1, "clipboard", keyB}, {2, "other", keyC}}));
    f.grabber->pressed(1);
    EXPECT_EQ(f.fired, std::vector<std::string>{"clipboard"});
}

TEST(HotKeys, LateRefusalsAreReportedByName)
{
    Fixture f;
    f.hotKeys.bind({{"a", keyA}, {"b", keyB}}, f.recorder());
    EXPECT_EQ(f.hotKeys.registeredCount(), 2u);
    // the desktop turned one down after asking the user; an id it no longer knows is ignored
    f.grabber->refusedLater({2, 7});
    EXPECT_EQ(f.refusals, (std::vector<std::set<std::string>>{{"b"}}));
    EXPECT_EQ(f.hotKeys.registeredCount(), 1u);
    f.grabber->pressed(2);
    EXPECT_TRUE(f.fired.empty());
}

TEST(HotKeys, TheHandlerMayBindAgain)
{
    Fixture f;
    int calls = 0;
    f.hotKeys.bind({{"a", keyA}}, [&](const std::string &name) {
        ++calls;
        EXPECT_EQ(name, "a");
        f.hotKeys.bind({}, {});
    });
    f.grabber->pressed(1);
    f.grabber->pressed(1);
    EXPECT_EQ(calls, 1);
}

TEST(HotKeys, AllowedAndSignature)
{
    struct Case {
        std::vector<std::string> arguments;
        bool checked;
        bool disabled;
        bool expected;
    };
    const Case cases[] = {
        {{"--no-hotkeys"}, false, true, true},
        {{}, true, true, false},
        {{}, true, false, true},
        {{"brantle", "--no-hotkeys"}, true, false, false},
        {{"--no-hotkeys=1"}, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.size());
        EXPECT_EQ(HotKeys::allowed(c.arguments, c.checked, c.disabled), c.expected);
    }
    EXPECT_EQ(HotKeys::signature, 0x474E5458u);
}

TEST(HotKeys, NoLayoutToReadOffscreen)
{
    // offscreen there is no keyboard to ask: the key names fall back to the US keys
    EXPECT_EQ(gantrix::KeyboardLayout::keyName(40), std::nullopt);
    EXPECT_EQ(gantrix::KeyboardLayout::text(Shortcut{40, M::command}), (Shortcut{40, M::command}.display()));
}

TEST(HotKeys, TheSharedServiceTakesATestGrabber)
{
    FakeGrabber *grabber = SharedGrabber::grabber();
    ASSERT_NE(grabber, nullptr);
    std::vector<std::string> fired;
    HotKeys::shared().bind({{"clipboard", keyA}}, [&](const std::string &name) {
        fired.push_back(name);
    });
    EXPECT_TRUE(grabber->press("clipboard"));
    EXPECT_FALSE(grabber->press("other"));
    EXPECT_EQ(fired, std::vector<std::string>{"clipboard"});
    // once made, the shared service keeps its grabber
    EXPECT_FALSE(HotKeys::useForShared(std::make_unique<FakeGrabber>()));
    HotKeys::shared().bind({}, {});
}
