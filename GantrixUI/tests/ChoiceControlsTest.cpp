// Tests of ChipPicker, GlassSlider and StepDots: choosing, keys, step grid, dragging, accessibility.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/flow/StepDots.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassSlider.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// Chips are made only for general, rules and about, so a selection of hidden stands for a value
// outside the options.
enum class Tab {
    general,
    rules,
    about,
    hidden,
};

// hidden reaches the break and falls to the "Hidden" label after the switch; no chip ever shows
// it, because Picker offers only the first three.
QString tabName(const Tab &tab)
{
    switch (tab) {
    case Tab::general:
        return QStringLiteral("General");
    case Tab::rules:
        return QStringLiteral("Rules");
    case Tab::about:
        return QStringLiteral("About");
    case Tab::hidden:
        break;
    }
    return QStringLiteral("Hidden");
}

// Both binding lambdas capture the shared_ptr by copy, so the selection lives as long as either
// holder. Tests write *selection directly and then call refresh() so that the picker reads it
// again.
struct Picker {
    std::shared_ptr<Tab> selection;
    std::unique_ptr<ChipPicker> picker;

    explicit Picker(Tab start)
        : selection(std::make_shared<Tab>(start))
    {
        // The application object has to exist before any widget is built.
        SeamTestSupport::ensureApplication();
        Binding<Tab> binding{[s = selection] {
                                 return *s;
                             },
            [s = selection](const Tab &t) {
                *s = t;
            }};
        // Options are listed in the order general, rules, about, so chip indices 0, 1 and 2 map to
        // them in that order.
        picker = std::make_unique<ChipPicker>(QStringLiteral("Settings"),
            std::vector<Tab>{Tab::general, Tab::rules, Tab::about},
            binding,
            std::function<QString(const Tab &)>(tabName));
    }
};

// Reads the accessibility state flags, such as selected and checked, from the object's accessible
// interface.
QAccessible::State stateOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object)->state();
}

} // namespace

// Widths are recorded before anything is chosen, so the check after choosing shows that the pill
// never resizes a chip.
TEST(ChipPicker, ChoosingMovesThePillAndKeepsEveryChipsWidth)
{
    Picker p(Tab::hidden);
    // a selection outside the options shows no pill
    EXPECT_FALSE(p.picker->selectedIndex());
    EXPECT_FALSE(p.picker->pillRect());
    std::vector<int> widths;
    for (int i = 0; i < p.picker->count(); ++i) {
        widths.push_back(p.picker->chip(i)->width());
    }

    // A click on chip 1 goes through the binding's setter, which is why the shared selection turns
    // to rules.
    QTest::mouseClick(p.picker->chip(1), Qt::LeftButton);
    EXPECT_EQ(*p.selection, Tab::rules);
    ASSERT_TRUE(p.picker->pillRect());
    EXPECT_EQ(*p.picker->pillRect(), QRectF(p.picker->chip(1)->geometry()));

    p.picker->choose(2);
    EXPECT_EQ(*p.selection, Tab::about);
    // offscreen the slide draws its end at once
    EXPECT_EQ(*p.picker->pillRect(), QRectF(p.picker->chip(2)->geometry()));
    for (int i = 0; i < p.picker->count(); ++i) {
        EXPECT_EQ(p.picker->chip(i)->width(), widths[static_cast<std::size_t>(i)]);
    }
    // the chips are spaced 2 apart inside a 2-point padding, at least 24 high
    EXPECT_EQ(p.picker->chip(0)->x(), 2);
    // geometry().right() is x + width - 1, so adding 1 gives the chip's end and adding 2 more
    // gives the gap. For example, chip 0 at x 2 and 60 wide has right() 61, so chip 1 starts at
    // 64.
    EXPECT_EQ(p.picker->chip(1)->x(), p.picker->chip(0)->geometry().right() + 1 + 2);
    EXPECT_GE(p.picker->chip(0)->height(), 24);
}

TEST(ChipPicker, TheChosenPillsShadowFallsPastTheRow)
{
    Picker p(Tab::rules);
    QWidget host;
    // The host is 40 larger each way and the picker sits at 20,20, which leaves room for a shadow
    // to fall outside the row.
    host.resize(p.picker->width() + 40, p.picker->height() + 40);
    p.picker->setParent(&host);
    p.picker->move(20, 20);
    host.show();
    QApplication::processEvents();
    const QImage picture = host.grab().toImage();
    // one point below the row's capsule, under the chosen chip and under one not chosen
    const int below = p.picker->geometry().bottom() + 1;
    // Chip geometry is in picker coordinates, so +20 shifts it by the move(20,20) offset into host
    // coordinates. The ground sample at y 5 lies above the picker's top at 20, where no shadow
    // reaches.
    const QColor under = picture.pixelColor(p.picker->chip(1)->geometry().center().x() + 20, below);
    const QColor ground = picture.pixelColor(p.picker->geometry().center().x(), 5);
    EXPECT_NE(under, ground);
    // The host is declared after p and is destroyed first, taking its children with it.
    // Unparenting leaves the Picker's unique_ptr as the picker's only owner.
    p.picker->setParent(nullptr);
}

TEST(ChipPicker, PlacedByHandTakesOneLineAtItsOwnSize)
{
    SeamTestSupport::ensureApplication();
    // a picker made in its parent, never laid out, sizes itself from its chips and not from the size it was born with
    QWidget stage;
    // Built straight into stage and never put in a layout; stage owns it and deletes it.
    auto *picker = new ChipPicker(QStringLiteral("Settings"),
        std::vector<QString>{QStringLiteral("General"),
            QStringLiteral("Rules"),
            QStringLiteral("About"),
            QStringLiteral("Chromium Web Browser"),
            QStringLiteral("Microsoft Edge")},
        Binding<QString>::held(QStringLiteral("Rules")),
        std::function<QString(const QString &)>([](const QString &s) {
            return s;
        }),
        &stage);
    EXPECT_EQ(picker->size(), picker->sizeHint());
    EXPECT_EQ(picker->minimumSizeHint(), picker->sizeHint()) << "a picker is never narrower than its one line";
    // A height of 28 with every chip at y 2 keeps the chips inside the 2-point padding at the top
    // and bottom.
    EXPECT_EQ(picker->height(), 28);
    for (int i = 0; i < picker->count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picker->chip(i)->y(), 2);
        EXPECT_TRUE(picker->rect().contains(picker->chip(i)->geometry()));
    }
    // The last chip's end plus the 2-point padding equals the full width, so the row is exactly
    // one line wide.
    EXPECT_EQ(picker->chip(picker->count() - 1)->geometry().right() + 1 + 2, picker->width());
}

TEST(ChipPicker, FollowsTheHostAndTellsAssistiveTechnologyWhichChipIsChosen)
{
    // a row of tabs reads its chips as page tabs, the chosen one selected; a choice as radio buttons, one checked
    struct Case {
        ChipPicker::Reading reading;
        QAccessible::Role row;
        QAccessible::Role chip;
    };
    const Case cases[] = {
        {ChipPicker::Reading::tabs, QAccessible::PageTabList, QAccessible::PageTab},
        {ChipPicker::Reading::choice, QAccessible::Grouping, QAccessible::RadioButton},
    };
    for (const Case &c : cases) {
        // The trace is labelled by the chip role's integer value, because the cases have no names.
        SCOPED_TRACE(static_cast<int>(c.chip));
        Picker p(Tab::general);
        p.picker->setReading(c.reading);
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(p.picker.get());
        EXPECT_EQ(row->role(), c.row);
        EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Settings"));
        EXPECT_EQ(row->childCount(), 3);
        // Tabs report the choice through the selected flag and a choice reports it through the
        // checked flag, so the helper reads whichever flag the reading uses.
        const auto chosen = [&c](QObject *chip) {
            const QAccessible::State state = stateOf(chip);
            return c.reading == ChipPicker::Reading::tabs ? state.selected : state.checked;
        };
        EXPECT_EQ(QAccessible::queryAccessibleInterface(p.picker->chip(0))->role(), c.chip);
        EXPECT_TRUE(chosen(p.picker->chip(0)));
        EXPECT_FALSE(chosen(p.picker->chip(1)));

        *p.selection = Tab::about;
        p.picker->refresh();
        EXPECT_FALSE(chosen(p.picker->chip(0)));
        EXPECT_TRUE(chosen(p.picker->chip(2)));
        EXPECT_EQ(*p.picker->pillRect(), QRectF(p.picker->chip(2)->geometry()));
    }
}

TEST(ChipPicker, WorksByKeyboard)
{
    Picker p(Tab::general);
    QTest::keyClick(p.picker->chip(0), Qt::Key_Right);
    EXPECT_EQ(*p.selection, Tab::rules);
    QTest::keyClick(p.picker->chip(1), Qt::Key_Left);
    EXPECT_EQ(*p.selection, Tab::general);
    // Left on the first chip keeps general, so the arrows stop at the ends and do not wrap.
    QTest::keyClick(p.picker->chip(0), Qt::Key_Left);
    EXPECT_EQ(*p.selection, Tab::general);
    QTest::keyClick(p.picker->chip(2), Qt::Key_Space);
    EXPECT_EQ(*p.selection, Tab::about);
    // a choice also takes the up and down arrows, as radio buttons do; a row of tabs leaves them alone
    QTest::keyClick(p.picker->chip(2), Qt::Key_Up);
    EXPECT_EQ(*p.selection, Tab::rules);
    p.picker->setReading(ChipPicker::Reading::tabs);
    QTest::keyClick(p.picker->chip(1), Qt::Key_Down);
    EXPECT_EQ(*p.selection, Tab::rules);

    // the row is one Tab stop, the chosen chip, which follows the choice
    const auto stops = [&p] {
        std::vector<int> found;
        for (int i = 0; i < p.picker->count(); ++i) {
            if (p.picker->chip(i)->focusPolicy() & Qt::TabFocus) {
                found.push_back(i);
            }
        }
        return found;
    };
    EXPECT_EQ(stops(), std::vector<int>{1});
    *p.selection = Tab::about;
    p.picker->refresh();
    EXPECT_EQ(stops(), std::vector<int>{2});
    // with nothing chosen, the first chip is the stop
    *p.selection = Tab::hidden;
    p.picker->refresh();
    EXPECT_EQ(stops(), std::vector<int>{0});
}

TEST(ChipPicker, TheFocusedChipShowsItsRingOnThePillAndBesideIt)
{
    // the chip holding the keys looks different from the same chip without them, by a ring that stands out from
    // what lies under it: the chosen chip's accent pill, or the row's capsule
    struct Case {
        const char *name;
        int focused;
    };
    const Case cases[] = {{"the chosen chip", 0}, {"a chip beside it", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Picker p(Tab::general);
        p.picker->show();
        QApplication::processEvents();
        QAbstractButton *chip = p.picker->chip(c.focused);
        // Events are processed before each grab so that a pending repaint lands in the picture.
        // Converting to RGB32 drops alpha, so only colours are compared.
        const auto picture = [&p] {
            QApplication::processEvents();
            return p.picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        chip->clearFocus();
        const QImage without = picture();
        chip->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(chip->hasFocus());
        const QImage with = picture();
        ASSERT_EQ(with.size(), without.size());
        // For each pixel, the per-channel differences are summed, which gives 0 to 765, and the
        // largest sum is kept. A threshold of 240 means, for example, one channel moving by 240 or
        // all three moving by 80.
        int strongest = 0;
        // The chip geometry is in picker coordinates, the same frame as the picker's own grab.
        const QRect inside = chip->geometry();
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor a = with.pixelColor(x, y);
                const QColor b = without.pixelColor(x, y);
                strongest = std::max(strongest,
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()));
            }
        }
        EXPECT_GE(strongest, 240) << "the ring differs from what is under it by " << strongest;
    }
}

TEST(GlassSlider, FitsToTheStepGridCountedFromZeroThenToTheRange)
{
    struct Case {
        double v;
        GlassSlider::Range range;
        double step;
        double expected;
    };
    // Traces: 0.55/0.25 = 2.2 rounds to 2, giving 0.5; -0.125/0.25 = -0.5 rounds to -1, giving
    // -0.25; 1.25 clamps to 1; 5/10 = 0.5 rounds to 1, giving 10; 2/10 rounds to 0, which clamps
    // up to 5.
    const Case cases[] = {
        {0.55, {0, 1}, 0.25, 0.5},
        {0.625, {0, 1}, 0.25, 0.75}, // halves away from zero
        {-0.125, {-1, 1}, 0.25, -0.25},
        {1.25, {0, 1}, 0.25, 1},
        {5, {5, 100}, 10, 10},
        {2, {5, 100}, 10, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_DOUBLE_EQ(GlassSlider::fit(c.v, c.range, c.step), c.expected);
    }
}

TEST(GlassSlider, ArrowKeysStepAndAreAlwaysHandled)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        double start;
        Qt::Key key;
        double expected;
    };
    // At the ends, 1 with Right and 0 with Left, the value stays put. A start of 0.3 moves with
    // Right to 0.5, a point on the grid, not to 0.55.
    const Case cases[] = {
        {0.5, Qt::Key_Right, 0.75},
        {1, Qt::Key_Right, 1},
        {0.3, Qt::Key_Right, 0.5},
        {0, Qt::Key_Left, 0},
        {0.5, Qt::Key_Left, 0.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        auto value = Binding<double>::held(c.start);
        GlassSlider slider(QStringLiteral("Volume"), value, {0, 1}, 0.25, QStringLiteral("x"), true);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // A newly built event starts out accepted, so it is reset here. That way, isAccepted()
        // afterwards shows that the slider itself took the key, even at a bound.
        press.setAccepted(false);
        QCoreApplication::sendEvent(&slider, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_DOUBLE_EQ(value.get(), c.expected);
    }
}

TEST(GlassSlider, DraggingMapsThePointerThroughTheKnobsTravel)
{
    SeamTestSupport::ensureApplication();
    auto value = Binding<double>::held(50);
    GlassSlider slider(QStringLiteral("Size"), value, {5, 100}, 10, QStringLiteral("50"), false);
    slider.resize(216, 20); // a travel of 200
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_DOUBLE_EQ(value.get(), 5);
    // where the value is 5 + 95 * x / 200 = 5 exactly: fitted to 10
    EXPECT_DOUBLE_EQ(GlassSlider::valueAt(8, 216, {5, 100}), 5);
    QTest::mouseMove(&slider, QPoint(8, 10));
    // Built by hand so that Left stays in the held buttons, which makes the move count as part of
    // the drag.
    QMouseEvent move(QEvent::MouseMove,
        QPointF(8, 10),
        slider.mapToGlobal(QPointF(8, 10)),
        Qt::NoButton,
        Qt::LeftButton,
        {});
    QCoreApplication::sendEvent(&slider, &move);
    // The pointer at 8 maps to exactly 5, and 5/10 = 0.5 halves away from zero to 10, as in the
    // fit table.
    EXPECT_DOUBLE_EQ(value.get(), 10);
    QMouseEvent past(QEvent::MouseMove,
        QPointF(400, 10),
        slider.mapToGlobal(QPointF(400, 10)),
        Qt::NoButton,
        Qt::LeftButton,
        {});
    QCoreApplication::sendEvent(&slider, &past);
    // A pointer at 400 is far past the 216-wide slider and clamps to the range's top, 100, which
    // is already on the grid.
    EXPECT_DOUBLE_EQ(value.get(), 100);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(400, 10));
    // a slider no wider than its knob does not divide by zero
    EXPECT_DOUBLE_EQ(GlassSlider::valueAt(3, 10, {0, 1}), 0);
}

TEST(GlassSlider, IsAnAdjustableElementNamedByItsTitle)
{
    SeamTestSupport::ensureApplication();
    auto value = Binding<double>::held(0.5);
    GlassSlider slider(QStringLiteral("Volume"), value, {0, 1}, 0.25, QStringLiteral("50%"), true);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&slider);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Volume"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("50%"));
    EXPECT_EQ(element->childCount(), 0);
    // Each action moves one 0.25 step: 0.5 goes to 0.75, then two decreases bring it to 0.25.
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(value.get(), 0.75);
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(value.get(), 0.25);
    EXPECT_DOUBLE_EQ(element->valueInterface()->maximumValue().toDouble(), 1);
}

TEST(StepDots, DrawsTheCurrentStepWideAndNamesIt)
{
    SeamTestSupport::ensureApplication();
    using Fill = StepDots::Fill;
    // The current dot is 22 wide and the others 7. Dots before the current one are done, the
    // current one is accent, and later ones are ahead.
    EXPECT_EQ(StepDots::widths(4, 1), (std::vector<double>{7, 22, 7, 7}));
    EXPECT_EQ(StepDots::fills(4, 1), (std::vector<Fill>{Fill::done, Fill::accent, Fill::ahead, Fill::ahead}));
    // past the end: no wide dot, every dot done
    EXPECT_EQ(StepDots::widths(4, 4), (std::vector<double>{7, 7, 7, 7}));
    EXPECT_EQ(StepDots::fills(4, 4), (std::vector<Fill>(4, Fill::done)));
    EXPECT_TRUE(StepDots::widths(0, 0).empty());

    StepDots dots(4, 1);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&dots);
    // The name counts from one, so current index 1 reads as step 2 of 4.
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), Copy::stepOf(2, 4));
    EXPECT_EQ(Copy::stepOf(2, 4), "Step 2 of 4");
    dots.setCurrent(2);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(), Copy::stepOf(3, 4));
}

TEST(StepDots, TheRowIsAsWideAsItsDotsAtRest)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        int count;
        int current;
        QSize size;
    };
    const Case cases[] = {
        {4, 1, {22 + 3 * 7 + 3 * 6, 7}},
        {4, 0, {22 + 3 * 7 + 3 * 6, 7}},
        // past the end: no wide dot
        {4, 4, {4 * 7 + 3 * 6, 7}},
        {1, 0, {22, 7}},
        {0, 0, {0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " dots, current " + std::to_string(c.current));
        StepDots dots(c.count, c.current);
        EXPECT_EQ(dots.sizeHint(), c.size);
        // The widget takes its hint size by itself, without a layout.
        EXPECT_EQ(dots.size(), c.size);
    }
    // moving past the last step narrows the row
    StepDots moving(4, 3);
    moving.setCurrent(4);
    // 46 = 4·7 + 3·6: once every dot is narrow, the hint shrinks from 61.
    EXPECT_EQ(moving.sizeHint(), QSize(46, 7));
}
