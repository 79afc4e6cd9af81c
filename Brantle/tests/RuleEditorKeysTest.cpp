// The rule editor by keyboard alone: where the keyboard starts, what Return does where the keys are, and the "Open
// in" list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RuleFields.h"
#include "Brantle/settings/RuleList.h"
#include "Brantle/settings/RulesTab.h"
#include "Brantle/tests/ModelFixture.h"
#include "Brantle/tests/RulesTabFixture.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "testsupport/NativeKeys.h"
#include "testsupport/WaitUntil.h"

using brantle::BrantleSettings;
using brantle::Destination;
using brantle::LinkKind;
using brantle::Rule;
using brantle::RuleEditor;
using brantle::RulesTab;
using brantle::Target;
using brantle::test::ModelFixture;
namespace RuleEditing = brantle::RuleEditing;

namespace
{

// the rules tab on a desktop with two browsers and a mail program, in a window of its own
struct Desk {
    // The fixture must be declared before `model`, because members are initialised in declaration
    // order and `model` is bound to what setUp(f) returns; `tab` comes last because it needs both
    // `model` and `undo`.
    ModelFixture f;
    brantle::BrantleModel &model;
    gantrix::UndoNoteSlot undo;
    std::unique_ptr<RulesTab> tab;

    // The tab is sized and shown so that the editor windows it opens have a visible parent.
    Desk()
        : model(setUp(f))
        , tab(std::make_unique<RulesTab>(model, undo))
    {
        tab->resize(640, 900);
        tab->show();
    }

    // Registers three apps, the first handling web and mail schemes, the second with no schemes
    // listed, the third mail only, then builds the model; it is called from the initialiser list
    // so the apps exist before `model` is bound.
    static brantle::BrantleModel &setUp(ModelFixture &f)
    {
        f.addApp("firefox", "Firefox", {"http", "https", "mailto"});
        f.addApp("chromium", "Chromium");
        f.addApp("thunderbird", "Thunderbird", {"mailto"});
        return f.makeModel();
    }

    // the editor of `rule` (none: a new one), the window with the keyboard
    RuleEditor &open(const std::optional<Rule> &rule = std::nullopt)
    {
        // An existing rule opens in its own editor; no rule opens the editor of a new one.
        if (rule) {
            tab->edit(*rule);
        } else {
            tab->addRule();
        }
        RuleEditor *editor = tab->editor();
        // EXPECT and not ASSERT, since gtest's ASSERT macros need a void function and this one
        // returns a reference; waiting for the active window makes key events reach the editor.
        EXPECT_NE(editor, nullptr);
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        return *editor;
    }
    // Read live from the model, so a count taken after a key press shows whether the press saved.
    const std::vector<Rule> &rules() const { return model.settings().rules; }
};

// A mail rule with a contains text and an open destination, for cases that need a rule without a
// sites field.
Rule mailRule()
{
    Rule rule;
    rule.kind = LinkKind::mail();
    rule.contains = "lists";
    rule.destination = Destination{Destination::Open{Target{"org.mozilla.Thunderbird", std::nullopt, false, false}}};
    return rule;
}

} // namespace

TEST(RuleEditorKeys, TheKeyboardStartsInTheFirstField)
{
    Desk d;
    RuleEditor &web = d.open();
    ASSERT_NE(web.hostsField(), nullptr);
    // A new rule is a web rule, so focus starts in the sites entry.
    EXPECT_EQ(web.focusWidget(), web.hostsField()->entry()) << "a web rule starts at its sites";
    // its clear button says which field it empties
    EXPECT_EQ(web.hostsField()->clearButton()->accessibleName(), QStringLiteral("Clear Goes to"));
    // The editor is closed before the next one opens from the same tab.
    web.reject();

    // a mail rule has no sites: its first field is the text the link contains
    d.model.editSettings([](BrantleSettings &settings) {
        settings.rules = {mailRule()};
    });
    RuleEditor &mail = d.open(d.rules().front());
    EXPECT_EQ(mail.hostsField(), nullptr);
    EXPECT_EQ(mail.focusWidget(), mail.containsField()->entry());
}

TEST(RuleEditorKeys, ReturnPressesTheFocusedButtonElseSaves)
{
    // where the keys are, and what Return does there: Save is the sheet's default button, a button takes its own
    enum class Then {
        saved,
        closed,
        menuOpened,
        sourceDeleted,
        keyHeld,
        nothing,
    };
    struct Case {
        const char *label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget *(RuleEditor &)> focus;
        Then then;
    };
    // Each focus function returns the widget to give the keyboard, or nullptr when it is not
    // there, which the ASSERT_NE in the loop turns into a failed case.
    const auto sites = [](RuleEditor &editor) -> QWidget * {
        return editor.hostsField()->entry();
    };
    const auto deleteFirstSource = [](RuleEditor &editor) -> QWidget * {
        const QList<gantrix::RowIconButton *> deletes = editor.sourcesField()->findChildren<gantrix::RowIconButton *>();
        return deletes.isEmpty() ? nullptr : deletes.front();
    };
    const auto cancel = [](RuleEditor &editor) -> QWidget * {
        for (gantrix::PillButton *button : editor.findChildren<gantrix::PillButton *>()) {
            if (button->text() == QStringLiteral("Cancel")) {
                return button;
            }
        }
        return nullptr;
    };
    const auto addSource = [](RuleEditor &editor) -> QWidget * {
        return editor.sourcesField()->menuButton();
    };
    const auto openIn = [](RuleEditor &editor) -> QWidget * {
        editor.setDestKind(RuleEditing::DestKind::open);
        return editor.targetMenu();
    };
    const auto firstKeyChip = [](RuleEditor &editor) -> QWidget * {
        const std::vector<brantle::KeyChip *> chips = editor.keysField()->chips();
        return chips.empty() ? nullptr : chips.front();
    };
    const Case cases[] = {
        {"Return in the sites field", Qt::Key_Return, Qt::NoModifier, sites, Then::saved},
        {"Ctrl+Return in the sites field", Qt::Key_Return, Qt::ControlModifier, sites, Then::nothing},
        {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier, sites, Then::saved},
        {"Return on the sheet itself",
            Qt::Key_Return,
            Qt::NoModifier,
            [](RuleEditor &editor) -> QWidget * {
                return &editor;
            },
            Then::saved},
        {"Return on Cancel", Qt::Key_Return, Qt::NoModifier, cancel, Then::closed},
        {"Ctrl+Return on Cancel", Qt::Key_Return, Qt::ControlModifier, cancel, Then::nothing},
        {"Return on a source's Delete", Qt::Key_Return, Qt::NoModifier, deleteFirstSource, Then::sourceDeleted},
        {"Ctrl+Return on a source's Delete", Qt::Key_Return, Qt::ControlModifier, deleteFirstSource, Then::nothing},
        {"Return on the button that adds a source", Qt::Key_Return, Qt::NoModifier, addSource, Then::menuOpened},
        {"Ctrl+Return on the button that adds a source", Qt::Key_Return, Qt::ControlModifier, addSource, Then::nothing},
        {"Return on the Open in box, a combo box", Qt::Key_Return, Qt::NoModifier, openIn, Then::saved},
        {"Ctrl+Return on the Open in box", Qt::Key_Return, Qt::ControlModifier, openIn, Then::nothing},
        {"Return on a held-key chip, a button", Qt::Key_Return, Qt::NoModifier, firstKeyChip, Then::keyHeld},
        {"Ctrl+Return on a held-key chip", Qt::Key_Return, Qt::ControlModifier, firstKeyChip, Then::nothing},
    };
    // One Desk serves every case; each opens a fresh editor on a rule with two sources, so
    // deleting one shows as 2 becoming 1.
    Desk d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = d.rules().size();
        Rule fromTwoApps = brantle::RuleList::blankRule();
        fromTwoApps.sources = {brantle::Source{brantle::Source::App{"org.mozilla.firefox"}},
            brantle::Source{brantle::Source::App{"org.chromium.Chromium"}}};
        RuleEditor &editor = d.open(fromTwoApps);
        // The host includes the current rule count, so each saved rule can be told from the ones
        // before it.
        const QString host = QStringLiteral("keys%1.example").arg(before);
        QTest::keyClicks(editor.hostsField()->entry(), host);
        QWidget *target = c.focus(editor);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        // a list opened by the key shows in a loop of its own: it is looked at and closed from inside it
        bool listShown = false;
        // A menu opened by the key runs its own event loop, so keyClick would not return while it
        // is open; this zero timer fires inside that loop, records the menu and closes it, and
        // finds nothing when no menu opened.
        QTimer::singleShot(0, &editor, [&listShown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                listShown = true;
                menu->close();
            }
        });
        QTest::keyClick(target, c.key, c.modifiers);
        // Pending events are handled so that a save or close reaches the model and the tab before
        // the checks.
        QApplication::processEvents();
        EXPECT_EQ(listShown, c.then == Then::menuOpened);
        const bool saved = c.then == Then::saved;
        // ASSERT, so a wrong count stops the case before back() is read.
        ASSERT_EQ(d.rules().size(), before + (saved ? 1 : 0));
        if (saved) {
            ASSERT_EQ(d.rules().back().hosts.size(), 1U);
            EXPECT_EQ(d.rules().back().hosts.front().host, host.toStdString());
        }
        EXPECT_EQ(editor.rule().sources.size(), c.then == Then::sourceDeleted ? 1U : 2U);
        // The key check runs only while the editor is still open, since a save or a cancel closes
        // it.
        if (d.tab->editor() != nullptr) {
            EXPECT_EQ(editor.rule().keys.rawValue != 0, c.then == Then::keyHeld);
        }
        const bool open = c.then == Then::menuOpened || c.then == Then::sourceDeleted || c.then == Then::keyHeld
            || c.then == Then::nothing;
        EXPECT_EQ(d.tab->editor() != nullptr, open) << "the sheet closes once saved or cancelled";
        if (open) {
            editor.reject();
        }
        // Deferred deletions are sent so a closed editor is gone before the next case opens
        // another.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Keys typed ahead, handed over in one go as a busy desktop does (nothing runs between them): the arrow that chooses
// "Opens in" adds the "Open in" row, and the Tab after it reaches that row.
TEST(RuleEditorKeys, KeysTypedAheadActOnTheSheetTheKeyBeforeMade)
{
    Desk d;
    RuleEditor &editor = d.open();
    // The chips choose the destination kind; a new rule has index 1 selected and no "Open in" row
    // yet.
    auto *const chips = editor.thenCard()->findChild<gantrix::ChipPicker *>();
    ASSERT_NE(chips, nullptr);
    ASSERT_EQ(chips->selectedIndex(), 1) << "a new rule shows the picker";
    ASSERT_EQ(editor.targetMenu(), nullptr);
    chips->chip(1)->setFocus();
    // Left moves the choice from the picker chip, and the Tab is sent to whatever holds focus
    // right after, so it must act on the row that the arrow's choice added.
    QTest::keyClick(chips->chip(1), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(editor.targetMenu(), nullptr) << "the Tab was handled before the arrow's change";
    EXPECT_EQ(QApplication::focusWidget(), editor.targetMenu()) << "the Tab went by the row the arrow added";
    editor.reject();
}

TEST(RuleEditorKeys, AHeldReturnActsOnce)
{
    // with the keys on a row's button, in the editor's sites field, or on "Add Rule…" after an editor was left with
    // Escape; the repeats reach the button of the next row, the editor the press opened, or the tab once the editor
    // closed
    enum class Start {
        deleteSecond,
        duplicateFirst,
        saveFromTheSites,
        addAfterEscape,
    };
    struct Case {
        const char *label;
        Start start;
        std::size_t rulesAfter;
        bool editorOpen;
    };
    // With four rules: deleting leaves 3; duplicating keeps 4 because the copy waits unsaved in
    // its editor; saving adds a fifth and closes the editor; Add Rule leaves an editor open with
    // the count unchanged, so the repeats must do nothing more.
    const Case cases[] = {
        {"Delete rule 2 of four", Start::deleteSecond, 3, false},
        {"Duplicate rule 1, whose copy waits in its editor", Start::duplicateFirst, 4, true},
        {"Save from the sites field", Start::saveFromTheSites, 5, false},
        {"Add Rule after Escape", Start::addAfterEscape, 4, true},
    };
    // Matches on accessible name or text and prefers a visible button, falling back to a hidden
    // one only when no visible match is found, since rows that are rebuilt can leave old buttons
    // behind.
    const auto named = [](QWidget &in, const QString &name) -> QWidget * {
        QWidget *found = nullptr;
        for (QAbstractButton *button : in.findChildren<QAbstractButton *>()) {
            if ((button->accessibleName() == name || button->text() == name)
                && (found == nullptr || button->isVisible())) {
                found = button;
            }
        }
        return found;
    };
    // The key is sent through the native path, so held repeats arrive as they would from a real
    // key.
    const testsupport::NativeKey returnKey;
    for (const Case &c : cases) {
        // Each case runs with repeats flagged as auto-repeat and with plain press-and-release
        // pairs; both must act once.
        for (const testsupport::Repeats how : {testsupport::Repeats::flagged, testsupport::Repeats::pairs}) {
            SCOPED_TRACE(std::string(c.label) + (how == testsupport::Repeats::flagged ? ", flagged" : ", unflagged"));
            // A fresh Desk for each run, holding four site rules.
            Desk d;
            d.model.editSettings([](BrantleSettings &settings) {
                settings.rules = brantle::test::sites(4);
            });
            // the rows are built anew as the tab shows: the keys go to a button once it is on screen
            const auto keysOn = [&d, &named](const QString &name) {
                testsupport::showWithKeys(*d.tab, nullptr);
                d.tab->redrawNow();
                // the old rows go later: the button is the one shown, once it holds the keys
                QWidget *button = nullptr;
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    button = named(*d.tab, name);
                    if (button != nullptr && button->isVisible() && !button->hasFocus()) {
                        button->setFocus();
                    }
                    return button != nullptr && button->isVisible() && button->hasFocus();
                })) << name.toStdString();
            };
            switch (c.start) {
            case Start::deleteSecond:
                keysOn(QStringLiteral("Delete rule 2"));
                break;
            case Start::duplicateFirst:
                keysOn(QStringLiteral("Duplicate rule 1"));
                break;
            case Start::saveFromTheSites: {
                // The tab gets the keyboard first, then the new editor's sites entry takes it
                // after the host is typed.
                testsupport::showWithKeys(*d.tab, nullptr);
                RuleEditor &editor = d.open();
                QTest::keyClicks(editor.hostsField()->entry(), QStringLiteral("held.example"));
                testsupport::showWithKeys(editor, editor.hostsField()->entry());
                break;
            }
            case Start::addAfterEscape:
                keysOn(QStringLiteral("Add Rule…"));
                // A first Return opens an editor, which is rejected as Escape would and waited on
                // until it is gone, before Add Rule gets the keys again.
                testsupport::tapNativeKey(returnKey);
                ASSERT_NE(d.tab->editor(), nullptr);
                // left as Escape leaves it
                d.tab->editor()->reject();
                ASSERT_TRUE(testsupport::waitUntil([&d] {
                    return d.tab->editor() == nullptr;
                }));
                keysOn(QStringLiteral("Add Rule…"));
                break;
            }
            // Holds Return with three repeats; the redraw brings the rows up to date before the
            // counts are checked.
            testsupport::holdKey(returnKey, 3, how);
            d.tab->redrawNow();
            EXPECT_EQ(d.rules().size(), c.rulesAfter);
            EXPECT_EQ(d.tab->editor() != nullptr, c.editorOpen);
            if (d.tab->editor() != nullptr) {
                d.tab->editor()->reject();
            }
            // Sends deferred deletions so windows from this run are gone before the next Desk.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
