// Tests of KeyPolicy: a held key presses once (and records once in the shortcut recorder), Return presses the focused
// button else the window's default, and no button takes a Return or a Space with a modifier.
#include "GantrixUI/foundation/KeyPolicy.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/flow/FlowShell.h"
#include "GantrixUI/flow/PermissionStep.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "Platform/HeldKeys.h"
#include "SeamTestSupport.h"
#include "testsupport/NativeKeys.h"

using namespace gantrix;
using testsupport::holdKey;
using testsupport::NativeKey;
using testsupport::Repeats;
using testsupport::sendNativeKey;
using testsupport::showWithKeys;
using testsupport::tapNativeKey;

namespace
{

const NativeKey returnKey{};
// Each key gives Qt's key, its modifiers and a native code. ctrlSpace and shiftSpace share space's
// code and differ only in modifiers, so modifiers alone have to keep them from pressing a button.
const NativeKey keypadEnter{Qt::Key_Enter, Qt::KeypadModifier, 104};
const NativeKey ctrlReturn{Qt::Key_Return, Qt::ControlModifier, 36};
const NativeKey space{Qt::Key_Space, Qt::NoModifier, 65};
const NativeKey ctrlSpace{Qt::Key_Space, Qt::ControlModifier, 65};
const NativeKey shiftSpace{Qt::Key_Space, Qt::ShiftModifier, 65};

// A list of rows, each with a delete button: a delete takes its row away and gives the keys to the same button of
// the row that took its place, as a rule list does.
class Rows final : public QWidget
{
public:
    explicit Rows(int count)
    {
        auto *column = new QHBoxLayout(this);
        for (int i = 0; i < count; ++i) {
            // Each row button's clicked handler deletes its own row.
            auto *remove = new RowIconButton("trash", QStringLiteral("Delete row %1").arg(i + 1), true, {});
            // The index is looked up when the click happens, because earlier deletes shift the
            // rows that remain.
            connect(remove, &QAbstractButton::clicked, this, [this, remove] {
                const qsizetype at = m_buttons.indexOf(remove);
                m_buttons.removeAt(at);
                // deleteLater rather than delete, because the button is still sending its clicked
                // signal at this point.
                remove->deleteLater();
                if (!m_buttons.isEmpty()) {
                    // Focus goes to the button now at the same index, or to the last one if the
                    // deleted row was last. Deleting row 2 of 4 focuses the former row 3, so a key
                    // repeat would delete it too unless it is ignored.
                    m_buttons[std::min(at, m_buttons.size() - 1)]->setFocus();
                }
            });
            column->addWidget(remove);
            m_buttons.push_back(remove);
        }
    }
    // The list is kept in layout order, so the number of deletes is 4 minus its size.
    QList<QAbstractButton *> m_buttons;
};

// One window of the held-key table: what it counts, and where the keys are.
struct Scene {
    // Owns the whole scene; every control is its child, or is the window itself.
    std::unique_ptr<QWidget> window;
    // Null when the case names no widget to take the keys.
    QWidget *focus = nullptr;
    // How many times the key has reached what the case counts.
    std::function<int()> count;
};

// The shortcut recorder's services for as long as it lives, counting what its keys did: each recording begun, each
// refusal (a beep) and each change.
struct RecorderCount {
    int count = 0;
    // ShortcutField::services() is a shared table that is written in place; a copy is kept so the
    // destructor can put it back.
    ShortcutField::Services saved = ShortcutField::services();

    RecorderCount()
    {
        // Only turning a hold on counts, which marks a recording begun. The release of the hold is
        // not counted.
        ShortcutField::services().holdHotKeys = [this](const std::string &, bool on) {
            count += on ? 1 : 0;
        };
        ShortcutField::services().beep = [this] {
            ++count;
        };
    }
    // Putting the table back keeps the replaced services from leaking into later tests.
    ~RecorderCount() { ShortcutField::services() = saved; }
    // Not copyable: the lambdas capture this, and a copy would restore the table a second time.
    RecorderCount(const RecorderCount &) = delete;
    RecorderCount &operator=(const RecorderCount &) = delete;
};

// A window with the keys on a shortcut recorder that is not recording yet.
Scene recorder()
{
    // Shared by the field's change callback and the scene's counter, so the replaced services stay
    // in place until both the window and the Scene are gone.
    auto counted = std::make_shared<RecorderCount>();
    auto window = std::make_unique<QWidget>();
    auto *field = new ShortcutField(
        "Hot key",
        std::nullopt,
        false,
        [counted](std::optional<Shortcut>) {
            ++counted->count;
        },
        false,
        window.get());
    // The keys go to the field itself, which is not recording yet.
    return Scene{std::move(window), field, [counted] {
                     return counted->count;
                 }};
}

} // namespace

TEST(KeyPolicy, AHeldKeyPressesOnceAndAFreshPressAgain)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *label;
        NativeKey key;
        std::function<Scene()> scene;
    };
    // Turns a shared counter into the Scene's count function; the counter outlives the case lambda
    // that made it.
    const auto counting = [](const std::shared_ptr<int> &count) {
        return [count] {
            return *count;
        };
    };
    const Case cases[] = {
        {"a pill",
            returnKey,
            [&] {
                auto count = std::make_shared<int>(0);
                auto *pill = new PillButton(QStringLiteral("Go"), true, false);
                QObject::connect(pill, &QAbstractButton::clicked, [count] {
                    ++*count;
                });
                return Scene{std::unique_ptr<QWidget>(pill), pill, counting(count)};
            }},
        {"a row's delete button, the keys going on to the next row's",
            returnKey,
            [] {
                // Four rows with the keys on the second. Each delete counts once, so a held Return
                // must delete one row and not its next neighbours.
                auto rows = std::make_unique<Rows>(4);
                QWidget *second = rows->m_buttons[1];
                Rows *list = rows.get();
                return Scene{std::move(rows), second, [list] {
                                 return 4 - static_cast<int>(list->m_buttons.size());
                             }};
            }},
        {"the action bar's Return",
            returnKey,
            [&] {
                auto count = std::make_shared<int>(0);
                // The Return case and the Ctrl+Return case differ only in the fourth field of the
                // content. Each counts the bar's action.
                auto bar = std::make_unique<ActionBar>(
                    ActionBar::Content{"3 items", "Run", true, true, std::nullopt, std::nullopt, [count] {
                                           ++*count;
                                       }});
                return Scene{std::move(bar), nullptr, counting(count)};
            }},
        {"the action bar's Ctrl+Return",
            ctrlReturn,
            [&] {
                auto count = std::make_shared<int>(0);
                auto bar = std::make_unique<ActionBar>(
                    ActionBar::Content{"3 items", "Run", true, false, std::nullopt, std::nullopt, [count] {
                                           ++*count;
                                       }});
                return Scene{std::move(bar), nullptr, counting(count)};
            }},
        {"the done card",
            returnKey,
            [&] {
                auto count = std::make_shared<int>(0);
                DoneCard::Content content;
                content.value = 3;
                content.text = [](double) {
                    return std::string("3 files");
                };
                content.next = {"Done", [count] {
                                    ++*count;
                                }};
                return Scene{std::make_unique<DoneCard>(content), nullptr, counting(count)};
            }},
        {"the permission step",
            keypadEnter,
            [&] {
                auto count = std::make_shared<int>(0);
                PermissionStep::Content content;
                // returnOpens is set, so the keypad's Enter runs the open action.
                content.permission = Permission::accessibility();
                content.product = {"Brantle", "Quib"};
                content.title = "Let Brantle open links in place";
                content.open = [count] {
                    ++*count;
                };
                content.returnOpens = true;
                return Scene{std::make_unique<PermissionStep>(content), nullptr, counting(count)};
            }},
        // Space begins recording; its repeats would each be refused with a beep, and a fresh Space is
        {"the shortcut recorder's Space", space, recorder},
        {"the shortcut recorder's Return", returnKey, recorder},
    };
    for (const Case &c : cases) {
        // Each case runs with repeats marked as repeats and with unmarked repeats, so the
        // one-press rule cannot rest on the repeat mark alone.
        for (const Repeats how : {Repeats::flagged, Repeats::pairs}) {
            SCOPED_TRACE(std::string(c.label) + (how == Repeats::flagged ? ", flagged repeats" : ", unflagged"));
            // A fresh scene each round, so the counts start at zero.
            Scene scene = c.scene();
            showWithKeys(*scene.window, scene.focus);
            // A press followed by three repeats of the same key.
            holdKey(c.key, 3, how);
            EXPECT_EQ(scene.count(), 1) << "a press and three repeats press once";
            tapNativeKey(c.key);
            EXPECT_EQ(scene.count(), 2) << "a fresh press presses again";
        }
    }
}

TEST(KeyPolicy, AKeyHeldWhenItsWindowShowsPressesNothingThereUntilPressedAgain)
{
    SeamTestSupport::ensureApplication();
    int pressed = 0;
    PillButton go(QStringLiteral("Go"), true, false);
    QObject::connect(&go, &QAbstractButton::clicked, [&pressed] {
        ++pressed;
    });
    // Return went down in another program; the server says it is still down as the window shows
    platform::HeldKeys::overrideKeysDown(std::vector<std::uint32_t>{returnKey.scan});
    showWithKeys(go, &go);
    // The override is cleared before any key event, so from here the held state comes from the
    // events alone.
    platform::HeldKeys::overrideKeysDown(std::nullopt);
    sendNativeKey(returnKey, true);
    sendNativeKey(returnKey, true);
    EXPECT_EQ(pressed, 0) << "its repeats press nothing";
    // The release ends the old hold; only the fresh tap after it presses.
    sendNativeKey(returnKey, false);
    tapNativeKey(returnKey);
    EXPECT_EQ(pressed, 1);
}

TEST(KeyPolicy, AReleaseThatComesAfterTheNextPressLeavesThatPressFresh)
{
    SeamTestSupport::ensureApplication();
    // a screen reader's bridge holds each release back and hands it on late: the key's next press may come first
    struct Case {
        const char *label;
        NativeKey key;
        bool shortcut; ///< the window's shortcut presses, else the focused pill
    };
    const Case cases[] = {
        {"a window shortcut", {Qt::Key_PageDown, Qt::ControlModifier, 117}, true},
        {"Return on a pill", returnKey, false},
        {"the keypad's Enter on a pill", keypadEnter, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int pressed = 0;
        QWidget window;
        auto *pill = new PillButton(QStringLiteral("Go"), false, false, &window);
        QObject::connect(pill, &QAbstractButton::clicked, [&pressed] {
            ++pressed;
        });
        if (c.shortcut) {
            // The shortcut is built from the same key and modifiers that are sent, so each new
            // press activates it.
            auto *next = new QShortcut(QKeySequence(c.key.key | c.key.modifiers), &window);
            QObject::connect(next, &QShortcut::activated, [&pressed] {
                ++pressed;
            });
        }
        showWithKeys(window, pill);
        // Three presses arrive before any release. Each has to count as new, since its release has
        // not come yet.
        for (int round = 0; round < 3; ++round) {
            sendNativeKey(c.key, true);
        }
        // The held-back releases arrive only now, after all three presses.
        for (int round = 0; round < 3; ++round) {
            sendNativeKey(c.key, false);
        }
        EXPECT_EQ(pressed, 3) << "each press went down anew, its release held back";
        // and a repeat after them is still one
        holdKey(c.key, 2, Repeats::flagged);
        EXPECT_EQ(pressed, 4);
    }
}

TEST(KeyPolicy, ReturnPressesTheFocusedButtonElseTheDefaultAndAKeyWithAModifierNothing)
{
    SeamTestSupport::ensureApplication();
    // Where one tap should land: on the focused control, on the window's default button, or
    // nowhere.
    enum class Pressed {
        focused,
        byDefault,
        none
    };
    // a window with a default button and one control of each kind; `pressed` counts what each press reached
    struct Window {
        QWidget window;
        int focused = 0;
        int defaults = 0;
        bool listOpened = false;
        PillButton *pill = nullptr;
        RowIconButton *row = nullptr;
        TickBox *tick = nullptr;
        GlowSwitch *toggle = nullptr;
        MenuChip *chip = nullptr;
        QLineEdit *field = nullptr;
        // Backs the chip's binding.
        int choice = 0;

        Window()
        {
            auto *row = new QHBoxLayout(&window);
            pill = new PillButton(QStringLiteral("Cancel"), false, false);
            this->row = new RowIconButton("trash", QStringLiteral("Delete"), true, [this] {
                ++focused;
            });
            tick = new TickBox(QStringLiteral("Tick"), TickState::off, true, [this] {
                ++focused;
            });
            toggle = new GlowSwitch(QStringLiteral("Switch"));
            QObject::connect(toggle, &QAbstractButton::clicked, [this] {
                ++focused;
            });
            // The chip's binding is made from a getter and a setter over choice.
            chip = new MenuChip(QStringLiteral("Open in"),
                Binding<int>{[this] {
                                 return choice;
                             },
                    [this](const int &value) {
                        choice = value;
                    }},
                std::vector<int>{0, 1},
                std::function<QString(const int &)>([](const int &value) {
                    return QString::number(value);
                }));
            field = new QLineEdit;
            auto *save = new PillButton(QStringLiteral("Save"), true, false);
            // Save becomes the window's default button, and its clicks count into defaults rather
            // than focused.
            KeyPolicy::setDefault(save);
            QObject::connect(pill, &QAbstractButton::clicked, [this] {
                ++focused;
            });
            QObject::connect(save, &QAbstractButton::clicked, [this] {
                ++defaults;
            });
            for (QWidget *piece : {static_cast<QWidget *>(pill),
                     static_cast<QWidget *>(this->row),
                     static_cast<QWidget *>(tick),
                     static_cast<QWidget *>(toggle),
                     static_cast<QWidget *>(chip),
                     static_cast<QWidget *>(field),
                     static_cast<QWidget *>(save)}) {
                row->addWidget(piece);
            }
        }
    };
    struct Case {
        const char *label;
        std::function<QWidget *(Window &)> focus;
        NativeKey key;
        Pressed then;
    };
    const auto pill = [](Window &w) -> QWidget * {
        return w.pill;
    };
    const auto row = [](Window &w) -> QWidget * {
        return w.row;
    };
    const auto tick = [](Window &w) -> QWidget * {
        return w.tick;
    };
    const auto toggle = [](Window &w) -> QWidget * {
        return w.toggle;
    };
    const auto chip = [](Window &w) -> QWidget * {
        return w.chip;
    };
    const auto field = [](Window &w) -> QWidget * {
        return w.field;
    };
    // Pill, row button and switch take Return or Space themselves. A tick box takes Space but
    // passes Return to the default, as the chip and the text field do. Any modifier stops every
    // press.
    const Case cases[] = {
        {"Return on a pill", pill, returnKey, Pressed::focused},
        {"the keypad's Enter on a pill", pill, keypadEnter, Pressed::focused},
        {"Ctrl+Return on a pill", pill, ctrlReturn, Pressed::none},
        {"Return on a row button", row, returnKey, Pressed::focused},
        {"Ctrl+Return on a row button", row, ctrlReturn, Pressed::none},
        {"Return on a tick box, no button to a reader", tick, returnKey, Pressed::byDefault},
        {"Ctrl+Return on a tick box", tick, ctrlReturn, Pressed::none},
        {"Return on a menu chip, a combo box", chip, returnKey, Pressed::byDefault},
        {"Ctrl+Return on a menu chip", chip, ctrlReturn, Pressed::none},
        {"Return in a text field", field, returnKey, Pressed::byDefault},
        {"Ctrl+Return in a text field", field, ctrlReturn, Pressed::none},
        {"Space on a pill", pill, space, Pressed::focused},
        {"Ctrl+Space on a pill", pill, ctrlSpace, Pressed::none},
        {"Shift+Space on a pill", pill, shiftSpace, Pressed::none},
        {"Space on a row button", row, space, Pressed::focused},
        {"Ctrl+Space on a row button", row, ctrlSpace, Pressed::none},
        {"Space on a tick box", tick, space, Pressed::focused},
        {"Ctrl+Space on a tick box", tick, ctrlSpace, Pressed::none},
        {"Space on a switch", toggle, space, Pressed::focused},
        {"Ctrl+Space on a switch", toggle, ctrlSpace, Pressed::none},
        {"Ctrl+Space on a menu chip", chip, ctrlSpace, Pressed::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Window w;
        showWithKeys(w.window, c.focus(w));
        // a list opened by the key shows in a loop of its own: it is looked at and closed from inside it
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&w] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                w.listOpened = true;
                menu->close();
            }
        });
        closer.start();
        tapNativeKey(c.key);
        // Stopped before the checks, so the timer does not fire in a later round.
        closer.stop();
        EXPECT_EQ(w.focused, c.then == Pressed::focused ? 1 : 0);
        EXPECT_EQ(w.defaults, c.then == Pressed::byDefault ? 1 : 0);
        EXPECT_FALSE(w.listOpened);
    }
}

TEST(KeyPolicy, ReturnOnAFlowButtonPressesThatButton)
{
    SeamTestSupport::ensureApplication();
    // the done card's Copy beside its Next, and the permission step's Quit and Reopen beside Open
    QApplication::clipboard()->clear();
    int next = 0;
    DoneCard::Content done;
    done.value = 2;
    done.text = [](double) {
        return std::string("2 files");
    };
    // One skipped item, copied as "a: r1".
    done.skipped = {{"a", "r1"}};
    done.pasteboard = QApplication::clipboard();
    done.next = {"Done", [&next] {
                     ++next;
                 }};
    DoneCard card(done);
    // The copy button is found by its object name, "copy".
    QAbstractButton *copy = card.findChild<QAbstractButton *>(QStringLiteral("copy"));
    ASSERT_NE(copy, nullptr);
    showWithKeys(card, copy);
    tapNativeKey(ctrlReturn);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    tapNativeKey(returnKey);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a: r1"));
    // Return pressed the focused Copy, not the card's Next.
    EXPECT_EQ(next, 0);

    int opened = 0;
    int reopened = 0;
    PermissionStep::Content content;
    content.permission = Permission::accessibility();
    content.product = {"Brantle", "Quib"};
    content.title = "Let Brantle open links in place";
    content.open = [&opened] {
        ++opened;
    };
    content.reopen = [&reopened] {
        ++reopened;
    };
    content.returnOpens = true;
    PermissionStep step(content);
    // returnOpens is set, yet the focus is on Reopen, so Return has to press Reopen and not run
    // Open.
    showWithKeys(step, step.reopenButton());
    // Ctrl+Return presses nothing, so reopened is 1 and not 2 after the plain Return.
    tapNativeKey(ctrlReturn);
    tapNativeKey(returnKey);
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(opened, 0);
}

TEST(KeyPolicy, CtrlZInAFieldWithNothingToUndoUndoesTheLine)
{
    SeamTestSupport::ensureApplication();
    UndoNoteSlot slot;
    auto *content = new QWidget;
    auto *field = new QLineEdit(content);
    // The undo line wraps the content and shows the note held in the slot.
    UndoLine host(content, &slot, true, false);
    int undone = 0;
    // The note's action counts each undo that the line carries out.
    slot.set(UndoNote("Rule deleted.", [&undone] {
        ++undone;
    }));
    // a window of no size never takes the keys
    host.resize(400, 300);
    showWithKeys(host, field);
    ASSERT_TRUE(field->hasFocus());
    const NativeKey ctrlZ{Qt::Key_Z, Qt::ControlModifier, 52};
    // The field has no edits to undo, so Ctrl+Z goes to the line and runs the note's action.
    tapNativeKey(ctrlZ);
    EXPECT_EQ(undone, 1) << "an empty field leaves Ctrl+Z to the line";

    // a field with something to undo takes it first
    slot.set(UndoNote("Rule deleted.", [&undone] {
        ++undone;
    }));
    // Typing gives the field its own undo history.
    QTest::keyClicks(field, QStringLiteral("ab"));
    tapNativeKey(ctrlZ);
    // The count stays at 1, because the field used Ctrl+Z for its own undo.
    EXPECT_EQ(undone, 1);
    EXPECT_NE(field->text(), QStringLiteral("ab"));
}
