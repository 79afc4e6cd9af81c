#include "GantrixUI/ViewEnv.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

/// A widget that counts the settings changes it is told about.
class Reader final : public QWidget
{
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == ViewEnv::changeType()) {
            ++changes;
        }
        return QWidget::event(event);
    }
};

} // namespace

TEST(ViewEnv, DefaultsApplyWithoutAnyAncestorSetting)
{
    SeamTestSupport::ensureApplication();
    QWidget alone;
    const ViewEnv env = ViewEnv::of(&alone);
    EXPECT_EQ(env.accent.name, AccentPair::standard().name);
    EXPECT_FALSE(env.offscreen);
    EXPECT_EQ(env.reduceMotionOverride, std::nullopt);
    EXPECT_FALSE(env.showsShortcutRecording);
    EXPECT_FALSE(env.settingsGlass);
    ASSERT_TRUE(env.macCalls);
    EXPECT_EQ(env.macCalls.get(), &MacCalls::live());
    EXPECT_TRUE(env.macCalls->isLive);
    EXPECT_EQ(env.colorScheme, platform::DesktopAppearance::shared().colorScheme());
}

TEST(ViewEnv, TheNearestSettingWinsForEachValue)
{
    SeamTestSupport::ensureApplication();
    QWidget root;
    auto *middle = new QWidget(&root);
    auto *leaf = new QWidget(middle);
    ViewEnv::setAccent(&root, Accent(AccentPair::brantle()));
    ViewEnv::setColorScheme(&root, ColorScheme::dark);
    ViewEnv::setColorScheme(middle, ColorScheme::light);
    ViewEnv::setOffscreen(middle, true);
    ViewEnv::setLabelsHidden(middle, true);
    MacCalls fake;
    fake.isLive = false;
    ViewEnv::setMacCalls(middle, fake);

    const ViewEnv env = ViewEnv::of(leaf);
    EXPECT_EQ(env.accent.name, "brantle");
    EXPECT_EQ(env.colorScheme, ColorScheme::light);
    EXPECT_TRUE(env.offscreen);
    EXPECT_TRUE(env.labelsHidden);
    EXPECT_FALSE(env.macCalls->isLive);
    EXPECT_EQ(ViewEnv::of(&root).colorScheme, ColorScheme::dark);
    EXPECT_FALSE(ViewEnv::of(&root).offscreen);
    EXPECT_TRUE(ViewEnv::of(&root).macCalls->isLive);
}

TEST(ViewEnv, ReduceMotionFollowsTheOverrideElseTheDesktop)
{
    SeamTestSupport::ensureApplication();
    auto &desktop = platform::DesktopAppearance::shared();
    QWidget root;
    auto *view = new QWidget(&root);

    desktop.force(std::nullopt, true);
    EXPECT_TRUE(ReduceMotion::of(view));
    ViewEnv::setReduceMotionOverride(&root, false);
    EXPECT_FALSE(ReduceMotion::of(view)) << "an override of false plays motion although the desktop reduces it";

    desktop.force(std::nullopt, false);
    ViewEnv::setReduceMotionOverride(view, true);
    EXPECT_TRUE(ReduceMotion::of(view));
    ViewEnv::setReduceMotionOverride(view, std::nullopt);
    EXPECT_FALSE(ReduceMotion::of(view)) << "an absent override follows the desktop again";
}

TEST(ViewEnv, TellsTheSubtreeOnlyWhenAValueChanges)
{
    SeamTestSupport::ensureApplication();
    QWidget root;
    auto *reader = new Reader(&root);

    ViewEnv::setAccent(&root, Accent(AccentPair::brantle()));
    EXPECT_EQ(reader->changes, 1);
    AccentPair recoloured = AccentPair::brantle();
    recoloured.light.ink = 0x000000;
    ViewEnv::setAccent(&root, Accent(recoloured));
    EXPECT_EQ(reader->changes, 1) << "the same name is the same accent";

    ViewEnv::setShowsShortcutRecording(&root, false);
    EXPECT_EQ(reader->changes, 1) << "false is already the default";
    ViewEnv::setShowsShortcutRecording(&root, true);
    EXPECT_EQ(reader->changes, 2);
    EXPECT_TRUE(ViewEnv::of(reader).showsShortcutRecording);

    ViewEnv::setMacCalls(&root, MacCalls{});
    ViewEnv::setMacCalls(&root, MacCalls{});
    EXPECT_EQ(reader->changes, 4) << "call sets have no equality: each one is new";
}
