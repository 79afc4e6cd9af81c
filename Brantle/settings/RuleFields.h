// SourcesField, KeyChip and KeysField: the rule editor's "Comes from" and "Keys held" rows.
#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "Brantle/settings/RuleEditing.h"
#include "BrantleCore/Keys.h"
#include "BrantleCore/Source.h"
#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/ControlAccess.h"

class QMenu;
class QVBoxLayout;

namespace gantrix
{
class InkLabel;
class PillButton;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// The "Comes from" row: the rule's sources, each with a remove button, and a menu that adds one (an app chosen
/// from disk, an app open now, or a route this desktop reports). Writes every change through its binding at once.
class SourcesField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SourcesField)

public:
    SourcesField(BrantleModel &model, gantrix::Binding<std::vector<Source>> sources, QWidget *parent = nullptr);

    /// Appends the source unless an equal one is listed.
    void add(const Source &source);
    /// Removes every entry equal to the source.
    void remove(const Source &source);
    /// Lets the user pick an application's desktop entry and adds it.
    void chooseApp();
    /// The applications offered under "Open now", worked out afresh.
    std::vector<RuleEditing::RunningApp> runningApps() const;
    /// The add menu as it is offered now (the caller owns it).
    QMenu *makeMenu();
    /// The menu button.
    gantrix::PillButton *menuButton() const { return m_button; }
    /// The line that says why a listed source never matches here; hidden when none does.
    gantrix::InkLabel *note() const { return m_note; }
    /// Redraws from the binding.
    void refresh();

private:
    QPointer<BrantleModel> m_model;
    gantrix::Binding<std::vector<Source>> m_sources;
    QVBoxLayout *m_lines = nullptr;
    gantrix::InkLabel *m_note = nullptr;
    gantrix::PillButton *m_button = nullptr;
};

/// One key chip of the "Keys held" row: the key's Linux name, filled with the accent while held. Assistive technology
/// reads it as a toggle button: a button that can be checked, checked and selected while held.
class KeyChip final : public QAbstractButton, public gantrix::AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyChip)

public:
    KeyChip(Keys key, bool held, QWidget *parent = nullptr);
    Keys key() const { return m_key; }
    /// The state the chip shows; a click toggles from it.
    bool held() const { return m_held; }
    void setHeld(bool held);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessRole() const override { return QAccessible::Button; }
    QString accessName() const override;
    void addAccessStates(QAccessible::State &state) const override;
    void press() override { click(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Keys m_key;
    bool m_held;
};

/// The "Keys held" row: one chip per modifier key this desktop reports (and any other the rule holds, so it can be
/// cleared), in the order the desktop writes them, with a line when a held key is never reported.
class KeysField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeysField)

public:
    explicit KeysField(gantrix::Binding<Keys> keys, QWidget *parent = nullptr);

    /// Clears the key's bit when it was shown held, else sets it; other bits stay.
    void toggle(Keys key, bool held);
    /// The chips, in display order.
    std::vector<KeyChip *> chips() const;
    /// Redraws from the binding.
    void refresh();
    /// The line that says why a held key never matches here; hidden when none does.
    gantrix::InkLabel *note() const { return m_note; }

private:
    gantrix::Binding<Keys> m_keys;
    gantrix::InkLabel *m_note = nullptr;
};

/// The keys in the order the desktop's shortcut texts name them ("Ctrl+Alt+Shift+Super+Fn").
std::vector<Keys> keyDisplayOrder();

} // namespace brantle
