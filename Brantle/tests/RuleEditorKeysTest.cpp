// The rule editor by keyboard alone: where the keyboard starts, the keys that save, and the "Open in" list.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RulesTab.h"
#include "Brantle/tests/ModelFixture.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/glass/GlassField.h"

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

TEST(RuleEditorKeys, ReturnCtrlReturnAndCtrlSSaveFromAnywhereInTheSheet)
{
    struct Case {
        const char *label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool fromOpenIn; ///< pressed with the "Open in" box holding the keyboard
    };
    const Case cases[] = {
        {"Return in the sites field", Qt::Key_Return, Qt::NoModifier, false},
        {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, false},
        {"Return on the Open in box saves instead of opening its list", Qt::Key_Return, Qt::NoModifier, true},
    };
    Desk d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = d.rules().size();
        RuleEditor &editor = d.open();
        const QString host = QStringLiteral("keys%1.example").arg(before);
        QTest::keyClicks(editor.hostsField()->entry(), host);
        QWidget *target = editor.hostsField()->entry();
        if (c.fromOpenIn) {
            editor.setDestKind(RuleEditing::DestKind::open);
            ASSERT_NE(editor.targetMenu(), nullptr);
            editor.targetMenu()->setFocus();
            target = editor.targetMenu();
        }
        QTest::keyClick(target, c.key, c.modifiers);
        ASSERT_EQ(d.rules().size(), before + 1);
        ASSERT_EQ(d.rules().back().hosts.size(), 1U);
        EXPECT_EQ(d.rules().back().hosts.front().host, host.toStdString());
        EXPECT_EQ(d.tab->editor(), nullptr) << "the sheet closes once saved";
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
