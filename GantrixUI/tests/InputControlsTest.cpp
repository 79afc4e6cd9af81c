// Tests of GlassField, MenuChip and GlassStepper: clear button, menus, keys, range and typed entry.
#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/GlassStepper.h"
#include "SeamTestSupport.h"
#include "testsupport/WaitUntil.h"

using namespace gantrix;

namespace
{

// Identity label for the chips: each value is shown as itself, so expected labels and row texts
// can be written as the values.
QString same(const QString &s)
{
    return s;
}

} // namespace

TEST(GlassField, ClearButtonFollowsTheTextAndNeverSubmits)
{
    // Each test makes sure an application object exists before it builds a widget, so every test
    // can also run on its own.
    SeamTestSupport::ensureApplication();
    // A binding that keeps its own value, starting empty; the field writes each edit into it, so
    // text.get() follows the keystrokes.
    auto text = Binding<QString>::held({});
    int submits = 0;
    // The last argument is the submit action; here it only counts calls, so the test can check
    // that a clear never reaches it and that Return does.
    GlassField field(QStringLiteral("example.com"), text, std::string("link"), GlassField::Kind::plain, [&] {
        ++submits;
    });
    field.show();
    EXPECT_EQ(field.entry()->placeholderText(), QStringLiteral("example.com"));
    // isVisibleTo asks whether the button would show within the field; with no text it is hidden.
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));

    QTest::keyClicks(field.entry(), QStringLiteral("a"));
    EXPECT_EQ(text.get(), QStringLiteral("a"));
    EXPECT_TRUE(field.clearButton()->isVisibleTo(&field));
    // With no label given, the button's name is "Clear " followed by the placeholder.
    EXPECT_EQ(field.clearButton()->accessibleName(), QStringLiteral("Clear example.com"));

    // One click must empty both the binding and the entry and hide the button again, with no
    // submit.
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(text.get(), QString());
    EXPECT_TRUE(field.entry()->text().isEmpty());
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));
    EXPECT_EQ(submits, 0);

    QTest::keyClicks(field.entry(), QStringLiteral("news.example.org"));
    // Return submits exactly once and leaves the typed text in the binding.
    QTest::keyClick(field.entry(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(text.get(), QStringLiteral("news.example.org"));
    EXPECT_GE(field.height(), 28);
}

TEST(GlassField, KindsAndAccessibleNames)
{
    SeamTestSupport::ensureApplication();
    // A QString third argument names the field in place of its placeholder. A std::string one, as
    // in the other tests, does not: the first test's field with one is still named after its
    // placeholder.
    GlassField plain(QStringLiteral("Host"), Binding<QString>::held({}), std::nullopt, GlassField::Kind::plain, {});
    GlassField labelled(QStringLiteral("Host"), Binding<QString>::held({}), QStringLiteral("Site"), {});
    GlassField secure(QStringLiteral("Key"),
        Binding<QString>::held(QStringLiteral("s")),
        std::nullopt,
        GlassField::Kind::secure,
        {});
    GlassField mono(QStringLiteral("Path"), Binding<QString>::held({}), std::nullopt, GlassField::Kind::monospaced, {});
    EXPECT_EQ(plain.entry()->accessibleName(), QStringLiteral("Host"));
    EXPECT_EQ(labelled.entry()->accessibleName(), QStringLiteral("Site"));
    // each clear button names the field it empties
    EXPECT_EQ(plain.clearButton()->accessibleName(), QStringLiteral("Clear Host"));
    EXPECT_EQ(labelled.clearButton()->accessibleName(), QStringLiteral("Clear Site"));
    // the name is for assistive technology: the button shows no tooltip
    EXPECT_TRUE(plain.clearButton()->toolTip().isEmpty());
    EXPECT_TRUE(labelled.clearButton()->toolTip().isEmpty());
    // isVisibleTo gives the answer without showing the fields. The secure field starts with the
    // text "s", so its clear button is already visible.
    EXPECT_EQ(secure.entry()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(secure.clearButton()->isVisibleTo(&secure));
    EXPECT_EQ(plain.entry()->echoMode(), QLineEdit::Normal);
    // The monospaced kind gives the entry a fixed-pitch font of 13 pixels.
    EXPECT_EQ(mono.entry()->font().pixelSize(), 13);
    EXPECT_TRUE(mono.entry()->font().fixedPitch());
}

TEST(GlassField, AHostFocusFlagDrivesTheRing)
{
    SeamTestSupport::ensureApplication();
    auto focus = Binding<bool>::held(false);
    // The fifth argument is a focus flag owned by the host, and isFocused reads it.
    GlassField field(QStringLiteral("Find"),
        Binding<QString>::held({}),
        std::string("magnifyingglass"),
        GlassField::Kind::plain,
        focus,
        {});
    EXPECT_FALSE(field.isFocused());
    // Only the host's flag changes here; the entry is never given keyboard focus.
    focus.set(true);
    // the ring reads the host's flag, whatever the entry's own focus is
    EXPECT_TRUE(field.isFocused());
    // A refresh re-reads the flag and must not replace it with the entry's own focus, which is
    // false.
    field.refresh();
    EXPECT_TRUE(field.isFocused());
}

TEST(MenuChip, BuildsTheMenuFromItsSections)
{
    SeamTestSupport::ensureApplication();
    using Entry = MenuChip::Entry;
    using Kind = Entry::Kind;
    // The selection starts on "c", which the last constructor argument marks as not choosable.
    auto selection = Binding<QString>::held(QStringLiteral("c"));
    MenuChip chip(QStringLiteral("Open in"),
        selection,
        MenuChip::Sections<QString>{{std::nullopt, {QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("M"), {QStringLiteral("c")}},
            {QStringLiteral("E"), {}}},
        std::function<QString(const QString &)>(same),
        std::function<bool(const QString &)>([](const QString &v) {
            // The predicate names the values that cannot be chosen: "b" and "c" are greyed; "a"
            // stays enabled.
            return v == QStringLiteral("c") || v == QStringLiteral("b");
        }));
    // Each entry holds its kind, label, section index, row index within that section, ticked and
    // enabled. A divider carries the index of the section it opens. The empty titled section "E"
    // leaves a divider but no header, because it has no rows.
    const std::vector<Entry> expected{
        {Kind::row, QStringLiteral("a"), 0, 0, false, true},
        {Kind::row, QStringLiteral("b"), 0, 1, false, false},
        {Kind::divider, {}, 1, 0, false, true},
        {Kind::header, QStringLiteral("M"), 1, 0, false, false},
        {Kind::row, QStringLiteral("c"), 1, 0, true, false}, // ticked though disabled
        {Kind::divider, {}, 2, 0, false, true},
    };
    EXPECT_EQ(chip.entries(), expected);
    EXPECT_EQ(chip.currentLabel(), QStringLiteral("c"));

    // choose takes a section and a row within it, not a flat position; (0, 1) is "b", which is
    // disabled, so the selection stays "c".
    chip.choose(0, 1); // disabled: refused
    EXPECT_EQ(selection.get(), QStringLiteral("c"));
    chip.choose(0, 0);
    EXPECT_EQ(selection.get(), QStringLiteral("a"));
    // The chip reads as one accessible element: its title is the name and the current label is the
    // value.
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&chip);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Open in"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("a"));

    // A value that is in no section is accepted by the binding; the chip then simply ticks
    // nothing.
    selection.set(QStringLiteral("z"));
    for (const Entry &entry : chip.entries()) {
        EXPECT_FALSE(entry.ticked);
    }
}

TEST(MenuChip, OpensItsMenuFromTheKeyboardAndChoosesARow)
{
    SeamTestSupport::ensureApplication();
    auto selection = Binding<QString>::held(QStringLiteral("one"));
    MenuChip chip(QStringLiteral("Count"),
        selection,
        std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")},
        std::function<QString(const QString &)>(same));
    chip.show();
    // the list shows and the key's handling ends: no loop of its own runs while it is up
    QTest::keyClick(&chip, Qt::Key_Space);
    // menu() gives the open list only while it is up; after the close below it is null again.
    QMenu *menu = chip.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    // The list's actions are checkable, and the current selection is checked when the list opens.
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    // Triggering the second action writes "two" through the binding before the list is closed.
    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(selection.get(), QStringLiteral("two"));
    EXPECT_EQ(chip.menu(), nullptr);
}

TEST(MenuChip, ItsWindowMayGoWhileItsListIsOpen)
{
    SeamTestSupport::ensureApplication();
    auto selection = Binding<QString>::held(QStringLiteral("one"));
    // The chip is a child of the window, so deleting the window deletes the chip, and with it the
    // open list.
    auto window = std::make_unique<QWidget>();
    auto *chip = new MenuChip(QStringLiteral("Count"),
        selection,
        std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")},
        std::function<QString(const QString &)>(same),
        window.get());
    window->show();
    QTest::keyClick(chip, Qt::Key_Space);
    // A QPointer becomes null when its QMenu is destroyed, so the test can see that the list went
    // with the window.
    const QPointer<QMenu> menu = chip->menu();
    ASSERT_NE(menu, nullptr);
    window.reset();
    EXPECT_EQ(menu, nullptr) << "the list goes with its window";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Queued events run here, and none of them may choose a row of a list that no longer exists.
    QApplication::processEvents();
    EXPECT_EQ(selection.get(), QStringLiteral("one"));
}

TEST(MenuChip, ItsListOpensOnTheChoiceAndHomeAndEndReachItsEnds)
{
    SeamTestSupport::ensureApplication();
    auto selection = Binding<QString>::held(QStringLiteral("two"));
    MenuChip chip(QStringLiteral("Open in"),
        selection,
        std::vector<QString>{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")},
        std::function<QString(const QString &)>(same));
    chip.show();
    // the current choice is where Return would pick: Return keeps it; End and Home reach the last and first rows
    std::vector<QString> active;
    // Down opens the list as Space does, with the current choice as the active row.
    QTest::keyClick(&chip, Qt::Key_Down);
    QMenu *menu = chip.menu();
    ASSERT_NE(menu, nullptr);
    // The active row's text, or an empty string when no row is active.
    const auto current = [menu] {
        return menu->activeAction() != nullptr ? menu->activeAction()->text() : QString();
    };
    active.push_back(current());
    QTest::keyClick(menu, Qt::Key_End);
    active.push_back(current());
    QTest::keyClick(menu, Qt::Key_Home);
    active.push_back(current());
    QTest::keyClick(menu, Qt::Key_End);
    QTest::keyClick(menu, Qt::Key_Return);
    // Traced: the list opens on "two", End moves to "three", Home moves to "one", and End then
    // Return chooses "three".
    EXPECT_EQ(active, (std::vector<QString>{QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("one")}));
    EXPECT_EQ(selection.get(), QStringLiteral("three"));
}

TEST(MenuChip, ItsListDrawsEveryDividerItIsGiven)
{
    SeamTestSupport::ensureApplication();
    using Sections = MenuChip::Sections<QString>;
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    struct Case {
        const char *name;
        Sections sections;
        int dividers;
        int headers;
    };
    const std::vector<Case> cases = {
        {"two sections", {{std::nullopt, {a}}, {std::nullopt, {b}}}, 1, 0},
        {"an empty section between: two in a row",
            {{std::nullopt, {a}}, {std::nullopt, {}}, {std::nullopt, {b}}},
            2,
            0},
        {"an empty titled section last: a trailing divider", {{std::nullopt, {a}}, {QStringLiteral("E"), {}}}, 1, 0},
        {"a titled section after a divider keeps both", {{std::nullopt, {a}}, {QStringLiteral("M"), {b}}}, 1, 1},
        {"a titled first section keeps its heading", {{QStringLiteral("M"), {a}}, {std::nullopt, {b}}}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto selection = Binding<QString>::held(a);
        // Nothing is disabled here, so every row is drawn and only the dividers and headings
        // differ from case to case.
        MenuChip chip(QStringLiteral("Open in"),
            selection,
            c.sections,
            std::function<QString(const QString &)>(same),
            std::function<bool(const QString &)>([](const QString &) {
                return false;
            }));
        chip.show();
        int dividers = 0;
        int headers = 0;
        QTest::keyClick(&chip, Qt::Key_Space);
        QMenu *menu = chip.menu();
        ASSERT_NE(menu, nullptr);
        // a divider the list drops has no room of its own
        for (QAction *action : menu->actions()) {
            // A separator with text is a section heading, and one without text is a plain divider.
            // Only the separators the list kept, with a non-empty geometry, are counted.
            if (action->isSeparator() && !menu->actionGeometry(action).isEmpty()) {
                ++(action->text().isEmpty() ? dividers : headers);
            }
        }
        menu->close();
        EXPECT_EQ(dividers, c.dividers);
        EXPECT_EQ(headers, c.headers);
    }
}

TEST(GlassStepper, StepsAreHeldInsideTheRange)
{
    SeamTestSupport::ensureApplication();
    auto value = Binding<int>::held(9);
    // Range 0 to 10 with a step of 3, and no typed entry. From 9 a step up would give 12, which is
    // clamped to 10.
    GlassStepper stepper(QStringLiteral("Tabs"), value, {0, 10}, 3, false, {});
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, stepper.plusRect().center().toPoint());
    EXPECT_EQ(value.get(), 10);
    EXPECT_FALSE(stepper.canStepUp());
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, stepper.plusRect().center().toPoint());
    EXPECT_EQ(value.get(), 10);
    // After the bound value is changed from outside, refresh makes the stepper read it again
    // before the next click.
    value.set(1);
    stepper.refresh();
    // From 1 a step down gives -2, which is clamped to 0.
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, stepper.minusRect().center().toPoint());
    EXPECT_EQ(value.get(), 0);
    EXPECT_FALSE(stepper.canStepDown());
    // a value already outside the range is brought back in
    value.set(15);
    stepper.stepBy(-1);
    EXPECT_EQ(value.get(), 10);
    // steps past the ends of int still land inside
    EXPECT_EQ(GlassStepper::limited(static_cast<long long>(INT_MAX) + 5, {0, INT_MAX}), INT_MAX);
    EXPECT_EQ(GlassStepper::limited(static_cast<long long>(INT_MIN) - 5, {INT_MIN, 0}), INT_MIN);
}

TEST(GlassStepper, KeysStepInBothModesButLeftAndRightOnlyWithoutTheEntry)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        bool typed;
        Qt::Key key;
        int expected;
    };
    // Without the entry, Left and Right step like Down and Up. With the entry, Left and Right stay
    // with the text cursor and leave 5 unchanged.
    const Case cases[] = {
        {false, Qt::Key_Left, 4},
        {false, Qt::Key_Right, 6},
        {false, Qt::Key_Up, 6},
        {false, Qt::Key_Down, 4},
        {true, Qt::Key_Left, 5},
        {true, Qt::Key_Right, 5},
        {true, Qt::Key_Up, 6},
        {true, Qt::Key_Down, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.key);
        auto value = Binding<int>::held(5);
        GlassStepper stepper(QStringLiteral("Tabs"), value, {0, 10}, 1, c.typed, {});
        // In typed mode the keys go to the entry, as a focused entry would get them.
        QWidget *target = c.typed ? static_cast<QWidget *>(stepper.entry()) : &stepper;
        QTest::keyClick(target, c.key);
        EXPECT_EQ(value.get(), c.expected);
    }
}

TEST(GlassStepper, TypedEntryCommitsNumbersOnly)
{
    SeamTestSupport::ensureApplication();
    auto value = Binding<int>::held(5);
    GlassStepper stepper(QStringLiteral("Tabs"), value, {0, 10}, 1, true, {});
    // The entry's width equals typedWidth for the range, as the last check shows: 35 for a range
    // of 0 to 10.
    EXPECT_EQ(stepper.entry()->width(), 35);
    EXPECT_EQ(stepper.entry()->accessibleName(), QStringLiteral("Tabs"));
    // Text that is not a number commits nothing, and the entry is put back to the bound value,
    // "5".
    stepper.entry()->setText(QStringLiteral("abc"));
    QTest::keyClick(stepper.entry(), Qt::Key_Return);
    EXPECT_EQ(value.get(), 5);
    EXPECT_EQ(stepper.entry()->text(), QStringLiteral("5"));
    // A typed number outside the range is clamped: -5 becomes 0.
    stepper.entry()->setText(QStringLiteral("-5"));
    QTest::keyClick(stepper.entry(), Qt::Key_Return);
    EXPECT_EQ(value.get(), 0);
    stepper.entry()->setText(QStringLiteral("7"));
    QTest::keyClick(stepper.entry(), Qt::Key_Return);
    EXPECT_EQ(value.get(), 7);
    // The width grows with the widest number in the range: 44 for a top of 1000, against 35 for a
    // top of 10.
    EXPECT_DOUBLE_EQ(GlassStepper::typedWidth({0, 1000}), 44);
    EXPECT_DOUBLE_EQ(GlassStepper::typedWidth({0, 10}), 35);
}

TEST(GlassStepper, UntypedIsOneAdjustableElement)
{
    SeamTestSupport::ensureApplication();
    auto value = Binding<int>::held(3);
    // The formatter makes the accessible value; 3 reads as "3 tabs".
    GlassStepper stepper(QStringLiteral("Tabs"), value, {0, 10}, 2, false, [](int v) {
        return QStringLiteral("%1 tabs").arg(v);
    });
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&stepper);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Tabs"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("3 tabs"));
    // No children: the buttons are not separate elements, only actions on the stepper.
    EXPECT_EQ(element->childCount(), 0);
    // Increase and decrease move by the step of 2: from 3 to 5, then back to 3.
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value.get(), 5);
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(value.get(), 3);
}

TEST(GlassStepper, ReadsAsASpinButtonWithItsValueRangeAndStep)
{
    SeamTestSupport::ensureApplication();
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "rolling");
        auto value = Binding<int>::held(4);
        QWidget window;
        // The stepper is a child of the window, which owns it and deletes it at the end of each
        // round.
        auto *stepper = new GlassStepper(QStringLiteral("Tabs"), value, {1, 12}, 2, typed, {}, &window);
        window.show();
        window.activateWindow();
        // Focus is only reported inside an active window, so the test waits for activation before
        // checking focus.
        ASSERT_TRUE(testsupport::waitUntil([&window] {
            return window.isActiveWindow();
        }));
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(stepper);
        EXPECT_EQ(element->role(), QAccessible::SpinBox);
        EXPECT_EQ(element->childCount(), 0);
        QAccessibleValueInterface *number = element->valueInterface();
        ASSERT_NE(number, nullptr);
        // The value interface gives the current value 4, the range 1 to 12, and the step 2 as its
        // smallest step.
        EXPECT_EQ(number->currentValue().toDouble(), 4);
        EXPECT_EQ(number->minimumValue().toDouble(), 1);
        EXPECT_EQ(number->maximumValue().toDouble(), 12);
        EXPECT_EQ(number->minimumStepSize().toDouble(), 2);

        // the keys it takes, in the typed entry or on itself, are its own focus; a step moves its number
        stepper->setFocus();
        EXPECT_TRUE(element->state().focusable);
        EXPECT_TRUE(element->state().focused);
        ASSERT_NE(element->actionInterface(), nullptr);
        EXPECT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
        // One increase moves the number by the step: 4 becomes 6.
        element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ(number->currentValue().toDouble(), 6);
    }
}
