// Tests of the rules tab, its rows and the rule editor: undo, moves, search, tester, presets and keys.
#include "Brantle/settings/RulesTab.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RuleFields.h"
#include "Brantle/settings/RuleRow.h"
#include "Brantle/tests/RulesTabFixture.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/controls/FindField.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/SessionWindows.h"

using brantle::BrantleSettings;
using brantle::Destination;
using brantle::HostPattern;
using brantle::Keys;
using brantle::LinkKind;
using brantle::Rule;
using brantle::RuleEditor;
using brantle::RuleRow;
using brantle::RulesTab;
using brantle::Source;
using brantle::Target;
using brantle::test::waitUntil;
namespace Words = brantle::Words;

using brantle::test::hostsOf;
using brantle::test::site;
using brantle::test::sites;
using brantle::test::Tab;

// Deleting row index 2 of five rules should leave an undo note worded with the one-based number 3,
// and undoing that note should put the same rule back at index 2, not at the end.
TEST(RuleRow, DeleteLeavesAnUndoNoteThatPutsTheRuleBack)
{
    Tab t(sites(5));
    const Rule third = t.rules()[2];
    // remove() writes the settings at once and hands its note to the window's undo slot, which the
    // assertions below read back through t.undo.
    t.row(2).remove();
    ASSERT_TRUE(t.undo.note());
    EXPECT_EQ(t.undo.note()->text, Words::ruleDeleted(3));
    EXPECT_EQ(t.rules().size(), 4u);
    t.undo.note()->undo();
    ASSERT_EQ(t.rules().size(), 5u);
    // Comparing whole rules, not just hosts, checks that the restored rule keeps its id and every
    // other field it had before.
    EXPECT_EQ(t.rules()[2], third);
    // a second undo of the same note never adds the rule twice
    t.undo.note()->undo();
    EXPECT_EQ(t.rules().size(), 5u);

    // a later delete replaces the note: only that deletion comes back
    const Rule first = t.rules()[0];
    // Two deletions in a row take five rules down to three. The slot keeps only the second note,
    // so the undo below returns site1.example to index 0 and the count stops at four, not five.
    t.row(4).remove();
    t.row(0).remove();
    t.undo.note()->undo();
    EXPECT_EQ(t.rules().size(), 4u);
    EXPECT_EQ(t.rules()[0], first);
}

TEST(RuleRow, MovesFollowTheListAndStopWhileSearching)
{
    // 8 rules: enough for the search field
    Tab t(sites(8));
    // The buttons' enabled state follows the position in the full list: row 0 cannot go up, and
    // row 7, the last of eight, cannot go down.
    EXPECT_FALSE(t.row(0).upButton()->isEnabled());
    EXPECT_TRUE(t.row(0).downButton()->isEnabled());
    EXPECT_FALSE(t.row(7).downButton()->isEnabled());

    // Row 3 (site4.example) goes up to index 2. Moving the row now at index 2 down sends the same
    // rule back to index 3, restoring the original order.
    t.row(3).moveUp();
    EXPECT_EQ(hostsOf(t.rules())[2], "site4.example");
    t.row(2).moveDown();
    EXPECT_EQ(hostsOf(t.rules())[3], "site4.example");

    // the menu's moves: to the top and to the bottom, disabled at the ends
    std::unique_ptr<QMenu> menu(t.row(3).makeMenu());
    // Separators are recorded as "-", so the expected list fixes both the order of the actions and
    // where the groups split.
    QStringList texts;
    for (QAction *action : menu->actions()) {
        texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts,
        (QStringList{QString::fromStdString(Words::edit()),
            QString::fromStdString(Words::duplicate()),
            QStringLiteral("-"),
            QString::fromStdString(Words::moveToTop()),
            QString::fromStdString(Words::moveToBottom()),
            QStringLiteral("-"),
            QString::fromStdString(Words::deleteTitle())}));
    // Entry 3 is Move to Top, by the order just checked. On row 3 it brings site4.example to index
    // 0.
    menu->actions()[3]->trigger();
    EXPECT_EQ(hostsOf(t.rules())[0], "site4.example");
    std::unique_ptr<QMenu> firstMenu(t.row(0).makeMenu());
    // The same entry is disabled on the top row, which has nothing above it.
    EXPECT_FALSE(firstMenu->actions()[3]->isEnabled());

    // while searching: no move buttons, no move group, moves do nothing; the number is still the list's
    t.tab->setSearch(QStringLiteral("site5"));
    // After the move to top, site5.example is still at index 4. The filter shows it as the only
    // row, yet index() reports its list position 4, not 0.
    RuleRow &found = t.row(0);
    EXPECT_EQ(found.index(), 4u);
    EXPECT_EQ(found.upButton(), nullptr);
    const std::vector<Rule> before = t.rules();
    // move(0) on a filtered row must leave the stored order exactly as it was.
    found.move(0);
    EXPECT_EQ(t.rules(), before);
    std::unique_ptr<QMenu> searchMenu(found.makeMenu());
    // The menu shrinks from seven entries to four, so the move group is gone while a search
    // filters the list.
    EXPECT_EQ(searchMenu->actions().size(), 4);
}

TEST(RuleRow, AssistiveTechnologyMovesItToTheTopOrBottomByName)
{
    Tab t(sites(4));
    const QString top = QString::fromStdString(Words::moveToTop());
    const QString bottom = QString::fromStdString(Words::moveToBottom());
    // Looked up on each use, after row() settles the tab, so the interface belongs to the row
    // shown at that index now.
    const auto element = [&t](std::size_t at) {
        return QAccessible::queryAccessibleInterface(&t.row(at));
    };
    ASSERT_NE(element(2)->actionInterface(), nullptr);
    // The spoken name is one-based: row index 2 reads as "Rule 3".
    EXPECT_EQ(element(2)->text(QAccessible::Name), QStringLiteral("Rule 3"));
    EXPECT_GT(element(2)->childCount(), 0) << "the row contains its controls";
    EXPECT_TRUE(element(2)->actionInterface()->actionNames().contains(top));
    EXPECT_TRUE(element(2)->actionInterface()->actionNames().contains(bottom));

    // Moving rule 3 (site3.example) to the top pushes site1 and site2 down by one place.
    element(2)->actionInterface()->doAction(top);
    EXPECT_EQ(hostsOf(t.rules()),
        (std::vector<std::string>{"site3.example", "site1.example", "site2.example", "site4.example"}));
    // Row 1 now holds site1.example. Sending it to the bottom gives site3, site2, site4, site1.
    element(1)->actionInterface()->doAction(bottom);
    EXPECT_EQ(hostsOf(t.rules()),
        (std::vector<std::string>{"site3.example", "site2.example", "site4.example", "site1.example"}));

    // offered while searching too (from 8 rules on, with the field), where they do nothing
    t.model.editSettings([](BrantleSettings &s) {
        // These four bring the list to eight rules, the size at which the search field appears
        // (see SearchFieldCountAndReset).
        for (const char *host : {"a.example", "b.example", "c.example", "d.example"}) {
            s.rules.push_back(site(host));
        }
    });
    // "site4" matches one rule, so element(0) is that rule's row. The action is still listed, but
    // running it must not change the stored order.
    t.tab->setSearch(QStringLiteral("site4"));
    const std::vector<Rule> before = t.rules();
    EXPECT_TRUE(element(0)->actionInterface()->actionNames().contains(top));
    element(0)->actionInterface()->doAction(top);
    EXPECT_EQ(t.rules(), before);
}

TEST(RuleRow, ToggleWritesOnceAndDimsTheSummary)
{
    Tab t(sites(2));
    // Counts settingsChanged emissions to show that one click makes exactly one write.
    QSignalSpy written(&t.model, &brantle::BrantleModel::settingsChanged);
    t.row(1).tick()->click();
    EXPECT_EQ(written.count(), 1);
    EXPECT_FALSE(t.rules()[1].on);
    // Switching a rule off leaves no undo note, unlike delete and reset.
    EXPECT_FALSE(t.undo.note());
    // row() settles the tab first, so this reads the tick as redrawn from the stored rule.
    EXPECT_EQ(t.row(1).tick()->state(), gantrix::TickState::off);
}

TEST(RuleRow, ItsTickShowsTheKeyboardFocus)
{
    // a rule that is on: its tick is filled with the accent, so a ring must stand around it to be seen
    Tab t(sites(2));
    t.tab->show();
    QApplication::setActiveWindow(t.tab.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.tab.get()));
    gantrix::TickBox *tick = t.row(0).tick();
    ASSERT_FALSE(tick->hasFocus());
    // just left of the tick, halfway down, where its ring runs
    const QPoint outside = tick->mapTo(t.tab.get(), QPoint(-1, tick->height() / 2));
    // Grabs the tab anew on each call. The point is scaled by devicePixelRatio because the grabbed
    // image is in device pixels, while mapTo gives logical ones.
    const auto pixel = [&t, &outside] {
        const QImage image = t.tab->grab().toImage();
        return image.pixel(outside * image.devicePixelRatio());
    };
    const QRgb before = pixel();
    tick->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tick->hasFocus());
    const QRgb focused = pixel();
    // Takes the largest change in any single colour channel. More than 64 out of 255 counts as
    // visible.
    EXPECT_GT(std::max({std::abs(qRed(focused) - qRed(before)),
                  std::abs(qGreen(focused) - qGreen(before)),
                  std::abs(qBlue(focused) - qBlue(before))}),
        64)
        << "the focus changed nothing on screen";
}

TEST(RulesTab, SearchFieldCountAndReset)
{
    Tab t(sites(7));
    t.settle();
    // With seven rules there is no search field yet, while the reset button is offered.
    EXPECT_EQ(t.tab->searchField(), nullptr);
    EXPECT_NE(t.tab->resetButton(), nullptr);
    t.model.editSettings([](BrantleSettings &s) {
        s.rules.push_back(site("other.example"));
    });
    t.settle();
    ASSERT_NE(t.tab->searchField(), nullptr);
    EXPECT_EQ(t.tab->searchField()->field().clearButton()->accessibleName(), QStringLiteral("Clear Search rules"));

    // The only match among the eight rules is site1.example. Finding it from "  SITE1" shows that
    // leading blanks and letter case are ignored, and the count reads 1 of 8.
    t.tab->setSearch(QStringLiteral("  SITE1"));
    EXPECT_EQ(t.tab->rows().size(), 1u);
    EXPECT_EQ(t.tab->countText(), QString::fromStdString(Words::rulesShown(1, 8)));
    // While a search filters the list, the reset button is withdrawn.
    EXPECT_EQ(t.tab->resetButton(), nullptr);

    // A query of blanks and a tab counts as no search: all eight rows come back and the count text
    // is empty.
    t.tab->setSearch(QStringLiteral(" \t"));
    EXPECT_EQ(t.tab->rows().size(), 8u);
    EXPECT_TRUE(t.tab->countText().isEmpty());

    // A query that matches nothing shows the "nothing matches" state with no rows.
    t.tab->setSearch(QStringLiteral("no such rule"));
    EXPECT_TRUE(t.tab->showsNothingMatches());
    EXPECT_TRUE(t.tab->rows().empty());
}

TEST(RulesTab, DeletingDownToSevenTakesTheSearchFieldAndItsQuery)
{
    struct Case {
        const char *query;
        std::size_t shown; ///< rows the query leaves
        std::size_t remove; ///< the shown row deleted
    };
    // The first case deletes the sole match. The second deletes the fourth of eight matches.
    const std::vector<Case> cases{
        {"site1", 1u, 0u}, // the only rule found goes: no "nothing matches" left behind
        {"site", 8u, 3u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        Tab t(sites(8));
        t.settle();
        t.tab->setSearch(QString::fromLatin1(c.query));
        ASSERT_NE(t.tab->searchField(), nullptr);
        EXPECT_EQ(t.tab->rows().size(), c.shown);
        gantrix::FindField *find = t.tab->searchField();
        // This drops the list to seven rules, below the field's threshold, so the field has to go
        // together with its query.
        t.row(c.remove).remove();
        t.settle();
        // no filter stays that nobody can see: every rule shows, with no count and no field
        EXPECT_EQ(t.rules().size(), 7u);
        EXPECT_EQ(t.tab->searchField(), nullptr);
        EXPECT_TRUE(t.tab->countText().isEmpty());
        EXPECT_EQ(t.tab->rows().size(), 7u);
        EXPECT_FALSE(t.tab->showsNothingMatches());
        EXPECT_NE(t.tab->resetButton(), nullptr);
        // an eighth rule brings the field back, empty
        t.model.editSettings([](BrantleSettings &s) {
            s.rules.push_back(site("other.example"));
        });
        t.settle();
        // The field that returns is compared by pointer with the one held before the deletion, and
        // its old query must be gone.
        ASSERT_EQ(t.tab->searchField(), find);
        EXPECT_TRUE(find->text().isEmpty());
        EXPECT_EQ(t.tab->rows().size(), 8u);
    }
}

TEST(RulesTab, TypingInTheFindFieldFiltersTheList)
{
    Tab t(sites(12));
    t.tab->show();
    t.settle();
    gantrix::FindField *find = t.tab->searchField();
    ASSERT_NE(find, nullptr);
    struct Case {
        const char *typed; ///< added to what the field holds
        std::size_t rows;
    };
    // "site1" also finds site10 to site12
    const std::vector<Case> cases{{"site1", 4u}, {"1", 1u}, {"x", 0u}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // keyClicks types through the real edit, and the list may follow only later, so the row
        // count is polled with waitUntil.
        QTest::keyClicks(find->edit(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(waitUntil([&t, &c] {
            return t.tab->rows().size() == c.rows;
        }));
        ASSERT_NE(find->clearButton(), nullptr);
        EXPECT_TRUE(find->clearButton()->isVisibleTo(find));
    }
    EXPECT_TRUE(t.tab->showsNothingMatches());
    // the field's clear button brings every rule back and goes itself
    QTest::mouseClick(find->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&t] {
        return t.tab->rows().size() == 12u;
    }));
    EXPECT_TRUE(find->text().isEmpty());
    EXPECT_FALSE(find->clearButton()->isVisibleTo(find));
}

TEST(RulesTab, ResetAndEmptyList)
{
    Tab t(sites(5));
    const std::vector<Rule> before = t.rules();
    // Reset swaps the five rules for the starter rules and leaves a note that counts the five it
    // replaced.
    t.tab->resetRules();
    EXPECT_EQ(t.rules(), BrantleSettings::starterRules());
    ASSERT_TRUE(t.undo.note());
    EXPECT_EQ(t.undo.note()->text, Words::ruleReset(5));
    t.settle();
    // Once the list equals the starter rules, there is no reset button.
    EXPECT_EQ(t.tab->resetButton(), nullptr);
    t.undo.note()->undo();
    EXPECT_EQ(t.rules(), before);

    t.model.editSettings([](BrantleSettings &s) {
        s.rules.clear();
    });
    t.settle();
    // An empty list shows the "no rules" state, not "nothing matches", and reset is offered again.
    EXPECT_TRUE(t.tab->showsNoRules());
    EXPECT_FALSE(t.tab->showsNothingMatches());
    EXPECT_NE(t.tab->resetButton(), nullptr);
}

TEST(RulesTab, EditorSavesNewEditedAndDuplicatedRulesInTheirPlaces)
{
    Tab t(sites(4));
    // Add Rule, then Cancel: nothing changes
    t.tab->addRule();
    // reject() is Cancel: the editor closes and the four rules stay untouched.
    t.editor().reject();
    EXPECT_EQ(t.rules().size(), 4u);

    // Add Rule, type a host, Save: the rule is last
    t.tab->addRule();
    // The entry is emptied before inserting, so the saved rule holds only new.example.
    t.editor().hostsField()->entry()->setText(QString());
    t.editor().hostsField()->entry()->insert(QStringLiteral("new.example"));
    t.editor().trySave();
    ASSERT_EQ(t.rules().size(), 5u);
    EXPECT_EQ(hostsOf(t.rules()).back(), "new.example");
    // The destination was never chosen, so the saved rule carries the picker destination.
    EXPECT_EQ(t.rules().back().destination, Destination{Destination::Picker{}});

    // a duplicate of rule 2 goes third
    const Rule second = t.rules()[1];
    // duplicate(second, 1) opens the editor on a copy. Saving places it right after index 1, at
    // index 2, under a new id.
    t.tab->duplicate(second, 1);
    t.editor().trySave();
    ASSERT_EQ(t.rules().size(), 6u);
    EXPECT_EQ(hostsOf(t.rules())[2], "site2.example");
    EXPECT_NE(t.rules()[2].id, second.id);

    // an edited rule keeps its place though it moved meanwhile; one deleted meanwhile comes back last
    const Rule fourth = t.rules()[3];
    // The editor opens on the rule at index 3, and the rule then moves to index 0 before the save.
    // The save must update it where it now stands, found by id.
    t.tab->edit(fourth);
    RuleEditor *editor = t.tab->editor();
    t.row(3).move(0);
    editor->containsField()->entry()->insert(QStringLiteral("/x"));
    editor->trySave();
    EXPECT_EQ(t.rules()[0].id, fourth.id);
    EXPECT_EQ(t.rules()[0].contains, "/x");

    const Rule last = t.rules().back();
    t.tab->edit(last);
    editor = t.tab->editor();
    // The rule being edited is deleted and the list reshuffled while its editor is open. Saving
    // adds it back at the end with its old id.
    t.row(t.rules().size() - 1).remove();
    t.row(0).moveDown();
    editor->trySave();
    EXPECT_EQ(t.rules().back().id, last.id);
}

TEST(RulesTab, DraftOpensOnceWhenTheTabAppears)
{
    Tab t(sites(1));
    // Setting the draft alone opens nothing: the editor appears only once the tab is shown.
    t.model.setDraftRule(site("draft.example"));
    EXPECT_EQ(t.tab->editor(), nullptr);
    t.tab->show();
    ASSERT_NE(t.tab->editor(), nullptr);
    // Showing the tab takes the draft out of the model, so hiding and showing it again opens no
    // second editor.
    EXPECT_FALSE(t.model.draftRule());
    t.tab->editor()->trySave();
    EXPECT_EQ(hostsOf(t.rules()).back(), "draft.example");
    t.tab->hide();
    t.tab->show();
    EXPECT_EQ(t.tab->editor(), nullptr);
}

TEST(RulesTab, LinkTesterShowsTheDecision)
{
    Rule rewrite = site("old.example");
    rewrite.rewrite = brantle::Rewrite{"old\\.example", "new.example"};
    // site1.example opens in Chromium, and the second rule rewrites old.example addresses.
    Tab t({site("site1.example", "org.chromium.Chromium"), rewrite});
    t.settle();
    // A bare host is taken as a link. The result has two lines, the first naming the app it would
    // open in.
    t.tab->setTestText(QStringLiteral("site1.example"));
    QStringList lines = t.tab->testResult();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromStdString(Words::wouldGo("Chromium")));

    // A rewritten link gets a third line showing the address after the rewrite.
    t.tab->setTestText(QStringLiteral("https://old.example/a"));
    lines = t.tab->testResult();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QString::fromStdString(Words::opensAs("https://new.example/a")));

    // This input yields the single not-a-link line, while empty text yields no lines at all.
    t.tab->setTestText(QStringLiteral(":no scheme"));
    EXPECT_EQ(t.tab->testResult(), QStringList{QString::fromStdString(Words::notALink())});
    t.tab->setTestText(QString());
    EXPECT_TRUE(t.tab->testResult().isEmpty());
}

TEST(RulesTab, MeetingPresetsForInstalledApps)
{
    Tab t(sites(1));
    t.settle();
    // No meeting card shows until an app for a meeting scheme is installed.
    EXPECT_EQ(t.tab->meetingCard(), nullptr);
    t.f.addApp("Zoom", "Zoom", {"http", "https", "zoommtg"});
    // refreshApps makes the catalog pick up the Zoom entry that was just added to the fake
    // desktop.
    t.model.catalog().refreshApps();
    t.settle();
    gantrix::SettingsCard *card = t.tab->meetingCard();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->rowCount(), 1);
    const auto &zoom = brantle::Presets::all().front();
    // Turning the first preset on with an app id stores a rule tagged with the preset's id at
    // index 0.
    t.tab->setPreset(zoom, "us.zoom.xos", true);
    EXPECT_TRUE(t.tab->presetIsOn(zoom));
    EXPECT_EQ(t.rules()[0].preset, zoom.id);
}

TEST(RuleEditor, SaveCheckRefusesWhatCannotRun)
{
    Tab t(sites(1));
    t.tab->edit(t.rules()[0]);
    RuleEditor &editor = t.editor();
    EXPECT_TRUE(editor.saveButton()->isEnabled());

    // The unbalanced "(" makes the find pattern invalid: save is disabled and the replace row
    // shows the bad-pattern detail.
    editor.findField()->entry()->insert(QStringLiteral("("));
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.replaceDetail(), QString::fromStdString(Words::badPattern()));
    editor.replaceField()->entry()->insert(QStringLiteral("x"));
    // The find field is emptied by clear, an empty insert and a backspace on nothing. With find
    // empty, the rule has no rewrite even though replace holds "x".
    editor.findField()->entry()->clear();
    editor.findField()->entry()->insert(QString());
    editor.findField()->entry()->backspace();
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    EXPECT_FALSE(editor.makeRule().rewrite);

    // a script without a file cannot be saved; a chosen file can, whether or not it is there (yet)
    editor.setDestKind(brantle::RuleEditing::DestKind::script);
    // A script destination with no file cannot be saved. Opening the panel alone changes nothing
    // until a reply arrives.
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    editor.chooseScript();
    ASSERT_EQ(t.f.recorded->openPanels.size(), 1u);
    EXPECT_EQ(t.f.recorded->openPanels.back().window, editor.window()) << "a dialog of the editor";
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    const std::filesystem::path tidy = t.f.home() / "tidy.sh";
    std::ofstream(tidy) << "true\n";
    // Three replies: a missing file, a folder and an existing file. Each one enables save and
    // keeps the generic script detail.
    for (const std::filesystem::path &chosen : {t.f.home() / "gone.sh", t.f.home(), tidy}) {
        SCOPED_TRACE(chosen.string());
        editor.chooseScript();
        t.f.recorded->panelReplies.back()({chosen});
        EXPECT_TRUE(editor.saveButton()->isEnabled());
        // the row says what a script gets, never a complaint about the file
        EXPECT_EQ(editor.scriptDetail(), QString::fromStdString(Words::scriptDetail()));
    }
    // The name is that of the last file chosen, and it survives switching the kind away and back.
    EXPECT_EQ(editor.scriptName(), QStringLiteral("tidy.sh"));
    editor.setDestKind(brantle::RuleEditing::DestKind::open);
    editor.setDestKind(brantle::RuleEditing::DestKind::script);
    EXPECT_EQ(editor.scriptName(), QStringLiteral("tidy.sh"));

    // Cancel hands nothing back
    const std::vector<Rule> before = t.rules();
    editor.reject();
    EXPECT_EQ(t.rules(), before);
}

TEST(RuleEditor, AChooserAnsweredAfterItsEditorWentChangesNothing)
{
    // the editor closes (Cancel, or its window goes) while one of its choosers still asks; the answer comes later
    struct Case {
        const char *label;
        void (*ask)(RuleEditor &);
        const char *chosen; ///< below the applications folder
    };
    // Each case opens one panel and then cancels the editor before the panel replies.
    const Case cases[] = {
        {"the script chooser",
            [](RuleEditor &editor) {
                editor.setDestKind(brantle::RuleEditing::DestKind::script);
                editor.chooseScript();
            },
            "tidy.sh"},
        {"the application chooser",
            [](RuleEditor &editor) {
                editor.sourcesField()->chooseApp();
            },
            "thunderbird.desktop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Tab t(sites(1));
        t.tab->edit(t.rules()[0]);
        const QPointer<RuleEditor> editor = &t.editor();
        c.ask(*editor);
        ASSERT_EQ(t.f.recorded->panelReplies.size(), 1U);
        const std::vector<Rule> before = t.rules();
        editor->reject();
        // Delivering deferred deletes destroys the editor for real, so the QPointer reads null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(editor.isNull());
        // The late reply must neither change the rules nor open a new editor.
        t.f.recorded->panelReplies.front()({t.f.applications() / c.chosen});
        EXPECT_EQ(t.rules(), before);
        EXPECT_EQ(t.tab->editor(), nullptr);
    }
}

TEST(RuleEditor, FieldsFollowTheKindAndWarnAboutCatchAll)
{
    Tab t(sites(1));
    t.tab->addRule();
    RuleEditor &editor = t.editor();
    // A new rule has no hosts, so it would match every link, hence the warning.
    EXPECT_EQ(editor.warning(), QString::fromStdString(Words::matchesEveryLink()));

    // hosts pasted one per line are two entries
    QGuiApplication::clipboard()->setText(QStringLiteral("a.example\nb.example"));
    // Pasting two lines gives two host entries, and the catch-all warning goes away.
    editor.hostsField()->entry()->paste();
    EXPECT_EQ(editor.makeRule().hosts.size(), 2u);
    EXPECT_TRUE(editor.warning().isEmpty());

    // mail: hosts drop out of the rule but keep their text; the targets are the mail programs
    editor.setKind(LinkKind::mail());
    EXPECT_EQ(editor.hostsField(), nullptr);
    EXPECT_TRUE(editor.makeRule().hosts.empty());
    EXPECT_TRUE(editor.warning().isEmpty());
    std::vector<std::string> offered;
    for (const auto &choice : editor.targets()) {
        offered.push_back(choice.title);
    }
    // Only the apps the fixture registers for mailto are offered, Firefox and Thunderbird, while
    // Chromium is left out.
    EXPECT_EQ(offered, (std::vector<std::string>{"Firefox", "Thunderbird"}));
    editor.setKind(LinkKind::web());
    ASSERT_NE(editor.hostsField(), nullptr);
    // The hosts text comes back unchanged, though the mail rule left it out.
    EXPECT_EQ(editor.hostsField()->entry()->text(), QStringLiteral("a.example\nb.example"));

    // opens in: the first offered browser, and the switches keep their state across a change of browser
    editor.setDestKind(brantle::RuleEditing::DestKind::open);
    ASSERT_NE(editor.privateSwitch(), nullptr);
    editor.privateSwitch()->toggle().click();
    editor.chooseTarget(Target{"org.chromium.Chromium", std::nullopt, false, false});
    const Destination chromium{Destination::Open{Target{"org.chromium.Chromium", std::nullopt, true, false}}};
    // The expected Chromium target differs from the one chosen only in its third field, set true
    // by the switch clicked before the browser changed.
    EXPECT_EQ(editor.makeRule().destination, chromium);
    EXPECT_EQ(editor.targetMenu()->currentLabel(), QStringLiteral("Chromium"));
}

TEST(RuleEditor, SourcesAndKeys)
{
    Tab t(sites(1));
    // Firefox runs twice, and the list includes the application's own id, which the menu must
    // leave out.
    t.f.running = {"org.mozilla.firefox", "com.gantrix.Brantle", "org.mozilla.firefox", "thunderbird"};
    t.tab->addRule();
    RuleEditor &editor = t.editor();
    brantle::SourcesField &sources = *editor.sourcesField();
    EXPECT_EQ(sources.menuButton()->text(), QString::fromStdString(Words::anyApp()));

    std::unique_ptr<QMenu> menu(sources.makeMenu());
    QStringList texts;
    for (QAction *action : menu->actions()) {
        texts.push_back(action->text());
    }
    // the application itself is never offered; an application with several processes is one line
    EXPECT_EQ(texts.count(QStringLiteral("Firefox")), 1);
    EXPECT_FALSE(texts.contains(QStringLiteral("Brantle")));
    EXPECT_TRUE(texts.contains(QString::fromStdString(Words::runningApps())));
    EXPECT_TRUE(texts.contains(QString::fromStdString(Words::otherRoutes())));

    const int firefox = static_cast<int>(texts.indexOf(QStringLiteral("Firefox")));
    // Triggered twice, yet the expected sources hold Firefox only once, so a repeated app is not
    // added again.
    menu->actions()[firefox]->trigger();
    menu->actions()[firefox]->trigger();
    sources.add(Source{Source::Share{}});
    EXPECT_EQ(editor.rule().sources,
        (std::vector<Source>{Source{Source::App{"org.mozilla.firefox"}}, Source{Source::Share{}}}));
    // Once sources exist, the button reads "add source" instead of "any app".
    EXPECT_EQ(sources.menuButton()->text(), QString::fromStdString(Words::addSource()));

    // choosing an app's desktop entry on disk, in a dialog of the editor; a cancelled panel changes nothing
    sources.chooseApp();
    ASSERT_FALSE(t.f.recorded->openPanels.empty());
    EXPECT_EQ(t.f.recorded->openPanels.back().window, editor.window());
    // An empty reply is a cancelled panel and leaves the two sources as they were.
    t.f.recorded->panelReplies.back()({});
    EXPECT_EQ(editor.rule().sources.size(), 2u);
    sources.chooseApp();
    t.f.recorded->panelReplies.back()({t.f.applications() / "thunderbird.desktop"});
    ASSERT_EQ(editor.rule().sources.size(), 3u);

    // keys: Shift, then Ctrl, then Shift again
    brantle::KeysField &keys = *editor.keysField();
    const auto chip = [&](Keys key) {
        for (brantle::KeyChip *c : keys.chips()) {
            if (c->key() == key) {
                return c;
            }
        }
        return static_cast<brantle::KeyChip *>(nullptr);
    };
    // Shift alone gives 1, adding Command gives 9, and releasing Shift leaves 8, so Command
    // accounts for 8.
    chip(Keys::shift)->click();
    EXPECT_EQ(editor.rule().keys.rawValue, 1);
    chip(Keys::command)->click();
    EXPECT_EQ(editor.rule().keys.rawValue, 9);
    chip(Keys::shift)->click();
    EXPECT_EQ(editor.rule().keys.rawValue, 8);
    EXPECT_TRUE(chip(Keys::command)->held());
    EXPECT_EQ(chip(Keys::command)->text(), QString::fromStdString(Words::heldKeys(Keys::command)));
}

TEST(KeysField, ChipsAreAtLeast26By24AndOnlyAsWideAsTheirNames)
{
    const brantle::test::ModelFixture fixture; // the application object, as when it runs alone
    auto keys = gantrix::Binding<Keys>::held(Keys{});
    brantle::KeysField field(keys);
    field.show();
    ASSERT_FALSE(field.chips().empty());
    for (brantle::KeyChip *chip : field.chips()) {
        SCOPED_TRACE(chip->text().toStdString());
        QFont font = gantrix::Font::rounded12Semibold();
        font.setPixelSize(11);
        // Measured with the chips' own font at 11 px and rounded up. A 19 px name gives a 26×24
        // chip, and a 31 px name gives 31×24.
        const int name = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(chip->text())));
        EXPECT_EQ(chip->size(), QSize(std::max(26, name), 24));
    }
}

TEST(RuleEditor, OpenNowListsEachApplicationWithAWindowOnce)
{
    struct Case {
        const char *label;
        std::optional<platform::WindowOwners> owners;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases{
        {"the session cannot tell: every application once", std::nullopt, {"Chromium", "Firefox", "Thunderbird"}},
        {"X11: the processes with a window", platform::WindowOwners{{11, 30}, {}}, {"Firefox", "Thunderbird"}},
        {"a sandbox's window by its class", platform::WindowOwners{{999}, {"chromium"}}, {"Chromium"}},
        {"Wayland: by app_id", platform::WindowOwners{{}, {"thunderbird"}}, {"Thunderbird"}},
        {"no windows at all", platform::WindowOwners{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Tab t(sites(1));
        // Firefox runs with a helper process; Chromium's only process is in the background
        t.f.running = {"org.mozilla.firefox", "org.chromium.Chromium", "org.mozilla.firefox", "thunderbird"};
        // Firefox owns pids 10 and 11, Chromium 20 and Thunderbird 30. So owner pids {11, 30} pick
        // Firefox through its helper plus Thunderbird, and pid 999 matches nobody.
        t.f.pids = {{"org.mozilla.firefox", {10, 11}}, {"org.chromium.Chromium", {20}}, {"thunderbird", {30}}};
        t.f.windowOwners = c.owners;
        t.tab->addRule();
        std::vector<std::string> offered;
        for (const auto &app : t.editor().sourcesField()->runningApps()) {
            // The id stands in for the name when an app has no display name.
            offered.push_back(app.name.value_or(*app.id));
        }
        EXPECT_EQ(offered, c.offered);
        std::unique_ptr<QMenu> menu(t.editor().sourcesField()->makeMenu());
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts.push_back(action->text());
        }
        // without one the section is left out
        EXPECT_EQ(texts.contains(QString::fromStdString(Words::runningApps())), !c.offered.empty());
    }
}

TEST(RuleEditor, StoredSourcesAndKeysThisDesktopNeverReportsSayWhy)
{
    Rule stored = sites(1).front();
    stored.sources = {Source{Source::Handoff{}}, Source{Source::App{"org.mozilla.firefox"}}};
    // Fn is stored together with Shift, though this desktop's key row never offers Fn to a new
    // rule.
    stored.keys = Keys(Keys::fn.rawValue | Keys::shift.rawValue);
    Tab t({stored});
    t.tab->edit(t.rules().front());
    RuleEditor &editor = t.editor();

    // the stored rule keeps both; the add menu and the key row offer neither afresh
    brantle::SourcesField &sources = *editor.sourcesField();
    std::unique_ptr<QMenu> menu(sources.makeMenu());
    // Built the same way the editor words a source, so the comparison matches its menu text
    // exactly.
    const QString handoff = QString::fromStdString(Words::source(Source{Source::Handoff{}}, t.model.choices().names()));
    for (QAction *action : menu->actions()) {
        EXPECT_NE(action->text(), handoff);
    }
    EXPECT_FALSE(sources.note()->isHidden());
    EXPECT_EQ(sources.note()->text(), QString::fromStdString(Words::sourceNeverSeen(handoff.toStdString())));
    brantle::KeysField &keys = *editor.keysField();
    EXPECT_FALSE(keys.note()->isHidden());
    EXPECT_EQ(keys.note()->text(), QString::fromStdString(Words::keyNeverSeen(Words::heldKeys(Keys::fn))));

    // dropping both: the lines go, and the Fn chip stays only while the editor is open
    sources.remove(Source{Source::Handoff{}});
    // Removing the handoff source hides the note about it.
    EXPECT_TRUE(sources.note()->isHidden());
    for (brantle::KeyChip *chip : keys.chips()) {
        if (chip->key() == Keys::fn) {
            chip->click();
        }
    }
    EXPECT_TRUE(keys.note()->isHidden());
    // Releasing Fn leaves Shift alone, and the remaining source is the Firefox app.
    EXPECT_EQ(editor.rule().keys, Keys::shift);
    EXPECT_EQ(editor.rule().sources, (std::vector<Source>{Source{Source::App{"org.mozilla.firefox"}}}));

    // a new rule offers no Fn chip at all
    t.tab->addRule();
    // Fn shows up only while editing a rule that already holds it.
    for (brantle::KeyChip *chip : t.editor().keysField()->chips()) {
        EXPECT_NE(chip->key(), Keys::fn);
    }
}

TEST(RulesTab, KeyboardReorder)
{
    Tab t(sites(3));
    t.tab->show();
    QApplication::setActiveWindow(t.tab.get());
    t.settle();
    // Space on a focused move button moves the rule, and the focus stays with it for the next press
    QWidget *down = t.tab->rows()[0]->downButton();
    down->setFocus();
    ASSERT_TRUE(waitUntil([&] {
        return down->hasFocus();
    }));
    // Space on row 0's down button moves site1.example to index 1, and the focus follows it to row
    // 1's down button.
    QTest::keyClick(down, Qt::Key_Space);
    t.settle();
    EXPECT_EQ(hostsOf(t.rules()), (std::vector<std::string>{"site2.example", "site1.example", "site3.example"}));
    ASSERT_TRUE(waitUntil([&] {
        return t.tab->rows()[1]->downButton()->hasFocus();
    }));
    // The second Space puts site1.example last. Down no longer applies there, so the focus passes
    // to that row's up button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    t.settle();
    EXPECT_EQ(hostsOf(t.rules()), (std::vector<std::string>{"site2.example", "site3.example", "site1.example"}));
    // at the bottom the focus falls back to the move that still applies
    ASSERT_TRUE(waitUntil([&] {
        return t.tab->rows()[2]->upButton()->hasFocus();
    }));
}
