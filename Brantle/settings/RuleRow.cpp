// RuleRow: one line of the rule list with its tick, summary, moves, edit, duplicate and delete.
#include "Brantle/settings/RuleRow.h"

#include <algorithm>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleList.h"
#include "BrantleCore/RuleBook.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixUI/controls/TickBox.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/MenuKeys.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

// Alt stands for the other system's Option key; read when the action runs
bool altHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace

RuleRow::RuleRow(BrantleModel &model,
    Rule rule,
    std::size_t index,
    const Words::Names &names,
    bool searching,
    bool heldKeysKnown,
    gantrix::UndoNoteSlot &undo,
    std::function<void()> edit,
    std::function<void()> duplicate,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_rule(std::move(rule))
    , m_index(index)
    , m_searching(searching)
    , m_undo(undo)
    , m_edit(std::move(edit))
    , m_duplicate(std::move(duplicate))
{
    // 1-based number shared by the visible label and every accessible name in the row, so that
    // controls repeated on each row say which rule they act on.
    const auto n = static_cast<long long>(m_index + 1);
    setAccessibleName(qs(Words::ruleNumber(n)));
    gantrix::AccessibleControl::adopt(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);

    auto *number =
        new gantrix::InkLabel(QString::number(n), gantrix::Font::rounded12Semibold(), gantrix::Ink::tertiary());
    // Fixed width and right alignment keep the ticks aligned down the list, whether numbers have
    // one digit or two.
    number->setFixedWidth(18);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(number);

    m_tick = new gantrix::TickBox(m_rule.on, true, [this] {
        toggle();
    });
    m_tick->setAccessibleName(qs(Words::ruleOnOf(n)));
    // The object names of tick, up, down, edit, duplicate and delete are what focusedPart and part
    // use to find the same control again on a rebuilt row.
    m_tick->setObjectName(QStringLiteral("tick"));
    row->addWidget(m_tick);

    m_summary = new gantrix::InkLabel(qs(Words::ruleSentence(m_rule, names)),
        gantrix::Font::plain13(),
        m_rule.on ? gantrix::Ink::primary() : gantrix::Ink::tertiary());
    m_summary->setWordWrap(true);
    // the row grows with the lines the summary wraps onto
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_summary->setSizePolicy(policy);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(m_summary);
    // The explanatory note exists only for rules that cannot fire in this session. Otherwise
    // m_note stays null, and note() returns an empty string.
    if (!m_rule.canFire(heldKeysKnown)) {
        m_note =
            new gantrix::InkLabel(qs(Words::keyRuleCantFire()), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
        m_note->setWordWrap(true);
        m_note->setSizePolicy(policy);
        text->addWidget(m_note);
    }
    row->addLayout(text, 1);

    // While searching, m_index is still the rule's place in the full list, but neighbouring rows
    // may be hidden. So the move buttons are left out here, and move() refuses as well.
    if (!m_searching) {
        const std::size_t all = count();
        // Up is disabled on the first rule and down on the last, judged against the model's count
        // when the row is built.
        m_up = new gantrix::RowIconButton("chevron.up", qs(Words::moveUp()), m_index > 0, [this] {
            moveUp();
        });
        m_up->setToolTip(qs(Words::moveUpHelp()));
        m_down = new gantrix::RowIconButton("chevron.down", qs(Words::moveDown()), m_index + 1 < all, [this] {
            moveDown();
        });
        m_down->setToolTip(qs(Words::moveDownHelp()));
        // every row has the same two buttons: their names say which rule they move
        m_up->setAccessibleName(qs(Words::moveRuleUp(n)));
        m_down->setAccessibleName(qs(Words::moveRuleDown(n)));
        m_up->setObjectName(QStringLiteral("up"));
        m_down->setObjectName(QStringLiteral("down"));
        row->addWidget(m_up);
        row->addWidget(m_down);
    }

    auto *editButton = new gantrix::PillButton(qs(Words::edit()), false, false);
    editButton->setAccessibleName(qs(Words::editRule(n)));
    editButton->setObjectName(QStringLiteral("edit"));
    connect(editButton, &QAbstractButton::clicked, this, [this] {
        if (m_edit) {
            m_edit();
        }
    });
    row->addWidget(editButton);
    auto *duplicateButton =
        new gantrix::RowIconButton("plus.square.on.square", qs(Words::duplicateRule(n)), true, [this] {
            if (m_duplicate) {
                m_duplicate();
            }
        });
    duplicateButton->setObjectName(QStringLiteral("duplicate"));
    row->addWidget(duplicateButton);
    auto *deleteButton = new gantrix::RowIconButton("trash", qs(Words::deleteRule(n)), true, [this] {
        remove();
    });
    deleteButton->setObjectName(QStringLiteral("delete"));
    row->addWidget(deleteButton);
}

QString RuleRow::focusedPart() const
{
    // Walks up from the focused widget until it reaches a direct child of this row that has a
    // name. The result is empty when the focus is outside the row, or on a control with no name.
    for (const QWidget *part = QApplication::focusWidget(); part != nullptr && part != this;
         part = part->parentWidget()) {
        if (part->parentWidget() == this && !part->objectName().isEmpty()) {
            return part->objectName();
        }
    }
    return {};
}

QWidget *RuleRow::part(const QString &name) const
{
    // a move button that no longer applies (the rule reached an end) hands the focus to the other one
    for (const QString &each : {name, QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("edit")}) {
        // Only enabled direct children count. For example, a request for "up" on a rule now at the
        // top falls through to "down", and if both are disabled, to "edit".
        if (auto *control = findChild<QWidget *>(each, Qt::FindDirectChildrenOnly); control && control->isEnabled()) {
            return control;
        }
    }
    return nullptr;
}

void RuleRow::focusPart(const QString &name)
{
    if (QWidget *control = part(name)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

std::size_t RuleRow::count() const
{
    // Zero once the model is gone. This disables the down button and makes bottom moves land at
    // offset 0.
    return m_model ? m_model->settings().rules.size() : 0;
}

void RuleRow::switchOn(bool on)
{
    // Changes only this row's copy and its display. The model's settings are not written.
    m_rule.on = on;
    m_tick->setState(on ? gantrix::TickState::on : gantrix::TickState::off);
    static_cast<gantrix::InkLabel *>(m_summary)->setInk(on ? gantrix::Ink::primary() : gantrix::Ink::tertiary());
}

void RuleRow::toggle()
{
    if (!m_model) {
        return;
    }
    // Works on a copy of the whole list, flips the entry with this row's id, and writes the full
    // list back. When no entry has the id, nothing is written. The row's own tick and ink are not
    // changed here.
    std::vector<Rule> rules = m_model->settings().rules;
    for (Rule &rule : rules) {
        if (rule.id == m_rule.id) {
            rule.on = !rule.on;
            m_model->editSettings([&rules](BrantleSettings &settings) {
                settings.rules = std::move(rules);
            });
            return;
        }
    }
}

void RuleRow::moveUp()
{
    // Alt is read at the moment of the click, so the same button moves one place or to the end.
    move(RuleList::moveOffset(m_index, count(), true, altHeld()));
}

void RuleRow::moveDown()
{
    move(RuleList::moveOffset(m_index, count(), false, altHeld()));
}

void RuleRow::move(std::size_t offset)
{
    if (m_searching || !m_model) {
        return;
    }
    // m_index is taken as the rule's place in the model's list. The new place is found again by
    // id, not worked out from the offset.
    std::vector<Rule> moved = RuleBook::move(m_model->settings().rules, {m_index}, offset);
    const auto place = std::find_if(moved.begin(), moved.end(), [this](const Rule &rule) {
        return rule.id == m_rule.id;
    });
    // If the id is not found, place is end and to equals all; the check below then skips the
    // announcement.
    const auto to = static_cast<long long>(place - moved.begin());
    const auto all = static_cast<long long>(moved.size());
    const auto from = static_cast<long long>(m_index);
    m_model->editSettings([&moved](BrantleSettings &settings) {
        settings.rules = std::move(moved);
    });
    // the focus stays on the button that moved the rule, so nothing else would tell where it went
    if (to != from && to < all) {
        // The positions are 1-based. For example, moving index 2 to the top of 5 rules announces 3
        // to 1 of 5.
        gantrix::Announce::post(Words::ruleMoved(from + 1, to + 1, all));
    }
}

QStringList RuleRow::namedActions() const
{
    // These names are also the keys that performNamed compares against, so both must come from the
    // same texts.
    return {qs(Words::moveToTop()), qs(Words::moveToBottom())};
}

void RuleRow::performNamed(const QString &name)
{
    if (name == qs(Words::moveToTop())) {
        move(0);
    } else if (name == qs(Words::moveToBottom())) {
        // count() as the offset asks for the very end, the same as the context menu's bottom
        // action.
        move(count());
    }
}

void RuleRow::remove()
{
    if (!m_model) {
        return;
    }
    // The deleted rule and its index are copied before the list changes, because the undo may run
    // after this row is destroyed.
    const Rule deleted = m_rule;
    const std::size_t index = m_index;
    std::vector<Rule> rest = RuleBook::remove(m_model->settings().rules, deleted.id);
    m_model->editSettings([&rest](BrantleSettings &settings) {
        settings.rules = std::move(rest);
    });
    QPointer<BrantleModel> model = m_model;
    // The callback is copied so the undo closure holds nothing that belongs to the row, only the
    // guarded model pointer and values.
    std::function<void(const gantrix::Uuid &)> restored = m_restored;
    // Setting the slot replaces whatever undo note it held before.
    m_undo.set(
        gantrix::UndoNote(Words::ruleDeleted(static_cast<long long>(index + 1)), [model, deleted, index, restored] {
            if (!model) {
                return;
            }
            if (auto back = RuleList::undoDelete(model->settings().rules, deleted, index)) {
                // The restored callback runs before the settings are written, and only when the
                // rule was actually put back.
                if (restored) {
                    restored(deleted.id);
                }
                model->editSettings([&back](BrantleSettings &settings) {
                    settings.rules = std::move(*back);
                });
            }
        }));
}

QMenu *RuleRow::makeMenu()
{
    auto *menu = new QMenu(this);
    QPointer<RuleRow> self(this);
    // the row may be rebuilt while the menu is up: every action checks it is still there
    const auto run = [self](void (RuleRow::*action)()) {
        return [self, action] {
            if (self) {
                (self.data()->*action)();
            }
        };
    };
    menu->addAction(qs(Words::edit()), this, [self] {
        if (self && self->m_edit) {
            self->m_edit();
        }
    });
    menu->addAction(qs(Words::duplicate()), this, [self] {
        if (self && self->m_duplicate) {
            self->m_duplicate();
        }
    });
    if (!m_searching) {
        menu->addSeparator();
        // The count is read once, when the menu is built. The bottom action moves to that count
        // even if the list changes while the menu is open.
        const std::size_t all = count();
        QAction *top = menu->addAction(qs(Words::moveToTop()), this, [self] {
            if (self) {
                self->move(0);
            }
        });
        top->setEnabled(m_index > 0);
        QAction *bottom = menu->addAction(qs(Words::moveToBottom()), this, [self, all] {
            if (self) {
                self->move(all);
            }
        });
        // Disabled when this is the last rule. With no model, all is 0, so bottom stays enabled.
        bottom->setEnabled(all != m_index + 1);
    }
    menu->addSeparator();
    menu->addAction(qs(Words::deleteTitle()), this, run(&RuleRow::remove));
    return menu;
}

QString RuleRow::summary() const
{
    return m_summary->text();
}

QString RuleRow::note() const
{
    // Empty for rules that can fire, which never built a note.
    return m_note != nullptr ? m_note->text() : QString();
}

void RuleRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is parented to this row, so it is destroyed with the row at the latest.
    gantrix::popUpContextMenu(makeMenu(), event);
}

} // namespace brantle
