// RuleRow: one line of the rule list with its tick, summary, moves, edit, duplicate and delete.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixUI/foundation/ControlAccess.h"

class QLabel;
class QMenu;

namespace gantrix
{
class RowIconButton;
class TickBox;
class UndoNoteSlot;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// One line of the rule list: number, on/off tick, summary (with a note when the rule cannot fire in this session),
/// moves, Edit…, Duplicate and Delete (with an undo note). Made anew from the list at every redraw, so its place and
/// count always match what is on screen.
class RuleRow final : public QWidget, public gantrix::AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleRow)

public:
    RuleRow(BrantleModel &model,
        Rule rule,
        std::size_t index,
        const Words::Names &names,
        bool searching,
        bool heldKeysKnown,
        gantrix::UndoNoteSlot &undo,
        std::function<void()> edit,
        std::function<void()> duplicate,
        QWidget *parent = nullptr);

    /// The rule as it was when the list was drawn.
    const Rule &rule() const { return m_rule; }
    /// Its place in the full list, from 0.
    std::size_t index() const { return m_index; }
    /// True for a row drawn while searching (no move buttons).
    bool searching() const { return m_searching; }
    /// Shows the rule switched on or off, as stored now: the tick and the summary's ink.
    void switchOn(bool on);

    /// Switches the rule with this id on or off; nothing when it left the list.
    void toggle();
    /// One place up, or to the top with Alt held.
    void moveUp();
    /// One place down, or to the bottom with Alt held.
    void moveDown();
    /// Moves the rule before the one at `offset` (list-move offsets); nothing while searching.
    void move(std::size_t offset);
    /// Takes the rule out and leaves an undo note that puts it back.
    void remove();
    /// Called with the rule's id when the undo of its delete puts it back, before the list changes.
    void setRestored(std::function<void(const gantrix::Uuid &)> restored) { m_restored = std::move(restored); }

    /// The row's context menu, as it is offered now (the caller owns it).
    QMenu *makeMenu();
    /// The name of the row's control that has the keyboard focus; empty when none has.
    QString focusedPart() const;
    /// The named control, or the nearest one that can take the focus; none without any.
    QWidget *part(const QString &name) const;
    /// Gives the focus to `part(name)`.
    void focusPart(const QString &name);
    /// The summary text shown.
    QString summary() const;
    /// The note under it saying the rule cannot fire in this session; empty when none.
    QString note() const;
    /// The tick, the up and down buttons (none while searching).
    gantrix::TickBox *tick() const { return m_tick; }
    gantrix::RowIconButton *upButton() const { return m_up; }
    gantrix::RowIconButton *downButton() const { return m_down; }

    // One element holding its controls, named "Rule n", with Move to Top and Move to Bottom as named actions
    // (they do nothing while searching).
    QAccessible::Role accessRole() const override { return QAccessible::ListItem; }
    QString accessName() const override { return accessibleName(); }
    bool hidesAccessChildren() const override { return false; }
    QStringList namedActions() const override;
    void performNamed(const QString &name) override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::size_t count() const;

    QPointer<BrantleModel> m_model;
    Rule m_rule;
    std::size_t m_index;
    bool m_searching;
    gantrix::UndoNoteSlot &m_undo;
    std::function<void()> m_edit;
    std::function<void()> m_duplicate;
    std::function<void(const gantrix::Uuid &)> m_restored;
    gantrix::TickBox *m_tick = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_note = nullptr;
    gantrix::RowIconButton *m_up = nullptr;
    gantrix::RowIconButton *m_down = nullptr;
};

} // namespace brantle
