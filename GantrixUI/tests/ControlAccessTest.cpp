// What the desktop's accessibility bridge reads of the kit's controls and windows: names a host gives, values as
// text, the roles of top-level windows, and press and toggle actions that do what a click does.
#include "GantrixUI/foundation/ControlAccess.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/flow/StepDots.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// Asks Qt's accessibility lookup for the widget, so the interface comes from whatever factories
// are installed at that moment; the result can be null, which only the first test asserts against
// before using it.
QAccessibleInterface *read(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

/// The element's text as the bus reads a value; empty without a text interface.
QString textOf(QAccessibleInterface *element)
{
    QAccessibleTextInterface *text = element->textInterface();
    // Reading from 0 to characterCount takes the whole text at once; a control with no text
    // interface reads as an empty string, which is exactly what the heading row below expects.
    return text != nullptr ? text->text(0, text->characterCount()) : QString();
}

// Identity title function for the menu chips, so each choice is shown under its own value and the
// chip's text can be compared with the selection, e.g. "Firefox" reads as "Firefox".
QString same(const QString &value)
{
    return value;
}

} // namespace

TEST(ControlAccess, ControlsReadTheNameTheirHostGivesAndTheirValueAsText)
{
    SeamTestSupport::ensureApplication();
    // Counts how often the tick box's host callback runs; the press action at the end must bring
    // it from 0 to exactly 1.
    int toggled = 0;
    TickBox tick(false, true, [&toggled] {
        ++toggled;
    });
    tick.setAccessibleName(QStringLiteral("Rule 1 on"));
    GlowSwitch glow(QStringLiteral("Show in the picker"));
    glow.setCheckable(true);
    // The host's name differs from the visible label "Show in the picker", and the row below
    // expects the host's name, so a given accessible name must win over the shown text.
    glow.setAccessibleName(QStringLiteral("Show Firefox in the picker"));
    // A held binding owns its value; the later set changes what the chip shows only once the chip
    // is refreshed.
    auto selection = Binding<QString>::held(QStringLiteral("Firefox"));
    MenuChip chip(QStringLiteral("Fallback browser"),
        selection,
        std::vector<QString>{QStringLiteral("Firefox"), QStringLiteral("Chromium")},
        std::function<QString(const QString &)>(same));
    // Built with no shortcut (std::nullopt), so its value is expected to read "Not set" rather
    // than a key sequence.
    ShortcutField unset("Copy link", std::nullopt, false, {}, false);
    QLabel heading(QStringLiteral("Welcome"));
    // A plain QLabel reads as StaticText in Qt; the mark is what turns this one into a Heading,
    // and the heading row expects that role with no text value and no press action.
    AccessibleMark::set(&heading, {QAccessible::Heading});

    // One row per control: the role, name and text value the bus should read, and whether a press
    // action is offered.
    struct Case {
        const char *what;
        QWidget *widget;
        QAccessible::Role role;
        const char *name;
        const char *text;
        bool presses;
    };
    const Case cases[] = {
        {"tick box", &tick, QAccessible::CheckBox, "Rule 1 on", "Not ticked", true},
        {"switch", &glow, QAccessible::CheckBox, "Show Firefox in the picker", "Off", true},
        {"menu chip", &chip, QAccessible::ComboBox, "Fallback browser", "Firefox", true},
        {"shortcut field", &unset, QAccessible::Button, "Copy link", "Not set", true},
        {"heading", &heading, QAccessible::Heading, "Welcome", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface *element = read(c.widget);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), c.role);
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(textOf(element).toStdString(), c.text);
        // Controls without an action interface, like the heading, count as offering no actions
        // rather than being dereferenced.
        const QStringList actions =
            element->actionInterface() ? element->actionInterface()->actionNames() : QStringList();
        // The joined action names are streamed on failure so the message shows what was offered
        // instead of just true or false.
        EXPECT_EQ(actions.contains(QAccessibleActionInterface::pressAction()), c.presses)
            << actions.join(u',').toStdString();
    }

    // the chip's value follows the host's selection
    selection.set(QStringLiteral("Chromium"));
    // The chip is refreshed before it is read, so its value is only expected to follow the binding
    // after refresh runs.
    chip.refresh();
    EXPECT_EQ(textOf(read(&chip)), QStringLiteral("Chromium"));
    // the tick's press asks its host, as its click does
    read(&tick)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The accessible press has to reach the same host callback a mouse click reaches, exactly
    // once.
    EXPECT_EQ(toggled, 1);
}

TEST(ControlAccess, TopLevelWindowsAreFramesOrDialogsNamedByTheirTitles)
{
    SeamTestSupport::ensureApplication();
    // Installs the kit's accessibility handling before any of these windows is read, so their
    // roles and names come from it.
    AccessibleControl::install();
    EscapeWindow decorated(true);
    decorated.setWindowTitle(QStringLiteral("Settings"));
    // A frameless tool window still counts as a top-level frame: it is expected to read as Window,
    // named by its title.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setWindowTitle(QStringLiteral("Brantle Picker"));
    // A plain QWidget with the Qt::Dialog flag and a real QDialog are both expected to read as
    // Dialog, so the role follows the window's kind and not its class.
    QWidget asking(nullptr, Qt::Dialog);
    asking.setWindowTitle(QStringLiteral("Question"));
    QDialog sheet;
    sheet.setWindowTitle(QStringLiteral("Edit Rule"));
    // A child of the panel, so it is not top-level and must keep Qt's ordinary Client role.
    QWidget inner(&panel);

    struct Case {
        QWidget *window;
        QAccessible::Role role;
        const char *name;
    };
    const Case cases[] = {
        {&decorated, QAccessible::Window, "Settings"},
        {&panel, QAccessible::Window, "Brantle Picker"},
        {&asking, QAccessible::Dialog, "Question"},
        {&sheet, QAccessible::Dialog, "Edit Rule"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.window)->role(), c.role);
        EXPECT_EQ(read(c.window)->text(QAccessible::Name).toStdString(), c.name);
    }
    // a plain widget inside a window keeps its own role
    EXPECT_EQ(read(&inner)->role(), QAccessible::Client);
}

TEST(ControlAccess, AChoiceButtonsToggleClicksAndItsStateFollowsTheHost)
{
    SeamTestSupport::ensureApplication();
    // a host that refuses the first click and takes the second: the shown state is only ever what it stored
    int clicks = 0;
    QPushButton choice(QStringLiteral("Shift"));
    choice.setCheckable(true);
    // Marks the button with the Button role plus flags that, as the assertions below show, give it
    // a toggle action alongside press.
    AccessibleMark::set(&choice, {QAccessible::Button, false, false, true, true});
    QObject::connect(&choice, &QAbstractButton::clicked, &choice, [&] {
        ++clicks;
        choice.setChecked(clicks == 2);
    });
    QAccessibleInterface *element = read(&choice);
    ASSERT_NE(element->actionInterface(), nullptr);
    EXPECT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    struct Step {
        const char *action;
        int clicks;
        bool checked;
    };
    // "Toggle" and "Press" are the action names Qt uses; both must act as one click, so the counts
    // go 1, 2, 3 and the checked state follows the host's rule: false, true, false.
    const Step steps[] = {{"Toggle", 1, false}, {"Press", 2, true}, {"Toggle", 3, false}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.clicks);
        element->actionInterface()->doAction(QString::fromLatin1(s.action));
        EXPECT_EQ(clicks, s.clicks);
        EXPECT_EQ(element->state().checked, s.checked);
        // a toggle is pressed in or not; only a choice among others is selected
        EXPECT_FALSE(element->state().selected);
    }
    // A disabled button must ignore the toggle action, so the click count stays at 3.
    choice.setEnabled(false);
    element->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicks, 3);
}

TEST(ControlAccess, StatesAndTheFocusCommandAreThoseAScreenReaderExpects)
{
    SeamTestSupport::ensureApplication();
    TickBox ticked(true, true, {});
    // Built in the mixed state; the mixed row expects checkStateMixed true with checked false, so
    // mixed is not reported as ticked.
    TickBox mixed(std::nullopt, TickState::mixed, true, {});
    TickBox off(false, true, {});
    auto selection = Binding<QString>::held(QStringLiteral("Firefox"));
    MenuChip chip(QStringLiteral("Fallback browser"),
        selection,
        std::vector<QString>{QStringLiteral("Firefox")},
        std::function<QString(const QString &)>(same));
    // The name below reads "Step 2 of 4", so the second argument counts from zero: 1 is the second
    // of four dots.
    StepDots dots(4, 1);
    GlowSwitch glow(QStringLiteral("Open at login"));
    glow.setCheckable(true);
    glow.setChecked(true);
    ShortcutField field("Copy link", std::nullopt, false, {}, false);

    struct Case {
        const char *what;
        QWidget *widget;
        QAccessible::Role role;
        bool checked;
        bool mixed;
        bool focusCommand;
    };
    const Case cases[] = {
        {"ticked box", &ticked, QAccessible::CheckBox, true, false, true},
        {"mixed box", &mixed, QAccessible::CheckBox, false, true, true},
        {"empty box", &off, QAccessible::CheckBox, false, false, true},
        {"menu chip", &chip, QAccessible::ComboBox, false, false, true},
        {"step dots", &dots, QAccessible::StaticText, false, false, false},
        {"switch", &glow, QAccessible::CheckBox, true, false, true},
        {"shortcut field", &field, QAccessible::Button, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface *element = read(c.widget);
        EXPECT_EQ(element->role(), c.role);
        EXPECT_EQ(element->state().checked, c.checked);
        EXPECT_EQ(element->state().checkStateMixed, c.mixed);
        const QStringList actions =
            element->actionInterface() ? element->actionInterface()->actionNames() : QStringList();
        // the bus's grab-focus request runs the focus action, and the keys are then on the control
        EXPECT_EQ(actions.contains(QAccessibleActionInterface::setFocusAction()), c.focusCommand)
            << actions.join(u',').toStdString();
        if (c.focusCommand) {
            // Shown first so the control sits in a shown window whose focusWidget can be checked
            // after the focus action.
            c.widget->show();
            element->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
            // Each control here has no parent, so window() is the control itself and the focus
            // action must make it that window's focus widget.
            EXPECT_EQ(c.widget->window()->focusWidget(), c.widget);
        }
    }
    EXPECT_EQ(read(&dots)->text(QAccessible::Name), QStringLiteral("Step 2 of 4"));
    // a settings switch is read with its row's detail line as its description
    SettingsSwitch login(QStringLiteral("Open at login"),
        QStringLiteral("Starts with the session."),
        Binding<bool>::held(false));
    // The description is read from the inner toggle, not the row, since that is the control a
    // screen reader lands on.
    EXPECT_EQ(read(&login.toggle())->text(QAccessible::Description), QStringLiteral("Starts with the session."));
    // Moving to index 2 must change the name at once to "Step 3 of 4", with no refresh call in
    // between.
    dots.setCurrent(2);
    EXPECT_EQ(read(&dots)->text(QAccessible::Name), QStringLiteral("Step 3 of 4"));
}

TEST(ControlAccess, APlainWidgetReadsItsChildrenInTheOrderItsLayoutDrawsThem)
{
    SeamTestSupport::ensureApplication();
    AccessibleControl::install();
    QWidget list;
    auto *column = new QVBoxLayout(&list);
    // The overlay is a child of the list but never added to the layout, and it is created before
    // the others, so in plain child order it would come first; it is expected last.
    auto *overlay = new QLabel(QStringLiteral("overlay"), &list);
    auto *first = new QLabel(QStringLiteral("first"));
    auto *second = new QLabel(QStringLiteral("second"));
    column->addWidget(first);
    auto *nested = new QHBoxLayout;
    // A widget inside a nested layout must read in that layout's place within the column, after
    // "first".
    nested->addWidget(second);
    column->addLayout(nested);
    // moved to the top of the drawing, as a row moved up or a history line added on top
    auto *top = new QLabel(QStringLiteral("top"));
    // Inserted at index 0 after the others were created, so reading in layout order puts "top"
    // first even though it is the newest child.
    column->insertWidget(0, top);

    QAccessibleInterface *element = read(&list);
    QStringList names;
    for (int i = 0; i < element->childCount(); ++i) {
        names << element->child(i)->text(QAccessible::Name);
        // Each child must be found again at the index it was read from, so index and child stay
        // consistent with the new order.
        EXPECT_EQ(element->indexOfChild(element->child(i)), i);
    }
    // what the layout does not place reads last
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("top"),
            QStringLiteral("first"),
            QStringLiteral("second"),
            QStringLiteral("overlay")}));
    (void)overlay;
}

TEST(ControlAccess, AMenuChipReadsExpandedWhileItsListIsOpen)
{
    SeamTestSupport::ensureApplication();
    auto selection = Binding<QString>::held(QStringLiteral("Firefox"));
    MenuChip chip(QStringLiteral("Fallback browser"),
        selection,
        std::vector<QString>{QStringLiteral("Firefox"), QStringLiteral("Chromium")},
        std::function<QString(const QString &)>(same));
    // Shown before the menu is opened, so the chip's list has a visible widget to open from.
    chip.show();
    EXPECT_TRUE(read(&chip)->state().expandable);
    EXPECT_FALSE(read(&chip)->state().expanded);
    // Opening the list must flip expanded to true while expandable stays as it was; closing the
    // menu must flip expanded back.
    chip.openMenu();
    ASSERT_NE(chip.menu(), nullptr);
    EXPECT_TRUE(read(&chip)->state().expanded);
    chip.menu()->close();
    EXPECT_FALSE(read(&chip)->state().expanded);
}
