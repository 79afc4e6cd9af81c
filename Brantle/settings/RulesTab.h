// RulesTab: the link tester, the rule list and the meeting-link presets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/Presets.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsSentences.h"

class QLabel;
class QTimer;
class QVBoxLayout;

namespace gantrix
{
class FindField;
class GlassField;
class PillButton;
class SettingsCard;
class UndoNoteSlot;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class RuleEditor;
class RuleRow;

/// The rules tab: the link tester, the rule list and the meeting-link presets.
class RulesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesTab)

public:
    RulesTab(BrantleModel &model, gantrix::UndoNoteSlot &undo, QWidget *parent = nullptr);
    ~RulesTab() override;

    /// A request to show the editor: the rule, and where a rule not yet in the list goes (the end when none).
    struct Editing {
        Rule rule;
        std::optional<std::size_t> at;
    };

    /// Opens the editor on a new rule (web links, no conditions, to the picker).
    void addRule();
    /// Opens the editor on a rule of the list.
    void edit(const Rule &rule);
    /// Opens the editor on a copy of the rule at `index`, to go right under it.
    void duplicate(const Rule &rule, std::size_t index);
    /// Stores a rule the editor saved: in its place, else where the request says.
    void save(const Rule &rule, const Editing &editing);
    /// Goes back to the starter rule, leaving an undo note that brings the list back.
    void resetRules();
    /// Opens the editor on the rule the model prepared, once, clearing it first.
    void openDraft();
    /// The switch of a meeting preset.
    bool presetIsOn(const Presets::Preset &preset) const;
    void setPreset(const Presets::Preset &preset, const std::string &app, bool on);

    /// The editor while it is up, else none.
    RuleEditor *editor() const;
    /// The search text; setting it filters the list.
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    /// The link tester's text.
    void setTestText(const QString &text);
    /// The lines the link tester shows now, top to bottom.
    QStringList testResult() const;
    /// The rows shown, top to bottom.
    std::vector<RuleRow *> rows() const;
    /// The search field, the count line, the Reset Rules button, the meeting switches' card; none while hidden.
    gantrix::FindField *searchField() const;
    QString countText() const;
    gantrix::PillButton *resetButton() const { return m_reset; }
    gantrix::SettingsCard *meetingCard() const;
    /// True when the empty list's line, or the nothing-matches state, is shown.
    bool showsNoRules() const { return m_noRules; }
    bool showsNothingMatches() const { return m_nothingMatches; }
    /// Draws the list again now rather than after the event that changed it.
    void redrawNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void drawTest();
    void drawRules();
    /// Only rules switched on or off: the rows drawn take the new state in place (their tick boxes tell assistive
    /// technology), and true; false when the list must be drawn anew.
    bool switchedInPlace(const std::vector<Rule> &rules,
        const std::vector<std::size_t> &shown,
        const Words::Names &names,
        bool searching);
    void drawPresets();
    void open(Editing editing);

    QPointer<BrantleModel> m_model;
    gantrix::UndoNoteSlot &m_undo;
    QString m_search;
    QString m_testText;
    QPointer<RuleEditor> m_editor;
    QTimer *m_redraw;
    /// Says the tester's answer once typing pauses; the answer drawn now, and the one said last.
    QTimer *m_testSpeech;
    QString m_testAnswer;
    QString m_testSaid;

    gantrix::GlassField *m_testField = nullptr;
    QWidget *m_testResult = nullptr;
    gantrix::FindField *m_find = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_body = nullptr;
    gantrix::PillButton *m_reset = nullptr;
    /// The card's row below the list that holds Reset Rules while there is one.
    QWidget *m_resetRow = nullptr;
    gantrix::SettingsCard *m_meeting = nullptr;
    bool m_noRules = false;
    bool m_nothingMatches = false;
    std::optional<Rule> m_lastDraft;
    /// The rule an undo put back, whose row takes the focus once drawn.
    std::optional<gantrix::Uuid> m_restoredRule;
};

} // namespace brantle
