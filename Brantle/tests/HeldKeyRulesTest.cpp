// The rules tab and the rule editor where the session cannot tell which keys are held (Wayland without access to
// the keyboards): what they say of rules that need held keys, and that such rules are kept as they are.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>

#include "Brantle/settings/RuleFields.h"
#include "Brantle/tests/RulesTabFixture.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSentences.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/HeldKeys.h"

using brantle::BrantleSettings;
using brantle::Keys;
using brantle::Rule;
using brantle::RuleEditor;
using brantle::test::site;
using brantle::test::sites;
using brantle::test::Tab;
namespace Words = brantle::Words;

// Resetting swaps the rules for BrantleSettings::starterRules(), leaves an undo note and hides the
// reset button; the lone row's note is empty where held keys are readable and says the rule cannot
// fire where they are not, so the starter rule depends on held keys.
TEST(RulesTab, ResetGivesTheStarterRuleWhichSaysWhereItCannotFire)
{
    struct Case {
        const char *label;
        bool readable;
        QString rowNote;
    };
    const std::vector<Case> cases{
        {"held keys known", true, QString()},
        {"held keys unknown (Wayland without keyboard access): the rule says it cannot fire",
            false,
            QString::fromStdString(Words::keyRuleCantFire())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Forces whether held keys count as readable; the std::nullopt call after the loop hands
        // the answer back to the session so later tests see its own.
        platform::HeldKeys::overrideReadable(c.readable);
        // Two rules, so the undo note counts 2 replaced.
        Tab t(sites(2));
        t.settle();
        // The reset button exists only while the rules differ from the starter list: present for
        // two site rules, null after the reset, present again once the list is cleared.
        ASSERT_NE(t.tab->resetButton(), nullptr);
        const std::vector<Rule> before = t.rules();
        t.tab->resetRules();
        EXPECT_EQ(t.rules(), BrantleSettings::starterRules());
        ASSERT_TRUE(t.undo.note());
        EXPECT_EQ(t.undo.note()->text, "2 rules replaced by the starter rule.");
        t.settle();
        // the list is the starter list: nothing left to reset; its row says what it can do here
        EXPECT_EQ(t.tab->resetButton(), nullptr);
        ASSERT_EQ(t.tab->rows().size(), 1u);
        EXPECT_EQ(t.tab->rows()[0]->note(), c.rowNote);
        // Undoing through the note brings back the two rules as they were.
        t.undo.note()->undo();
        EXPECT_EQ(t.rules(), before);

        // an empty list differs from the starter list
        t.model.editSettings([](BrantleSettings &s) {
            s.rules.clear();
        });
        t.settle();
        EXPECT_NE(t.tab->resetButton(), nullptr);
    }
    platform::HeldKeys::overrideReadable(std::nullopt);
}

TEST(RuleEditor, TheKeysRowSaysWhereHeldKeysCannotBeKnown)
{
    struct Case {
        const char *label;
        // std::nullopt leaves the session's own answer; true and false force it.
        std::optional<bool> readable;
        Keys keys;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases{
        {"the session tells held keys", std::nullopt, Keys::option, std::nullopt},
        {"Wayland, keyboards readable", true, Keys::option, std::nullopt},
        {"Wayland without keyboard access", false, Keys{}, Words::heldKeysX11Only()},
        {"a stored key rule there", false, Keys::option, Words::keyRuleCantFire()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        platform::HeldKeys::overrideReadable(c.readable);
        Tab t(sites(1));
        Rule rule = t.rules()[0];
        rule.keys = c.keys;
        // The editor opens on a copy of the first rule carrying the case's keys, and its keys row
        // is built from them.
        t.tab->edit(rule);
        std::optional<std::string> note;
        bool found = false;
        // The keys row is found by its title text; a title without detail means no note. A note is
        // expected only where keys are unreadable: the X11 one for a rule without keys, the
        // cannot-fire one once the rule has keys.
        for (const gantrix::RowTitle *title : t.editor().findChildren<gantrix::RowTitle *>()) {
            if (title->title() == QString::fromStdString(Words::keysHeld())) {
                found = true;
                note = title->detail() ? std::optional(title->detail()->toStdString()) : std::nullopt;
            }
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(note, c.note);
    }
    platform::HeldKeys::overrideReadable(std::nullopt);
}

TEST(RulesTab, SaysWhichRulesCannotFireWhereHeldKeysCannotBeRead)
{
    struct Case {
        const char *label;
        bool readable;
        QString rowNote;
        QStringList tested;
    };
    const QString cantFire = QString::fromStdString(Words::keyRuleCantFire());
    // Built with the same word functions the tab uses, so the test checks which lines appear
    // rather than their wording.
    const QString wouldDecide = QString::fromStdString(Words::keyRuleWouldDecide(Words::heldKeys(Keys::option), 1));
    const std::vector<Case> cases{
        {"held keys known: nothing said", true, QString(), {}},
        {"Wayland without keyboard access", false, cantFire, {wouldDecide}},
    };
    // An Alt rule for site1.example placed before a plain rule for the same site: with no keys
    // held the Alt rule is passed over, so the tester's first line names where the second rule
    // sends the link.
    Rule alt = site("site1.example", "org.chromium.Chromium");
    alt.keys = Keys::option;
    const std::vector<Rule> stored{alt, site("site1.example")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        platform::HeldKeys::overrideReadable(c.readable);
        Tab t(stored);
        // Only the Alt rule carries a note, and only where held keys cannot be read.
        EXPECT_EQ(t.row(0).note(), c.rowNote);
        EXPECT_EQ(t.row(1).note(), QString());

        // the tester answers for no keys held, then names the rule that would decide with Alt
        t.tab->setTestText(QStringLiteral("https://site1.example/a"));
        QStringList expected{QString::fromStdString(Words::wouldGo("Firefox"))};
        const QStringList lines = t.tab->testResult();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], expected[0]);
        // From the third line on, the tester lists key rules that would decide had keys been held;
        // the second line is not checked here.
        EXPECT_EQ(lines.mid(2), c.tested);
        // a link the Alt rule would not take says nothing of it
        t.tab->setTestText(QStringLiteral("https://other.example/"));
        // other.example matches neither rule's host, so the Alt rule is not named.
        EXPECT_FALSE(t.tab->testResult().contains(wouldDecide));

        // the stored rules are shown as they are, never changed
        EXPECT_EQ(t.rules(), stored);
    }
    platform::HeldKeys::overrideReadable(std::nullopt);
}

TEST(RuleEditor, SaysBesideSaveThatAKeyRuleCannotFireAndStillSavesIt)
{
    struct Case {
        const char *label;
        bool readable;
        Keys keys;
        QString note;
    };
    const QString note = QString::fromStdString(Words::keyRuleSaveNote());
    const std::vector<Case> cases{
        {"held keys known", true, Keys::option, QString()},
        {"unknown, no keys", false, Keys{}, QString()},
        {"unknown, Alt", false, Keys::option, note},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        platform::HeldKeys::overrideReadable(c.readable);
        Tab t(sites(1));
        t.tab->addRule();
        RuleEditor &editor = t.editor();
        // A host makes the new rule savable; the save note stays empty until a key is chosen.
        editor.hostsField()->entry()->insert(QStringLiteral("new.example"));
        EXPECT_EQ(editor.saveNote(), QString());
        // a chip of the keys row shows the note at once, before Save is pressed
        for (brantle::KeyChip *chip : editor.keysField()->chips()) {
            // Only the chip whose key equals the case's keys is clicked; for no keys none is.
            if (!c.keys.isEmpty() && chip->key() == c.keys) {
                chip->click();
            }
        }
        ASSERT_EQ(editor.rule().keys, c.keys);
        // The note shows as soon as a key is picked on an unreadable session, yet Save stays
        // enabled.
        EXPECT_EQ(editor.saveNote(), c.note);
        EXPECT_TRUE(editor.saveButton()->isEnabled());
        // The rule is stored after the existing one with its keys unchanged, whether or not they
        // can fire here.
        editor.trySave();
        ASSERT_EQ(t.rules().size(), 2u);
        EXPECT_EQ(t.rules()[1].keys, c.keys);
    }
    platform::HeldKeys::overrideReadable(std::nullopt);
}
