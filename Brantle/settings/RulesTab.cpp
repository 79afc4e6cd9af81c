// The rules tab: the link tester, the rule list with its moves and undo, and the meeting-link presets.
#include "Brantle/settings/RulesTab.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/RuleEditor.h"
#include "Brantle/settings/RuleList.h"
#include "Brantle/settings/RuleRow.h"
#include "Brantle/settings/RulesTabPieces.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/controls/FindField.h"
#include "GantrixUI/controls/StandardMenus.h"
#include "GantrixUI/controls/UndoLine.h"
#include "GantrixUI/foundation/Announce.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FocusReturn.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/HeldKeys.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using gantrix::Binding;

using platform::qs;

/// How long typing pauses before the tester's answer is read out.
constexpr int testSpeechPause = 700;

/// Empties `layout`, its widgets hidden and deleted; `kept` is hidden by the caller.
void clearLayout(QLayout *layout, const QWidget *kept = nullptr)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (widget != kept) {
                widget->hide();
            }
            widget->deleteLater();
        }
        delete item;
    }
}

void setRules(BrantleModel &model, std::vector<Rule> rules)
{
    model.editSettings([&rules](BrantleSettings &settings) {
        settings.rules = std::move(rules);
    });
}

} // namespace

RulesTab::RulesTab(BrantleModel &model, gantrix::UndoNoteSlot &undo, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_undo(undo)
    , m_redraw(new QTimer(this))
    , m_testSpeech(new QTimer(this))
{
    // a row or switch that changes the rules is replaced by the redraw, so the redraw waits until its click is over
    m_redraw->setSingleShot(true);
    m_redraw->setInterval(0);
    connect(m_redraw, &QTimer::timeout, this, &RulesTab::redraw);
    // the answer is drawn as each key is typed, but read out once typing pauses, and only when it says something new
    m_testSpeech->setSingleShot(true);
    m_testSpeech->setInterval(testSpeechPause);
    connect(m_testSpeech, &QTimer::timeout, this, [this] {
        if (!m_testAnswer.isEmpty() && m_testAnswer != m_testSaid) {
            gantrix::Announce::post(m_testAnswer.toStdString());
        }
        m_testSaid = m_testAnswer;
    });

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    // 1. the link tester
    auto *test = new gantrix::SettingsCard(qs(Words::testHeader()));
    auto *testColumn = new QWidget;
    auto *testLayout = new QVBoxLayout(testColumn);
    testLayout->setContentsMargins(0, 12, 0, 12);
    testLayout->setSpacing(8);
    m_testField = new gantrix::GlassField(qs(Words::testField()),
        Binding<QString>{[this] {
                             return m_testText;
                         },
            [this](const QString &text) {
                m_testText = text;
                drawTest();
                m_testSpeech->start();
            }},
        std::string("link"),
        gantrix::GlassField::Kind::plain,
        {});
    testLayout->addWidget(m_testField);
    m_testResult = new QWidget;
    new QVBoxLayout(m_testResult);
    m_testResult->layout()->setContentsMargins(0, 0, 0, 0);
    testLayout->addWidget(m_testResult);
    auto *testFooter =
        new gantrix::InkLabel(qs(Words::testFooter()), gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    testFooter->setWordWrap(true);
    testLayout->addWidget(testFooter);
    test->addRow(testColumn);
    stack->addWidget(test);

    // 2. the rules
    auto *rulesCard = new gantrix::SettingsCard(qs(Words::rulesHeader()));
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 12, 0, 12);
    headerRow->setSpacing(12);
    m_find = new gantrix::FindField(Words::searchRules(), std::nullopt, std::nullopt);
    m_find->setMaximumWidth(280);
    connect(m_find, &gantrix::FindField::textChanged, this, [this](const QString &text) {
        m_search = text;
        m_redraw->start();
    });
    headerRow->addWidget(m_find);
    m_count = new gantrix::InkLabel(QString(), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    auto *add = new gantrix::PillButton(qs(Words::addRule()), false, false);
    connect(add, &QAbstractButton::clicked, this, &RulesTab::addRule);
    // Ctrl+N anywhere in the window while the tab is on screen, the tab chips included
    gantrix::ShortcutRouter::addLocalOnShow(this, QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        addRule();
    });
    headerRow->addWidget(add);
    rulesCard->addRow(header);
    m_body = new QWidget;
    // the rows are the items of one list
    m_body->setAccessibleName(qs(Words::rulesHeader()));
    gantrix::AccessibleMark::set(m_body, {QAccessible::List, false, false, false});
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->layout()->setSpacing(0);
    rulesCard->addRow(m_body);
    // Reset Rules is a row of the card below the list, never an item of it
    m_resetRow = new QWidget;
    auto *resetLayout = new QHBoxLayout(m_resetRow);
    resetLayout->setContentsMargins(0, 12, 0, 12);
    resetLayout->addStretch(1);
    m_resetRow->hide();
    rulesCard->addRow(m_resetRow);
    stack->addWidget(rulesCard);

    // 3. how the order works
    auto *footer =
        new gantrix::InkLabel(qs(Words::rulesFooter()), gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    footer->setWordWrap(true);
    footer->setContentsMargins(4, 0, 4, 0);
    stack->addWidget(footer);

    // 4. the meeting presets
    m_meeting = new gantrix::SettingsCard(qs(Words::meetingHeader()));
    stack->addWidget(m_meeting);
    stack->addStretch(1);

    QPointer<RulesTab> self(this);
    const auto later = [self] {
        // a rule an undo put back is drawn at once, so that its row takes the keys straight from the undo line
        if (self && self->m_restoredRule) {
            self->redrawNow();
        } else if (self) {
            self->m_redraw->start();
        }
    };
    connect(&model, &BrantleModel::settingsChanged, this, later);
    connect(&model, &BrantleModel::appsChanged, this, later);
    connect(&model, &BrantleModel::draftRuleChanged, this, [self](const std::optional<Rule> &draft) {
        // only a new draft while the tab is on screen; the one found when the tab appears is taken by showEvent
        if (self && draft && self->isVisible()) {
            self->openDraft();
        }
    });
    redraw();
}

RulesTab::~RulesTab()
{
    if (m_editor) {
        delete m_editor.data();
    }
}

RuleEditor *RulesTab::editor() const
{
    return m_editor;
}

void RulesTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    openDraft();
}

void RulesTab::redrawNow()
{
    m_redraw->stop();
    redraw();
}

void RulesTab::redraw()
{
    if (!m_model) {
        return;
    }
    drawTest();
    drawRules();
    drawPresets();
}

void RulesTab::drawTest()
{
    clearLayout(m_testResult->layout());
    m_testAnswer.clear();
    if (!m_model) {
        return;
    }
    const auto result = m_model->choices().test(m_testText.toStdString(), Source{}, Keys{});
    auto *layout = qobject_cast<QVBoxLayout *>(m_testResult->layout());
    if (!result) {
        if (!m_testText.isEmpty()) {
            layout->addWidget(
                new gantrix::InkLabel(qs(Words::notALink()), gantrix::Font::plain11_5(), gantrix::Ink::secondary()));
            m_testAnswer = qs(Words::notALink());
        }
        m_testResult->setVisible(!m_testText.isEmpty());
    } else {
        const auto &[decision, why] = *result;
        auto *block = new QWidget;
        auto *row = new QHBoxLayout(block);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new BranchMark, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(new gantrix::InkLabel(
            qs(Words::wouldGo(Words::destinationName(decision.destination, m_model->choices().names()))),
            gantrix::Font::system13Semibold(),
            gantrix::Ink::primary()));
        auto *whyLine = new gantrix::InkLabel(qs(why), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
        whyLine->setWordWrap(true);
        lines->addWidget(whyLine);
        const std::string decided = decision.url.absoluteString();
        if (RuleList::showsOpensAs(decided, m_testText.toStdString())) {
            auto *opensAs = new gantrix::InkLabel(qs(Words::opensAs(decided)),
                gantrix::Font::plain11_5(),
                gantrix::Ink::tertiary());
            opensAs->setWordWrap(true);
            lines->addWidget(opensAs);
        }
        if (const auto line = RuleList::cantFireLine(*m_model, m_testText.toStdString(), Source{})) {
            auto *cantFire = new gantrix::InkLabel(qs(*line), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
            cantFire->setWordWrap(true);
            lines->addWidget(cantFire);
        }
        row->addLayout(lines, 1);
        // one element for assistive technology, reading every line
        QStringList spoken;
        for (int i = 0; i < lines->count(); ++i) {
            if (auto *line = qobject_cast<QLabel *>(lines->itemAt(i)->widget())) {
                spoken << line->text();
                gantrix::AccessibleMark::hide(line);
            }
        }
        m_testAnswer = spoken.join(QStringLiteral(", "));
        block->setAccessibleName(m_testAnswer);
        gantrix::AccessibleMark::set(block, {QAccessible::StaticText});
        layout->addWidget(block);
        m_testResult->setVisible(true);
    }
}

void RulesTab::drawRules()
{
    // a row moved from the keyboard keeps the focus on the control that moved it; a deleted row hands it to the
    // same control of the row drawn in its place
    std::optional<std::pair<gantrix::Uuid, QString>> focused;
    std::size_t focusedAt = 0;
    for (RuleRow *row : rows()) {
        if (const QString part = row->focusedPart(); !part.isEmpty()) {
            focused.emplace(row->rule().id, part);
            break;
        }
        ++focusedAt;
    }
    const std::vector<Rule> &rules = m_model->settings().rules;
    // the field goes with the eighth rule, and its query with it: no filter stays that nobody can see
    if (!RuleList::showsSearch(rules.size()) && !m_search.isEmpty()) {
        m_search.clear();
        m_find->setText(QString());
    }
    const Words::Names names = m_model->choices().names();
    const std::string query = RuleList::query(m_search.toStdString());
    const bool searching = !query.empty();
    const std::vector<std::size_t> shown = RuleList::shown(rules, query, names);
    const bool heldKeysKnown = platform::HeldKeys::readable();
    if (switchedInPlace(rules, shown, names, searching)) {
        return;
    }
    // the row holding the focus stays shown until its new self has it: hiding it first would walk the focus
    // through every row below as each is hidden
    QPointer<QWidget> holder;
    for (RuleRow *row : rows()) {
        if (row->isAncestorOf(QApplication::focusWidget())) {
            holder = row;
        }
    }
    clearLayout(m_body->layout(), holder);

    m_find->setVisible(RuleList::showsSearch(rules.size()));
    m_count->setVisible(searching);
    m_count->setText(qs(Words::rulesShown(static_cast<long long>(shown.size()), static_cast<long long>(rules.size()))));

    auto *body = qobject_cast<QVBoxLayout *>(m_body->layout());
    m_noRules = rules.empty();
    m_nothingMatches = !rules.empty() && shown.empty();
    if (m_noRules) {
        body->addWidget(new gantrix::SettingsRow(std::nullopt, qs(Words::noRules())));
    } else if (m_nothingMatches) {
        QPointer<RulesTab> self(this);
        auto *nothing = new gantrix::NothingMatches([self] {
            if (self) {
                self->setSearch(QString());
            }
        });
        nothing->setContentsMargins(0, 12, 0, 12);
        body->addWidget(nothing);
    }
    bool first = true;
    for (const std::size_t index : shown) {
        if (!first) {
            body->addWidget(new Hairline);
        }
        first = false;
        const Rule rule = rules[index];
        QPointer<RulesTab> self(this);
        auto *row = new RuleRow(
            *m_model,
            rule,
            index,
            names,
            searching,
            heldKeysKnown,
            m_undo,
            [self, rule] {
                if (self) {
                    self->edit(rule);
                }
            },
            [self, rule, index] {
                if (self) {
                    self->duplicate(rule, index);
                }
            });
        row->setRestored([self](const gantrix::Uuid &id) {
            if (self) {
                self->m_restoredRule = id;
            }
        });
        body->addWidget(row);
    }
    // a rule brought back by Undo takes the keys, wherever they were: its row is what changed
    if (m_restoredRule) {
        const std::vector<RuleRow *> drawn = rows();
        const auto back = std::find_if(drawn.begin(), drawn.end(), [this](const RuleRow *row) {
            return row->rule().id == *m_restoredRule;
        });
        if (back != drawn.end()) {
            focused.reset();
            (*back)->focusPart(QStringLiteral("tick"));
        }
        m_restoredRule.reset();
    }
    if (focused) {
        const std::vector<RuleRow *> drawn = rows();
        const auto same = std::find_if(drawn.begin(), drawn.end(), [&focused](const RuleRow *row) {
            return row->rule().id == focused->first;
        });
        if (same != drawn.end()) {
            (*same)->focusPart(focused->second);
        } else if (!drawn.empty()) {
            drawn[std::min(focusedAt, drawn.size() - 1)]->focusPart(focused->second);
        }
    }
    if (holder) {
        holder->hide();
    }
    // made anew after the rows, so that Tab reaches it after them, as it is drawn
    if (m_reset != nullptr) {
        m_reset->hide();
        m_reset->deleteLater();
        m_reset = nullptr;
    }
    const bool resets = !searching && rules != BrantleSettings::starterRules();
    if (resets) {
        m_reset = new gantrix::PillButton(qs(Words::resetRules()), false, false);
        connect(m_reset, &QAbstractButton::clicked, this, &RulesTab::resetRules);
        m_resetRow->layout()->addWidget(m_reset);
    }
    // parted from the rows, or from the line saying there are none, by the card's own line
    m_resetRow->setVisible(resets);
}

bool RulesTab::switchedInPlace(const std::vector<Rule> &rules,
    const std::vector<std::size_t> &shown,
    const Words::Names &names,
    bool searching)
{
    const std::vector<RuleRow *> drawn = rows();
    const bool resets = !searching && rules != BrantleSettings::starterRules();
    if (drawn.empty() || drawn.size() != shown.size() || resets != (m_reset != nullptr)) {
        return false;
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Rule &now = rules[shown[i]];
        Rule was = drawn[i]->rule();
        was.on = now.on;
        if (drawn[i]->index() != shown[i] || drawn[i]->searching() != searching || was != now
            || drawn[i]->summary() != qs(Words::ruleSentence(now, names))) {
            return false;
        }
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        drawn[i]->switchOn(rules[shown[i]].on);
    }
    return true;
}

void RulesTab::drawPresets()
{
    m_meeting->clearRows();
    std::set<std::string> installed = m_model->catalog().installed();
    for (const AppInfo &app : m_model->apps()) {
        installed.insert(app.id);
    }
    const auto offered = Presets::available(installed);
    m_meeting->setVisible(!offered.empty());
    const Words::Names names = m_model->choices().names();
    for (const auto &[preset, app] : offered) {
        QPointer<RulesTab> self(this);
        m_meeting->addRow(new gantrix::SettingsSwitch(qs(Words::meetingRule(preset.name)),
            qs(Words::meetingRuleDetail(names.app(app))),
            Binding<bool>{[self, preset = preset] {
                              return self && self->presetIsOn(preset);
                          },
                [self, preset = preset, app = app](const bool &on) {
                    if (self) {
                        self->setPreset(preset, app, on);
                    }
                }}));
    }
}

void RulesTab::open(Editing editing)
{
    if (!m_model) {
        return;
    }
    if (m_editor) {
        m_editor->reject();
    }
    QPointer<RulesTab> self(this);
    const Editing request = editing;
    auto *editor = new RuleEditor(
        *m_model,
        editing.rule,
        [self, request](const Rule &rule) {
            if (self) {
                self->save(rule, request);
            }
        },
        window());
    m_editor = editor;
    // the sheet is named after the rule it edits, at the place it has or will have once saved
    const std::vector<Rule> &rules = m_model->settings().rules;
    const auto place = std::find_if(rules.begin(), rules.end(), [&request](const Rule &rule) {
        return rule.id == request.rule.id;
    });
    const std::size_t position = place != rules.end() ? static_cast<std::size_t>(place - rules.begin())
                                                      : std::min(request.at.value_or(rules.size()), rules.size());
    editor->setAccessibleName(qs(Words::ruleNumber(static_cast<long long>(position + 1))));
    // the focus goes back to the part of the row the editor came from, which the list redraws on a save
    std::optional<std::pair<gantrix::Uuid, QString>> from;
    for (RuleRow *row : rows()) {
        if (const QString part = row->focusedPart(); !part.isEmpty()) {
            from.emplace(row->rule().id, part);
        }
    }
    gantrix::FocusReturn::after(editor, [self, from]() -> QWidget * {
        if (!self || !from) {
            return nullptr;
        }
        // the saved rule's rows are drawn now, while the window waits to be active again
        if (self->m_redraw->isActive()) {
            self->redrawNow();
        }
        for (RuleRow *row : self->rows()) {
            if (row->rule().id == from->first) {
                // a row just laid out shows once the event loop runs; a window made active before then would find
                // its control hidden and give the keys to its first control instead
                row->show();
                return row->part(from->second);
            }
        }
        return nullptr;
    });
    connect(editor, &QDialog::finished, this, [self, editor] {
        editor->deleteLater();
        if (self && self->m_editor == editor) {
            self->m_editor = nullptr;
        }
    });
    editor->show();
}

void RulesTab::addRule()
{
    open(Editing{RuleList::blankRule(), std::nullopt});
}

void RulesTab::edit(const Rule &rule)
{
    open(Editing{rule, std::nullopt});
}

void RulesTab::duplicate(const Rule &rule, std::size_t index)
{
    open(Editing{RuleList::duplicated(rule), index + 1});
}

void RulesTab::save(const Rule &rule, const Editing &editing)
{
    if (!m_model) {
        return;
    }
    const auto sameId = [&rule](const Rule &each) {
        return each.id == rule.id;
    };
    const std::vector<Rule> &before = m_model->settings().rules;
    const bool added = std::none_of(before.begin(), before.end(), sameId);
    const std::vector<Rule> after = RuleList::saved(before, rule, editing.at);
    setRules(*m_model, after);
    const auto place = std::find_if(after.begin(), after.end(), sameId);
    if (!added || place == after.end()) {
        return;
    }
    // the keys go back to the button that opened the sheet, which does not tell what it added: this window says
    // it once the sheet has gone
    const std::string said = Words::ruleAdded(static_cast<long long>(place - after.begin()) + 1);
    QTimer::singleShot(0, this, [this, said] {
        gantrix::Announce::postIn(window(), said);
    });
}

void RulesTab::resetRules()
{
    if (!m_model) {
        return;
    }
    const std::vector<Rule> before = m_model->settings().rules;
    // the starter rule as it is everywhere: where held keys cannot be read, its row and the tester say it cannot fire
    setRules(*m_model, BrantleSettings::starterRules());
    QPointer<BrantleModel> model = m_model;
    m_undo.set(gantrix::UndoNote(Words::ruleReset(static_cast<long long>(before.size())), [model, before] {
        if (model) {
            setRules(*model, before);
        }
    }));
}

void RulesTab::openDraft()
{
    if (!m_model || !m_model->draftRule()) {
        return;
    }
    const Rule draft = *m_model->draftRule();
    m_model->setDraftRule(std::nullopt);
    open(Editing{draft, std::nullopt});
}

bool RulesTab::presetIsOn(const Presets::Preset &preset) const
{
    return m_model && RuleList::presetIsOn(m_model->settings().rules, preset.id);
}

void RulesTab::setPreset(const Presets::Preset &preset, const std::string &app, bool on)
{
    if (m_model) {
        setRules(*m_model, RuleList::withPreset(m_model->settings().rules, preset, app, on));
    }
}

void RulesTab::setSearch(const QString &search)
{
    m_search = search;
    m_find->setText(search);
    redrawNow();
}

void RulesTab::setTestText(const QString &text)
{
    m_testText = text;
    m_testField->refresh();
    drawTest();
}

QStringList RulesTab::testResult() const
{
    QStringList lines;
    for (const QLabel *label : m_testResult->findChildren<QLabel *>()) {
        if (label->isVisibleTo(m_testResult) && !label->text().isEmpty()) {
            lines.push_back(label->text());
        }
    }
    return lines;
}

std::vector<RuleRow *> RulesTab::rows() const
{
    std::vector<RuleRow *> rows;
    auto *layout = m_body->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *row = qobject_cast<RuleRow *>(layout->itemAt(i)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

gantrix::FindField *RulesTab::searchField() const
{
    return m_find->isVisibleTo(this) ? m_find : nullptr;
}

QString RulesTab::countText() const
{
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

gantrix::SettingsCard *RulesTab::meetingCard() const
{
    return m_meeting->isVisibleTo(this) ? m_meeting : nullptr;
}

} // namespace brantle
