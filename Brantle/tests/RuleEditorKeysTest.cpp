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
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/WindowPieces.h"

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
    ModelFixture f;
    brantle::BrantleModel &model;
    gantrix::UndoNoteSlot undo;
    std::unique_ptr<RulesTab> tab;

    Desk()
        : model(setUp(f))
        , tab(std::make_unique<RulesTab>(model, undo))
    {
        tab->resize(640, 900);
        tab->show();
    }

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
        if (rule) {
            tab->edit(*rule);
        } else {
            tab->addRule();
        }
        RuleEditor *editor = tab->editor();
        EXPECT_NE(editor, nullptr);
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        return *editor;
    }
    const std::vector<Rule> &rules() const { return model.settings().rules; }
};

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
    EXPECT_EQ(web.focusWidget(), web.hostsField()->entry()) << "a web rule starts at its sites";
    // its clear button says which field it empties
    EXPECT_EQ(web.hostsField()->clearButton()->accessibleName(), QStringLiteral("Clear Goes to"));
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
        sourceDeleted
    };
    struct Case {
        const char *label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget *(RuleEditor &)> focus;
        Then then;
    };
    const auto sites = [](RuleEditor &editor) -> QWidget * {
        return editor.hostsField()->entry();
    };
    const auto deleteFirstSource = [](RuleEditor &editor) -> QWidget * {
        const QList<gantrix::RowIconButton *> deletes = editor.sourcesField()->findChildren<gantrix::RowIconButton *>();
        return deletes.isEmpty() ? nullptr : deletes.front();
    };
    const Case cases[] = {
        {"Return in the sites field", Qt::Key_Return, Qt::NoModifier, sites, Then::saved},
        {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier, sites, Then::saved},
        {"Return on the sheet itself",
            Qt::Key_Return,
            Qt::NoModifier,
            [](RuleEditor &editor) -> QWidget * {
                return &editor;
            },
            Then::saved},
        {"Return on Cancel",
            Qt::Key_Return,
            Qt::NoModifier,
            [](RuleEditor &editor) -> QWidget * {
                for (gantrix::PillButton *button : editor.findChildren<gantrix::PillButton *>()) {
                    if (button->text() == QStringLiteral("Cancel")) {
                        return button;
                    }
                }
                return nullptr;
            },
            Then::closed},
        {"Return on a source's Delete", Qt::Key_Return, Qt::NoModifier, deleteFirstSource, Then::sourceDeleted},
        {"Return on the button that adds a source",
            Qt::Key_Return,
            Qt::NoModifier,
            [](RuleEditor &editor) -> QWidget * {
                return editor.sourcesField()->menuButton();
            },
            Then::menuOpened},
        {"Return on the Open in box, a combo box",
            Qt::Key_Return,
            Qt::NoModifier,
            [](RuleEditor &editor) -> QWidget * {
                editor.setDestKind(RuleEditing::DestKind::open);
                return editor.targetMenu();
            },
            Then::saved},
    };
    Desk d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = d.rules().size();
        Rule fromTwoApps = brantle::RuleList::blankRule();
        fromTwoApps.sources = {brantle::Source{brantle::Source::App{"org.mozilla.firefox"}},
            brantle::Source{brantle::Source::App{"org.chromium.Chromium"}}};
        RuleEditor &editor = d.open(fromTwoApps);
        const QString host = QStringLiteral("keys%1.example").arg(before);
        QTest::keyClicks(editor.hostsField()->entry(), host);
        QWidget *target = c.focus(editor);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        // a list opened by the key shows in a loop of its own: it is looked at and closed from inside it
        bool listShown = false;
        QTimer::singleShot(0, &editor, [&listShown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                listShown = true;
                menu->close();
            }
        });
        QTest::keyClick(target, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(listShown, c.then == Then::menuOpened);
        const bool saved = c.then == Then::saved;
        ASSERT_EQ(d.rules().size(), before + (saved ? 1 : 0));
        if (saved) {
            ASSERT_EQ(d.rules().back().hosts.size(), 1U);
            EXPECT_EQ(d.rules().back().hosts.front().host, host.toStdString());
        }
        EXPECT_EQ(editor.rule().sources.size(), c.then == Then::sourceDeleted ? 1U : 2U);
        const bool open = c.then == Then::menuOpened || c.then == Then::sourceDeleted;
        EXPECT_EQ(d.tab->editor() != nullptr, open) << "the sheet closes once saved or cancelled";
        if (open) {
            editor.reject();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
