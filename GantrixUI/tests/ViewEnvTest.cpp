// Tests of ViewEnv: defaults, nearest setting wins, reduce motion, change notices, scheme changes.
#include "GantrixUI/foundation/ViewEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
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
    // The number of settings-change events this widget has received.
    int changes = 0;

protected:
    // Counts events of the ViewEnv change type, then hands every event on to QWidget::event so
    // normal handling goes on.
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
    // A widget with no parent has no ancestor settings, so every value read here is a default.
    const ViewEnv env = ViewEnv::of(&alone);
    EXPECT_EQ(env.accent.name, AccentPair::standard().name);
    EXPECT_FALSE(env.offscreen);
    EXPECT_EQ(env.reduceMotionOverride, std::nullopt);
    EXPECT_FALSE(env.showsShortcutRecording);
    EXPECT_FALSE(env.settingsGlass);
    ASSERT_TRUE(env.macCalls);
    // The default call set is the one shared live instance, not a copy.
    EXPECT_EQ(env.macCalls.get(), &MacCalls::live());
    EXPECT_TRUE(env.macCalls->isLive);
    // With no scheme set, the scheme follows the desktop appearance.
    EXPECT_EQ(env.colorScheme, platform::DesktopAppearance::shared().colorScheme());
}

TEST(ViewEnv, TheNearestSettingWinsForEachValue)
{
    SeamTestSupport::ensureApplication();
    QWidget root;
    auto *middle = new QWidget(&root);
    auto *leaf = new QWidget(middle);
    // The root sets the accent and the dark scheme. The middle widget then overrides the scheme
    // and adds offscreen, hidden labels and a non-live call set.
    ViewEnv::setAccent(&root, Accent(AccentPair::brantle()));
    ViewEnv::setColorScheme(&root, ColorScheme::dark);
    ViewEnv::setColorScheme(middle, ColorScheme::light);
    ViewEnv::setOffscreen(middle, true);
    ViewEnv::setLabelsHidden(middle, true);
    MacCalls fake;
    fake.isLive = false;
    ViewEnv::setMacCalls(middle, fake);

    // The leaf gets the accent from the root and everything else from the nearer middle widget.
    const ViewEnv env = ViewEnv::of(leaf);
    EXPECT_EQ(env.accent.name, "brantle");
    EXPECT_EQ(env.colorScheme, ColorScheme::light);
    EXPECT_TRUE(env.offscreen);
    EXPECT_TRUE(env.labelsHidden);
    EXPECT_FALSE(env.macCalls->isLive);
    // Settings placed on the middle widget do not flow up: the root keeps dark, not offscreen, and
    // live calls.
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

    // No scheme is forced, but the desktop is made to report reduced motion.
    desktop.force(std::nullopt, true);
    EXPECT_TRUE(ReduceMotion::of(view));
    // An override set on the root reaches the child view and beats the desktop.
    ViewEnv::setReduceMotionOverride(&root, false);
    EXPECT_FALSE(ReduceMotion::of(view)) << "an override of false plays motion although the desktop reduces it";

    desktop.force(std::nullopt, false);
    // An override of true on the view itself wins over the desktop's false.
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

    // Changing the accent from the default tells the subtree once.
    ViewEnv::setAccent(&root, Accent(AccentPair::brantle()));
    EXPECT_EQ(reader->changes, 1);
    AccentPair recoloured = AccentPair::brantle();
    recoloured.light.ink = 0x000000;
    // Only the ink colour differs and the name matches, so the value counts as unchanged and no
    // notice is sent.
    ViewEnv::setAccent(&root, Accent(recoloured));
    EXPECT_EQ(reader->changes, 1) << "the same name is the same accent";

    // Setting a value equal to the one already in effect sends no notice.
    ViewEnv::setShowsShortcutRecording(&root, false);
    EXPECT_EQ(reader->changes, 1) << "false is already the default";
    ViewEnv::setShowsShortcutRecording(&root, true);
    EXPECT_EQ(reader->changes, 2);
    EXPECT_TRUE(ViewEnv::of(reader).showsShortcutRecording);

    // Each of the two sets sends a notice, taking the count from 2 to 4, although both call sets
    // are empty.
    ViewEnv::setMacCalls(&root, MacCalls{});
    ViewEnv::setMacCalls(&root, MacCalls{});
    EXPECT_EQ(reader->changes, 4) << "call sets have no equality: each one is new";
}

namespace
{

/// A child that draws nothing of its own and counts the times it is drawn.
class Painted final : public QWidget
{
public:
    using QWidget::QWidget;
    // The number of paint events this widget has received.
    int paints = 0;

protected:
    // Counts the paint and draws nothing.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

TEST(ViewEnv, ADesktopSchemeChangeRedrawsEveryWindowAndQtsOwnPieces)
{
    SeamTestSupport::ensureApplication();
    auto &desktop = platform::DesktopAppearance::shared();
    QWidget window;
    window.resize(200, 100);
    auto *child = new Painted(&window);
    child->setGeometry(10, 10, 50, 20);
    (void)ViewEnv::of(&window);
    window.show();
    // The test waits for the first paint, so the counts compared later begin after the window's
    // initial drawing.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return child->paints > 0;
    }));

    struct Case {
        ColorScheme scheme;
        bool darkPalette;
    };
    // the first change leaves the (light) palette as it is: only the redraw of every window reaches the child
    for (const Case c :
        {Case{ColorScheme::light, false}, Case{ColorScheme::dark, true}, Case{ColorScheme::light, false}}) {
        SCOPED_TRACE(c.darkPalette ? "dark" : "light");
        // The paint count before this change, so a repaint can be seen as an increase.
        const int before = child->paints;
        desktop.force(c.scheme, false);
        // a child that ignores the change is drawn again with its window, at once
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return child->paints > before;
        }));
        // scroll bars and the other pieces Qt draws itself read the application palette
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, c.darkPalette);
    }
    // Ends with no forced scheme and reduced motion off, so later tests do not inherit this test's
    // scheme.
    desktop.force(std::nullopt, false);
}
