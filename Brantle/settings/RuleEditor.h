// RuleEditor: the sheet in which one rule is made or changed, handing the finished rule to its caller.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "Brantle/settings/RuleEditing.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/Rule.h"
#include "GantrixUI/foundation/FramesDoneDialog.h"

class QLabel;
class QVBoxLayout;

namespace gantrix
{
class ChipPicker;
class GlassField;
class MenuChip;
class PillButton;
class RowTitle;
class SettingsCard;
class SettingsRow;
class SettingsSwitch;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class KeysField;
class SourcesField;

/// The sheet in which one rule is made or changed: "When a link", "Then it", "Change the link first", a preview
/// sentence, and Cancel and Save. It hands the finished rule to `save` and never writes the settings itself;
/// closing it any other way than Save discards the edits.
class RuleEditor final : public gantrix::FramesDoneDialog<QDialog>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleEditor)

public:
    RuleEditor(BrantleModel &model, Rule rule, std::function<void(const Rule &)> save, QWidget *parent = nullptr);
    ~RuleEditor() override;

    /// The rule the editor's state stands for now.
    Rule makeRule() const;
    /// Whether Save is enabled.
    bool canSave() const;
    /// The targets offered for the current kind of link.
    std::vector<Browsers::Choice> targets() const;

    /// The rule as edited in place (kind, contains, sources, keys, destination).
    const Rule &rule() const { return m_rule; }
    /// The typed texts and the destination choice.
    const RuleEditing::Fields &fields() const { return m_fields; }

    /// Changes the kind of link, as the kind menu does.
    void setKind(const LinkKind &kind);
    /// Changes the destination choice, as its chips do.
    void setDestKind(RuleEditing::DestKind kind);
    /// Chooses a target, as the "Open in" menu does (both switches keep their state).
    void chooseTarget(const Target &option);
    /// Lets the user pick the script file: shows the panel and returns; the rule takes the file when it is chosen.
    void chooseScript();
    /// Save: builds the rule, hands it over and closes; nothing when Save is disabled.
    void trySave();

    /// Scrolls the sheet so that `piece` is in view.
    void reveal(QWidget *piece);

    /// Pieces tests and the gallery reach.
    gantrix::SettingsCard *thenCard() const { return m_then; }
    gantrix::GlassField *hostsField() const { return m_hosts; }
    gantrix::GlassField *pathsField() const { return m_paths; }
    gantrix::GlassField *typesField() const { return m_types; }
    gantrix::GlassField *containsField() const { return m_contains; }
    gantrix::GlassField *findField() const { return m_find; }
    gantrix::GlassField *replaceField() const { return m_replace; }
    gantrix::PillButton *saveButton() const { return m_save; }
    SourcesField *sourcesField() const { return m_sources; }
    KeysField *keysField() const { return m_keys; }
    gantrix::MenuChip *targetMenu() const { return m_targetMenu; }
    gantrix::SettingsSwitch *privateSwitch() const { return m_private; }
    gantrix::SettingsSwitch *backgroundSwitch() const { return m_background; }
    /// The preview sentence, the warning (empty when none) and the Replace row's detail.
    QString preview() const;
    QString warning() const;
    /// The note beside Save that the rule cannot fire in this session; empty when none.
    QString saveNote() const;
    QString replaceDetail() const;
    /// The file name shown in the script row; empty when none.
    QString scriptName() const;
    /// The detail the script row shows; empty when there is no script row.
    QString scriptDetail() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    /// The first field takes the keyboard as the sheet opens.
    void showEvent(QShowEvent *event) override;
    /// Tab goes down the sheet as it is laid out, whatever was rebuilt last.
    bool focusNextPrevChild(bool next) override;
    /// A key that comes while a change is still to come waits until the change is made: keys typed ahead act on the
    /// sheet as it will be, in the order they came.
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// Return saves where the keys are on no button (a field, a choice, a menu chip, the sheet itself); a focused
    /// button takes its own Return first.

private:
    void scriptChosen(const std::filesystem::path &script);
    void later(std::function<void()> action);
    /// Makes the changes still to come, in the order they were asked for.
    void runLater();
    QWidget *fieldBlock(const QString &title,
        std::optional<QString> detail,
        gantrix::GlassField *field,
        gantrix::RowTitle **titleOut = nullptr);
    gantrix::GlassField *
    makeField(const QString &title, const QString &placeholder, std::string RuleEditing::Fields::*text);
    void buildWhen();
    /// The chip that chooses the kind of link, as the first row of the "when" card.
    void buildKindMenu();
    void buildThen();
    /// The chips that choose what the rule does, as the first row of the "then" card.
    void buildThenChips();
    void changed();
    Target currentTarget() const;
    void writeTarget(const Target &target);
    std::string fallbackApp() const;

    QPointer<BrantleModel> m_model;
    Rule m_rule;
    RuleEditing::Fields m_fields;
    std::function<void(const Rule &)> m_saveAction;

    gantrix::SettingsCard *m_when = nullptr;
    gantrix::SettingsCard *m_then = nullptr;
    gantrix::GlassField *m_hosts = nullptr;
    gantrix::GlassField *m_paths = nullptr;
    gantrix::GlassField *m_types = nullptr;
    gantrix::GlassField *m_contains = nullptr;
    gantrix::GlassField *m_find = nullptr;
    gantrix::GlassField *m_replace = nullptr;
    gantrix::RowTitle *m_replaceTitle = nullptr;
    SourcesField *m_sources = nullptr;
    KeysField *m_keys = nullptr;
    gantrix::MenuChip *m_targetMenu = nullptr;
    /// The choice of what the rule does: kept while the rows under it are rebuilt, so that its chips keep their
    /// elements and tell a new choice as a change of selection.
    gantrix::ChipPicker *m_thenChips = nullptr;
    /// The kind of link's chip, kept in the same way.
    gantrix::MenuChip *m_kindMenu = nullptr;
    gantrix::SettingsSwitch *m_private = nullptr;
    gantrix::SettingsSwitch *m_background = nullptr;
    QLabel *m_scriptName = nullptr;
    gantrix::SettingsRow *m_scriptRow = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_saveNote = nullptr;
    gantrix::PillButton *m_save = nullptr;
    LinkKind m_builtKind;
    // the changes asked for by a menu or chip, made once its handler has returned
    std::deque<std::function<void()>> m_later;
};

} // namespace brantle
