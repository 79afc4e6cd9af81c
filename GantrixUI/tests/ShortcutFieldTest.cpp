// Tests of ShortcutField: reading keys, Linux key words, recording, one recorder, clear, access.
#include "GantrixUI/controls/ShortcutField.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

using Mods = Shortcut::Modifiers;

/// The field's services replaced by recording ones for one test.
struct Recorder {
    std::vector<std::pair<std::string, bool>> holds;
    int beeps = 0;
    std::vector<std::optional<Shortcut>> changes;
    ShortcutField::Services saved = ShortcutField::services();

    Recorder()
    {
        SeamTestSupport::ensureApplication();
        ShortcutField::services().holdHotKeys = [this](const std::string &name, bool on) {
            holds.emplace_back(name, on);
        };
        ShortcutField::services().beep = [this] {
            ++beeps;
        };
    }
    ~Recorder() { ShortcutField::services() = saved; }

    ShortcutField::OnChange onChange()
    {
        return [this](std::optional<Shortcut> shortcut) {
            changes.push_back(shortcut);
        };
    }
};

void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

void click(QWidget *target, QPoint at)
{
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

const Shortcut ctrlAltB{11, Mods::command | Mods::option};

} // namespace

TEST(ShortcutField, ReadsKeysByTheKeyTheyAreTypedOn)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<ShortcutField::KeyPress> expected;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, ShortcutField::KeyPress{0, Mods::command}},
        {Qt::Key_Exclam, Qt::ShiftModifier, ShortcutField::KeyPress{18, Mods::shift}},
        {Qt::Key_K, Qt::AltModifier | Qt::MetaModifier, ShortcutField::KeyPress{40, Mods::option | Mods::control}},
        {Qt::Key_Backtab, Qt::NoModifier, ShortcutField::KeyPress{48, Mods::shift}},
        {Qt::Key_F5, Qt::NoModifier, ShortcutField::KeyPress{96, {}}},
        {Qt::Key_F20, Qt::NoModifier, ShortcutField::KeyPress{90, {}}},
        {Qt::Key_Escape, Qt::NoModifier, ShortcutField::KeyPress{53, {}}},
        {Qt::Key_Backspace, Qt::NoModifier, ShortcutField::KeyPress{51, {}}},
        {Qt::Key_Delete, Qt::NoModifier, ShortcutField::KeyPress{117, {}}},
        {Qt::Key_Print, Qt::NoModifier, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ShortcutField::keyPressOf(QKeyEvent(QEvent::KeyPress, c.key, c.modifiers)), c.expected);
    }
}

TEST(ShortcutField, ShowsShortcutsInLinuxWords)
{
    SeamTestSupport::ensureApplication();
    EXPECT_EQ(ShortcutField::displayText(ctrlAltB), "Ctrl+Alt+B");
    EXPECT_EQ(ShortcutField::displayText(Shortcut{40, Mods::control | Mods::shift | Mods::command}),
        "Ctrl+Shift+Super+K");
    EXPECT_EQ(ShortcutField::displayText(Shortcut{122, {}}), "F1");

    ShortcutField unset("Open the link on the clipboard", std::nullopt, false, {}, false);
    EXPECT_EQ(unset.labelText(), "Not set");
    EXPECT_EQ(unset.accessibleName().toStdString(), "Open the link on the clipboard");
    ShortcutField set("Open the link on the clipboard", ctrlAltB, false, {}, false);
    EXPECT_EQ(set.labelText(), "Ctrl+Alt+B");
    EXPECT_EQ(set.accessibleValue(), "Ctrl+Alt+B");
    EXPECT_EQ(set.size(), QSize(128, 26));
}

TEST(ShortcutField, KeepsItsWidthWhenTheClearButtonShows)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *name;
        Shortcut shortcut;
        bool widened; ///< the label alone is wider than 128
    };
    const Case cases[] = {
        {"a short label", ctrlAltB, false},
        {"a label wider than the field",
            Shortcut{121, Mods::control | Mods::option | Mods::shift | Mods::command},
            true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *field = new ShortcutField("Hot key", c.shortcut, false, {}, false, &window);
        window.show();
        const int idle = field->width();
        EXPECT_EQ(idle > 128, c.widened);
        // the clear button takes its room from the label, inside the field's own width
        field->setHovered(true);
        ASSERT_TRUE(field->clearButton()->isVisible());
        EXPECT_EQ(field->width(), idle);
        EXPECT_TRUE(field->rect().contains(field->clearButton()->geometry()));
        EXPECT_EQ(field->clearButton()->geometry().right() + 1, idle - 10) << "the field's own padding";
        field->setHovered(false);
        EXPECT_EQ(field->width(), idle);
    }
}

TEST(ShortcutField, ARightClickOpensNoMenu)
{
    Recorder recorder;
    QWidget window;
    auto *field = new ShortcutField("Hot key", ctrlAltB, false, recorder.onChange(), false, &window);
    window.show();
    // a menu would run its own loop: whatever pops up is noted and closed from inside it
    QWidget *popped = nullptr;
    QTimer::singleShot(0, field, [&popped] {
        popped = QApplication::activePopupWidget();
        if (popped != nullptr) {
            popped->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 13), field->mapToGlobal(QPoint(20, 13)));
    QCoreApplication::sendEvent(field, &event);
    QCoreApplication::processEvents();
    EXPECT_EQ(popped, nullptr);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(ShortcutField, JudgesEachKeyWhileRecording)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char *name;
        bool allowAny;
        std::vector<Step> steps;
        std::vector<std::optional<Shortcut>> changes;
        bool stillRecording;
        int beeps;
    };
    const Case cases[] = {
        {"a modifier alone waits", false, {{Qt::Key_Shift, Qt::ShiftModifier}}, {}, true, 0},
        {"a plain letter needs a modifier", false, {{Qt::Key_A, Qt::NoModifier}}, {}, true, 1},
        {"shift alone is not enough", false, {{Qt::Key_A, Qt::ShiftModifier}}, {}, true, 1},
        {"refused, then set",
            false,
            {{Qt::Key_A, Qt::NoModifier}, {Qt::Key_A, Qt::ControlModifier}},
            {Shortcut{0, Mods::command}},
            false,
            1},
        {"any key when allowed", true, {{Qt::Key_A, Qt::NoModifier}}, {Shortcut{0, {}}}, false, 0},
        {"function keys need nothing", false, {{Qt::Key_F1, Qt::NoModifier}}, {Shortcut{122, {}}}, false, 0},
        {"escape cancels", false, {{Qt::Key_Escape, Qt::NoModifier}}, {}, false, 0},
        {"escape with a modifier is a shortcut",
            false,
            {{Qt::Key_Escape, Qt::ControlModifier}},
            {Shortcut{53, Mods::command}},
            false,
            0},
        {"backspace clears", false, {{Qt::Key_Backspace, Qt::NoModifier}}, {std::nullopt}, false, 0},
        {"delete clears", false, {{Qt::Key_Delete, Qt::NoModifier}}, {std::nullopt}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        QWidget window;
        auto *field = new ShortcutField("Hot key", ctrlAltB, false, recorder.onChange(), c.allowAny, &window);
        auto *other = new QPushButton(&window);
        window.show();
        field->record();
        // "Type the keys" fits the field's own width: no room is kept for the hidden clear button
        EXPECT_EQ(field->width(), 128);
        for (const Step &step : c.steps) {
            // keys go to whatever has focus; the recording field takes them all
            press(other, step.key, step.modifiers);
        }
        EXPECT_EQ(recorder.changes, c.changes);
        EXPECT_EQ(field->isRecording(), c.stillRecording);
        EXPECT_EQ(recorder.beeps, c.beeps);
        if (c.beeps > 0 && c.stillRecording) {
            EXPECT_EQ(field->labelText(), Copy::Shortcuts::needsModifier());
            // the refusal is the label's to say: the tooltip keeps its help
            EXPECT_EQ(field->toolTip().toStdString(), Copy::Shortcuts::help());
            // the whole refusal fits, at its own size
            QFont font = Font::system12Medium();
            font.setWeight(QFont::DemiBold);
            EXPECT_GE(field->width(),
                QFontMetricsF(font).horizontalAdvance(QString::fromStdString(field->labelText())) + 20);
        }
        EXPECT_EQ(recorder.holds.front(), std::make_pair(std::string("recording"), true));
        EXPECT_EQ(recorder.holds.size(), c.stillRecording ? 1U : 2U);
        field->stop();
    }
}

TEST(ShortcutField, SwallowsKeysAndStopsOnClicksElsewhere)
{
    Recorder recorder;
    QWidget window;
    window.resize(300, 100);
    auto *field = new ShortcutField("Hot key", std::nullopt, false, recorder.onChange(), false, &window);
    auto *button = new QPushButton(QStringLiteral("Other"), &window);
    button->setGeometry(150, 10, 100, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
    });
    window.show();
    QApplication::setActiveWindow(&window);

    field->toggle();
    EXPECT_EQ(field->labelText(), Copy::Shortcuts::recording());
    EXPECT_EQ(ShortcutField::active(), field);
    click(field, QPoint(20, 10));
    EXPECT_FALSE(field->isRecording()) << "a tap on the field toggles recording off";

    field->record();
    click(button, QPoint(10, 10));
    EXPECT_FALSE(field->isRecording());
    EXPECT_EQ(clicks, 1) << "the click still reaches its target";
    EXPECT_EQ(ShortcutField::active(), nullptr);

    // switching to another application ends recording and gives the hot keys back
    field->record();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(field->isRecording());
    EXPECT_EQ(recorder.holds.back(), std::make_pair(std::string("recording"), false));
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(ShortcutField, OnlyOneFieldRecordsAndHiddenFieldsGiveTheHotKeysBack)
{
    Recorder recorder;
    QWidget window;
    auto *first = new ShortcutField("First", std::nullopt, false, {}, false, &window);
    auto *second = new ShortcutField("Second", std::nullopt, false, {}, false, &window);
    window.show();

    first->record();
    second->record();
    EXPECT_FALSE(first->isRecording());
    EXPECT_TRUE(second->isRecording());
    const std::vector<std::pair<std::string, bool>> expected{{"recording", true},
        {"recording", false},
        {"recording", true}};
    EXPECT_EQ(recorder.holds, expected);

    second->hide();
    EXPECT_FALSE(second->isRecording());
    EXPECT_EQ(recorder.holds.back(), std::make_pair(std::string("recording"), false));
    second->stop();
    EXPECT_EQ(recorder.holds.size(), 4U) << "stopping twice is harmless";

    first->record();
    delete first;
    EXPECT_EQ(recorder.holds.back(), std::make_pair(std::string("recording"), false));
    EXPECT_EQ(ShortcutField::active(), nullptr);
}

TEST(ShortcutField, OffersClearingOnlyOnHoverWithAShortcutWhenIdle)
{
    Recorder recorder;
    QWidget window;
    auto *set = new ShortcutField("Hot key", ctrlAltB, false, recorder.onChange(), false, &window);
    auto *unset = new ShortcutField("Hot key", std::nullopt, false, {}, false, &window);
    window.show();

    EXPECT_FALSE(set->showsClear());
    set->setHovered(true);
    EXPECT_TRUE(set->showsClear());
    EXPECT_TRUE(set->clearButton()->isVisible());
    EXPECT_EQ(set->clearButton()->toolTip().toStdString(), Copy::Shortcuts::clear());
    set->clearButton()->click();
    EXPECT_EQ(recorder.changes, (std::vector<std::optional<Shortcut>>{std::nullopt}));

    set->record();
    EXPECT_FALSE(set->showsClear()) << "not while recording";
    set->stop();
    unset->setHovered(true);
    EXPECT_FALSE(unset->showsClear()) << "nothing to clear";
}

TEST(ShortcutField, ShowsTheRecordingTextWhenAskedWithoutRecording)
{
    Recorder recorder;
    QWidget window;
    auto *field = new ShortcutField("Hot key", ctrlAltB, false, {}, false, &window);
    ViewEnv::setShowsShortcutRecording(&window, true);
    EXPECT_EQ(field->labelText(), Copy::Shortcuts::recording());
    EXPECT_EQ(field->accessibleValue(), Copy::Shortcuts::recording());
    EXPECT_FALSE(field->isRecording());
    EXPECT_TRUE(recorder.holds.empty());
}

TEST(ShortcutField, IsOneButtonToAssistiveTechnology)
{
    Recorder recorder;
    QWidget window;
    auto *field =
        new ShortcutField("Open the link on the clipboard", ctrlAltB, false, recorder.onChange(), false, &window);
    window.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Open the link on the clipboard");
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), "Ctrl+Alt+B");
    EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), Copy::Shortcuts::help());
    EXPECT_EQ(accessible->childCount(), 0);

    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString focus = QAccessibleActionInterface::setFocusAction();
    EXPECT_EQ(actions->actionNames(),
        (QStringList{QAccessibleActionInterface::pressAction(),
            QString::fromStdString(Copy::Shortcuts::clear()),
            focus}));
    actions->doAction(QString::fromStdString(Copy::Shortcuts::clear()));
    EXPECT_EQ(recorder.changes, (std::vector<std::optional<Shortcut>>{std::nullopt}));

    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(field->isRecording());
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), Copy::Shortcuts::recording());
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), focus}));
    field->stop();
}
