// Tests of StandardMenus: titles and keys, find requests, key routing order and the command list.
#include "GantrixUI/controls/StandardMenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "GantrixUI/controls/FindField.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "SeamTestSupport.h"

using namespace gantrix;

namespace
{

// One menu entry as the tests compare it: the visible title and the shortcut in portable text,
// where an entry with no shortcut gives an empty key.
struct Item {
    QString title;
    QString key;
};

// Skips separators, so an expected list names only the entries. It writes each shortcut with
// QKeySequence::PortableText, which gives the same "Ctrl+," spelling on every platform.
std::vector<Item> items(QMenu *menu)
{
    std::vector<Item> found;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator()) {
            found.push_back({action->text(), action->shortcut().toString(QKeySequence::PortableText)});
        }
    }
    return found;
}

// Needed so EXPECT_EQ can compare vectors of Item. Argument-dependent lookup finds it because Item
// lives in the same anonymous namespace.
bool operator==(const Item &a, const Item &b)
{
    return a.title == b.title && a.key == b.key;
}

} // namespace

// A bar made with a quit and a settings function has three menus. Adding a third function adds a
// Help menu.
TEST(StandardMenus, MenusTitlesAndKeys)
{
    SeamTestSupport::ensureApplication();
    int quits = 0;
    // The application name given here becomes the first menu's title and appears in the Quit
    // entry's title.
    std::unique_ptr<QMenuBar> bar(StandardMenus::mainMenu(
        QStringLiteral("Brantle"),
        [&] {
            ++quits;
        },
        [] {}));
    // With no help function there is no Help menu, so the bar holds only the application, Edit and
    // Window menus.
    ASSERT_EQ(bar->actions().size(), 3) << "no help action: no Help menu";
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("Brantle"));
    EXPECT_EQ(bar->actions()[1]->text(), QStringLiteral("Edit"));
    EXPECT_EQ(bar->actions()[2]->text(), QStringLiteral("Window"));
    // The application menu holds Settings then Quit, in that order, so actions().back() further
    // down is Quit.
    EXPECT_EQ(items(bar->actions()[0]->menu()),
        (std::vector<Item>{{QStringLiteral("Settings…"), QStringLiteral("Ctrl+,")},
            {QStringLiteral("Quit Brantle"), QStringLiteral("Ctrl+Q")}}));
    // Find is the last Edit entry, which later tests rely on when they trigger actions().back() of
    // this menu.
    EXPECT_EQ(items(bar->actions()[1]->menu()),
        (std::vector<Item>{{QStringLiteral("Undo"), QStringLiteral("Ctrl+Z")},
            {QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z")},
            {QStringLiteral("Cut"), QStringLiteral("Ctrl+X")},
            {QStringLiteral("Copy"), QStringLiteral("Ctrl+C")},
            {QStringLiteral("Paste"), QStringLiteral("Ctrl+V")},
            {QStringLiteral("Select All"), QStringLiteral("Ctrl+A")},
            {QStringLiteral("Find"), QStringLiteral("Ctrl+F")}}));
    EXPECT_EQ(items(bar->actions()[2]->menu()),
        (std::vector<Item>{{QStringLiteral("Minimize"), QStringLiteral("Ctrl+M")},
            {QStringLiteral("Close"), QStringLiteral("Ctrl+W")}}));
    // Quit reaches the owner's way to quit, nothing process-wide
    bar->actions()[0]->menu()->actions().back()->trigger();
    // Triggering Quit once runs the given quit function exactly once.
    EXPECT_EQ(quits, 1);

    int helped = 0;
    // The fourth argument is the help function. Passing it is what makes the fourth menu appear.
    std::unique_ptr<QMenuBar> withHelp(StandardMenus::mainMenu(
        QStringLiteral("Brantle"),
        [] {},
        [] {},
        [&] {
            ++helped;
        }));
    ASSERT_EQ(withHelp->actions().size(), 4);
    QMenu *help = withHelp->actions()[3]->menu();
    EXPECT_EQ(withHelp->actions()[3]->text(), QStringLiteral("Help"));
    // The Help menu has a single entry, named after the application.
    ASSERT_EQ(help->actions().size(), 1);
    EXPECT_EQ(help->actions()[0]->text(), QStringLiteral("Brantle Help"));
    help->actions()[0]->trigger();
    EXPECT_EQ(helped, 1);
}

// With no active window, postFind still posts one request, and that request names no window.
TEST(StandardMenus, FindWithoutActiveWindowNamesNone)
{
    SeamTestSupport::ensureApplication();
    // FindRequests::center() is one shared object, so the spy sees requests from any caller.
    QSignalSpy asked(&FindRequests::center(), &FindRequests::posted);
    StandardMenus::postFind();
    ASSERT_EQ(asked.count(), 1);
    // The first argument of the first emission is the window the find was meant for, and here it
    // is null.
    EXPECT_EQ(asked[0][0].value<QObject *>(), nullptr);
}

// installEverywhere reaches glass windows made after it is called. Find goes to the field of
// whichever window is active.
TEST(StandardMenus, EveryGlassWindowHearsTheMenusAndFindReachesItsOwnField)
{
    SeamTestSupport::ensureApplication();
    int settings = 0;
    std::unique_ptr<QMenuBar> bar(StandardMenus::mainMenu(
        QStringLiteral("Brantle"),
        [] {},
        [&] {
            ++settings;
        }));
    // Installed before either window exists, so the test shows that later windows still pick up
    // the menus.
    StandardMenus::installEverywhere(bar.get());

    // two glass windows made after the menus, each with a find field; a plain widget is not one of them
    EscapeWindow first(true);
    EscapeWindow second(true);
    auto *firstField = new FindField("Search", std::nullopt, std::nullopt);
    auto *secondField = new FindField("Search", std::nullopt, std::nullopt);
    // Each window gets a find field and an ordinary line edit. The line edit gives the test a
    // focus target that is not the field.
    for (auto [window, field] : {std::pair{&first, firstField}, std::pair{&second, secondField}}) {
        auto *column = new QVBoxLayout(window);
        column->addWidget(field);
        column->addWidget(new QLineEdit);
        window->show();
    }
    QWidget plain;
    plain.show();
    // A plain QWidget gets no ShortcutRouter child, so installEverywhere leaves it alone.
    EXPECT_EQ(plain.findChild<ShortcutRouter *>(), nullptr);

    // Ctrl+, from either window opens the settings
    for (EscapeWindow *window : {&first, &second}) {
        // dispatch returns true when a handler took the key. Each window's router reaches the same
        // settings function.
        EXPECT_TRUE(ShortcutRouter::of(window)->dispatch(QKeySequence(QStringLiteral("Ctrl+,"))));
    }
    // The count is two: one Ctrl+, for each of the two windows.
    EXPECT_EQ(settings, 2);

    // the menus' Find (not the field's own key) focuses only the field of the window it was chosen in
    second.findChildren<QLineEdit *>().back()->setFocus();
    second.activateWindow();
    // Find goes to the active window, so the test waits until the second window is really active
    // before triggering.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    // This is the Edit menu's last action, which is Find. Triggering it directly avoids the
    // field's own key.
    bar->actions()[1]->menu()->actions().back()->trigger();
    EXPECT_TRUE(secondField->edit()->hasFocus());
    EXPECT_FALSE(firstField->edit()->hasFocus());

    // Ctrl+W closes the window that has the keyboard
    QTest::keyClick(second.findChildren<QLineEdit *>().back(), Qt::Key_W, Qt::ControlModifier);
    // The key goes to the second window's line edit, so only that window closes and the first
    // stays visible.
    EXPECT_FALSE(second.isVisible());
    EXPECT_TRUE(first.isVisible());
}

// The order a key takes: a focused text field first, then a handler added locally with addLocal,
// then the menu.
TEST(StandardMenus, KeysReachTheFieldThenTheWindowsOwnHandlerThenTheMenu)
{
    SeamTestSupport::ensureApplication();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *piece = new QWidget(&window);
    layout->addWidget(field);
    layout->addWidget(piece);
    int settings = 0;
    // The menu bar made here is handed straight to install for this one window, along with a true
    // flag.
    StandardMenus::install(&window,
        StandardMenus::mainMenu(
            QStringLiteral("Brantle"),
            [] {},
            [&] {
                ++settings;
            }),
        true);
    int undoLine = 0;
    // Registers a Ctrl+Z handler that belongs to piece. Ctrl+Z also belongs to the menu's Undo, so
    // the two compete for the key.
    ShortcutRouter::of(piece)->addLocal(piece, QKeySequence(QStringLiteral("Ctrl+Z")), [&] {
        ++undoLine;
    });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // a text field keeps its own editing keys
    field->setFocus();
    // QLineEdit groups consecutive typing into one undo step, so the single Ctrl+Z below clears
    // both letters.
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString()) << "the field undid its typing";
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+Z is the menu's Redo key, but the field handles it itself and restores "ab".
    EXPECT_EQ(field->text(), QStringLiteral("ab")) << "Ctrl+Shift+Z is redo";
    // The field used both keys, so piece's handler never ran.
    EXPECT_EQ(undoLine, 0);

    // elsewhere the window's own handler takes Ctrl+Z before the menu, and Qt never sees it twice
    piece->setFocusPolicy(Qt::StrongFocus);
    piece->setFocus();
    QShortcut *undoKey = nullptr;
    // Looks up the QShortcut that install made for Ctrl+Z. If several match, the last one found is
    // kept.
    for (QShortcut *shortcut : window.findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+Z"))) {
            undoKey = shortcut;
        }
    }
    ASSERT_NE(undoKey, nullptr);
    // activatedAmbiguously fires when two shortcuts claim the same key at once. A count of zero
    // shows the router let only one handler run.
    QSignalSpy ambiguous(undoKey, &QShortcut::activatedAmbiguously);
    QTest::keyClick(piece, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undoLine, 1);
    EXPECT_EQ(ambiguous.count(), 0);
    // Once its owner is hidden, piece's local handler no longer applies.
    piece->hide();
    // Dispatching Ctrl+Z to the window now falls through to the menu's Undo.
    EXPECT_TRUE(ShortcutRouter::of(&window)->dispatch(QKeySequence(QStringLiteral("Ctrl+Z"))))
        << "with its owner hidden, the menu's Undo takes the key";
    EXPECT_EQ(undoLine, 1);

    // Ctrl+, sent straight to the window reaches the settings function through the installed
    // menus.
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settings, 1);
}

// The command list is built without any menu bar or application object.
TEST(StandardCommands, FourCommandsInOrder)
{
    int quits = 0;
    // The StandardCommands object is a temporary and is gone once this statement ends. Calling
    // commands[1].action afterwards shows the command does not depend on that object.
    const auto commands = StandardCommands{QStringLiteral("Brantle"),
        [] {},
        [&] {
            ++quits;
        }}.commands();
    // The list holds four commands: Settings, Quit, Find (with Ctrl+F) and Close.
    ASSERT_EQ(commands.size(), 4U);
    EXPECT_EQ(commands[0].title, QStringLiteral("Settings…"));
    EXPECT_EQ(commands[1].title, QStringLiteral("Quit Brantle"));
    // the command keeps its own copy of the set
    commands[1].action();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(commands[2].key, QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(commands[3].title, QStringLiteral("Close"));
}
