// Tests of TickBox and TickToggle: the mark by state, clicks asking the host, accessibility.
#include "GantrixUI/controls/TickBox.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "SeamTestSupport.h"

using namespace gantrix;

// TickBoxMark::look maps a state and an enabled flag to a fill, a border colour, a border opacity,
// a border width and a glyph. The border is compared by address: on and mixed have no border,
// while off points at one of the shared Ink colours.
TEST(TickBoxMark, LooksByStateAndEnabled)
{
    using Fill = TickBoxMark::Fill;
    using Glyph = TickBoxMark::Glyph;
    struct Case {
        TickState state;
        bool enabled;
        Fill fill;
        const DynamicColor *border;
        double opacity;
        double width;
        Glyph glyph;
    };
    const Case cases[] = {
        {TickState::on, true, Fill::accent, nullptr, 0.25, 1, Glyph::check},
        {TickState::mixed, false, Fill::accent, nullptr, 0.25, 1, Glyph::bar},
        {TickState::off, true, Fill::subtle, &Ink::tertiary(), 0.75, 1.25, Glyph::none},
        // an empty, disabled mark takes the stronger ink
        {TickState::off, false, Fill::subtle, &Ink::primary(), 0.75, 1.25, Glyph::none},
    };
    for (const Case &c : cases) {
        // The trace names the state, so a failing row can be told apart.
        SCOPED_TRACE(toString(c.state));
        const TickBoxMark::MarkLook look = TickBoxMark::look(c.state, c.enabled);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.border, c.border);
        EXPECT_DOUBLE_EQ(look.borderOpacity, c.opacity);
        EXPECT_DOUBLE_EQ(look.borderWidth, c.width);
        EXPECT_EQ(look.glyph, c.glyph);
    }
}

TEST(TickBox, AClickAsksTheHostAndChangesNothingByItself)
{
    SeamTestSupport::ensureApplication();
    int toggles = 0;
    // The box asks the host through the callback and never changes its own state. Only setState
    // does that.
    TickBox box(std::nullopt, TickState::off, true, [&] {
        ++toggles;
    });
    // The box is a 17x17 square. A click at (1,1) and a Space press each reach the callback once,
    // and the state stays off.
    EXPECT_EQ(box.size(), QSize(17, 17));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(1, 1)); // a corner of the square counts
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(box.state(), TickState::off);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(toggles, 2);
    box.setState(TickState::on);
    EXPECT_EQ(box.state(), TickState::on);

    int disabledToggles = 0;
    // A click on this second box never reaches its callback.
    TickBox disabled(false, false, [&] {
        ++disabledToggles;
    });
    QTest::mouseClick(&disabled, Qt::LeftButton);
    EXPECT_EQ(disabledToggles, 0);
}

TEST(TickBox, TellsItsStateToAssistiveTechnology)
{
    SeamTestSupport::ensureApplication();
    // Without a label the accessible name is empty. `element` is queried once and then read after
    // each setState, so it must reflect the box's current state.
    TickBox box(std::nullopt, TickState::on, true, {});
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&box);
    EXPECT_TRUE(element->text(QAccessible::Name).isEmpty());
    struct Case {
        TickState state;
        const char *value;
        bool checked;
        bool mixed;
    };
    const Case cases[] = {
        {TickState::on, "Ticked", true, false},
        {TickState::off, "Not ticked", false, false},
        {TickState::mixed, "Some ticked", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        box.setState(c.state);
        // The accessible value is the text from Copy::Ticks::state. Mixed sets checkStateMixed
        // rather than checked.
        EXPECT_EQ(element->text(QAccessible::Value).toStdString(), Copy::Ticks::state(c.state));
        EXPECT_EQ(Copy::Ticks::state(c.state), c.value);
        EXPECT_EQ(element->state().checked, c.checked);
        EXPECT_EQ(element->state().checkStateMixed, c.mixed);
        // a check box is checked or not, never selected: a screen reader would speak both
        EXPECT_FALSE(element->state().selectable);
        EXPECT_FALSE(element->state().selected);
    }
    // A box built with a label reports that label as its accessible name.
    TickBox named(QStringLiteral("Work rule"), TickState::off, true, {});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&named)->text(QAccessible::Name), QStringLiteral("Work rule"));
}

TEST(TickToggle, FlipsFromTheMarkOrTheLabelAndReadsOnOrOff)
{
    SeamTestSupport::ensureApplication();
    // A click near the right end, over the label rather than the 17-wide mark, flips the toggle
    // on. Space flips it off again, and the value reads Copy::on or Copy::off to match.
    TickToggle toggle(QStringLiteral("Remember"), false);
    toggle.resize(toggle.sizeHint());
    EXPECT_GT(toggle.width(), 17 + 8);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 2, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&toggle);
    EXPECT_EQ(element->role(), QAccessible::CheckBox);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Remember"));
    EXPECT_EQ(element->text(QAccessible::Value).toStdString(), Copy::on());
    EXPECT_TRUE(element->state().checked);
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(element->text(QAccessible::Value).toStdString(), Copy::off());

    QWidget host;
    // With labels hidden on the host, the toggle shrinks to the bare 17x17 mark, and a click on
    // its corner at (16,16) still flips it.
    ViewEnv::setLabelsHidden(&host, true);
    auto *bare = new TickToggle(QStringLiteral("Remember"), false, &host);
    EXPECT_EQ(bare->sizeHint(), QSize(17, 17));
    bare->resize(bare->sizeHint());
    QTest::mouseClick(bare, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_TRUE(bare->isChecked());
}
