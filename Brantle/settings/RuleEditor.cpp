// The rule editor sheet: its sections, preview sentence, keys note and the Cancel and Save bar.
#include "Brantle/settings/RuleEditor.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/FallbackChoice.h"
#include "Brantle/pieces/Banner.h"
#include "Brantle/settings/RuleEditorPieces.h"
#include "Brantle/settings/RuleFields.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSentences.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/controls/MenuChip.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassField.h"
#include "GantrixUI/glass/SheetSize.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "GantrixUI/settings/SettingsShell.h"
#include "Platform/HeldKeys.h"
#include "Platform/QtText.h"

namespace brantle
{

using RuleEditorPieces::focusedStop;
using RuleEditorPieces::refocus;
using RuleEditorPieces::SheetBar;
using RuleEditorPieces::tabStops;

namespace
{

// Where the session cannot tell which keys are held, the keys row says so, and a rule that needs keys says why it
// cannot fire.
std::optional<QString> keysNote(Keys keys)
{
    if (platform::HeldKeys::readable()) {
        return std::nullopt;
    }
    return QString::fromStdString(keys.isEmpty() ? Words::heldKeysX11Only() : Words::keyRuleCantFire());
}

using gantrix::Binding;
using RuleEditing::DestKind;

using platform::qs;

constexpr int sheetWidth = 580;

/// A row whose control holds several (chips, a menu button): the control is a group named by the row's title and
/// labelled by it, so each control in it is read with the row it belongs to.
gantrix::SettingsRow *labelledRow(const QString &title, std::optional<QString> detail, QWidget *controls)
{
    auto *row = new gantrix::SettingsRow(title, std::move(detail), controls);
    controls->setAccessibleName(title);
    gantrix::AccessibleMark::set(controls, {QAccessible::Grouping, false, false, false});
    gantrix::AccessibleMark::setLabel(controls, &row->rowTitle());
    return row;
}

} // namespace

RuleEditor::RuleEditor(BrantleModel &model, Rule rule, std::function<void(const Rule &)> save, QWidget *parent)
    : FramesDoneDialog(parent)
    , m_model(&model)
    , m_rule(std::move(rule))
    , m_fields(RuleEditing::fill(m_rule))
    , m_saveAction(std::move(save))
{
    setWindowTitle(qs(Words::rulesHeader()));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));

    auto *sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    m_when = new gantrix::SettingsCard(qs(Words::whenALink()));
    column->addWidget(m_when);
    m_then = new gantrix::SettingsCard(qs(Words::thenIt()));
    column->addWidget(m_then);

    auto *change = new gantrix::SettingsCard(qs(Words::changeLinkHeader()));
    m_find = makeField(qs(Words::find()), QStringLiteral("old\\.example\\.com"), &RuleEditing::Fields::find);
    change->addRow(fieldBlock(qs(Words::find()), std::nullopt, m_find));
    m_replace = makeField(qs(Words::replaceWith()), QStringLiteral("new.example.com"), &RuleEditing::Fields::replace);
    change->addRow(fieldBlock(qs(Words::replaceWith()), qs(Words::changeLinkDetail()), m_replace, &m_replaceTitle));
    column->addWidget(change);

    auto *preview = new QWidget;
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(8);
    auto *banner = new Banner("arrow.triangle.branch");
    m_preview = banner->textLabel();
    previewColumn->addWidget(banner);
    m_warning = new gantrix::InkLabel(qs(Words::matchesEveryLink()),
        gantrix::Font::plain11_5(),
        gantrix::Accent(model.context().accent()).ink);
    m_warning->setWordWrap(true);
    m_warning->setContentsMargins(4, 0, 4, 0);
    previewColumn->addWidget(m_warning);
    column->addWidget(preview);
    column->addStretch(1);

    auto *scroll = new gantrix::TabScroll;
    scroll->setContent(content);
    sheet->addWidget(scroll, 1);

    auto *bar = new SheetBar;
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(18, 16, 18, 16);
    buttons->setSpacing(12);
    // beside Save, so it is read before the rule is: the rule is still saved as it is, for X11 sessions
    m_saveNote = new gantrix::InkLabel(qs(Words::keyRuleSaveNote()),
        gantrix::Font::plain11_5(),
        gantrix::Accent(model.context().accent()).ink);
    m_saveNote->setWordWrap(true);
    QSizePolicy notePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    notePolicy.setRetainSizeWhenHidden(true);
    m_saveNote->setSizePolicy(notePolicy);
    buttons->addWidget(m_saveNote, 1);
    auto *cancel = new gantrix::PillButton(qs(Words::cancel()), false, false);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_save = new gantrix::PillButton(qs(Words::save()), true, false);
    connect(m_save, &QAbstractButton::clicked, this, &RuleEditor::trySave);
    // Save is the sheet's default button (a menu chip is a combo box: Return there is the sheet's too); Escape, the
    // dialog's own, cancels
    gantrix::KeyPolicy::setDefault(m_save);
    buttons->addWidget(m_save);
    sheet->addWidget(bar);

    m_builtKind = m_rule.kind;
    buildWhen();
    buildThen();
    changed();
    // a window of its own: fixed at its width and at the height of its fields, which the screens limit
    gantrix::SheetSize::keep(this, sheetWidth);
}

RuleEditor::~RuleEditor() = default;

void RuleEditor::later(std::function<void()> action)
{
    // a menu or chip that asks for the change is rebuilt by it: the change runs once its handler has returned, and
    // before the next key or press, which a busy desktop may hand over in one go with this one
    if (m_later.empty()) {
        qApp->installEventFilter(this);
    }
    m_later.push_back(std::move(action));
    QMetaObject::invokeMethod(this, &RuleEditor::runLater, Qt::QueuedConnection);
}

void RuleEditor::runLater()
{
    while (!m_later.empty()) {
        const std::function<void()> action = std::move(m_later.front());
        m_later.pop_front();
        action();
    }
    qApp->removeEventFilter(this);
}

bool RuleEditor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const QPointer<QObject> receiver(watched);
        runLater();
        // the rows the change added show once their own queued calls ran, which came before the key as well
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // a key whose control went with the change goes nowhere
        return receiver.isNull();
    }
    default:
        return FramesDoneDialog::eventFilter(watched, event);
    }
}

void RuleEditor::reveal(QWidget *piece)
{
    if (auto *area = findChild<QScrollArea *>(); area != nullptr && piece != nullptr) {
        area->ensureWidgetVisible(piece, 0, 18);
    }
}

bool RuleEditor::focusNextPrevChild(bool next)
{
    // rows rebuilt for a new kind or destination join the end of Qt's focus chain, below the buttons
    std::vector<QWidget *> stops;
    for (QWidget *stop : tabStops({m_when, m_then, m_find, m_replace, m_save->parentWidget()})) {
        if (stop->isVisibleTo(this) && stop->isEnabled()) {
            stops.push_back(stop);
        }
    }
    if (stops.empty()) {
        return QDialog::focusNextPrevChild(next);
    }
    const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    std::size_t to = next ? 0 : stops.size() - 1;
    if (at != stops.end()) {
        const auto here = static_cast<std::size_t>(at - stops.begin());
        to = next ? (here + 1) % stops.size() : (here + stops.size() - 1) % stops.size();
    }
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    reveal(stops[to]);
    return true;
}

void RuleEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // the scroll bar is read by what it scrolls: this sheet's rule ("Rule 2"), named once the sheet was placed
    if (auto *scroll = findChild<gantrix::TabScroll *>()) {
        scroll->setTitle(accessibleName().isEmpty() ? windowTitle() : accessibleName());
    }
    // the keyboard starts in the first field, so a rule is typed and saved without the mouse
    if (gantrix::GlassField *first = m_hosts != nullptr ? m_hosts : m_types != nullptr ? m_types : m_contains) {
        first->entry()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void RuleEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    gantrix::Backdrop::of(this).paint(painter, rect());
}

gantrix::GlassField *
RuleEditor::makeField(const QString &title, const QString &placeholder, std::string RuleEditing::Fields::*text)
{
    return new gantrix::GlassField(placeholder,
        Binding<QString>{[this, text] {
                             return qs(m_fields.*text);
                         },
            [this, text](const QString &typed) {
                m_fields.*text = typed.toStdString();
                changed();
            }},
        title,
        {});
}

QWidget *RuleEditor::fieldBlock(const QString &title,
    std::optional<QString> detail,
    gantrix::GlassField *field,
    gantrix::RowTitle **titleOut)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);
    auto *rowTitle = new gantrix::RowTitle(title, std::move(detail));
    column->addWidget(rowTitle);
    column->addWidget(field);
    if (titleOut != nullptr) {
        *titleOut = rowTitle;
    }
    return block;
}

void RuleEditor::buildKindMenu()
{
    std::vector<LinkKind> kinds = AppCatalog::kindList();
    kinds.push_back(LinkKind::file());
    auto *kindMenu = new gantrix::MenuChip(qs(Words::kindOfLink()),
        Binding<LinkKind>{[this] {
                              return m_rule.kind;
                          },
            [this](const LinkKind &kind) {
                later([this, kind] {
                    setKind(kind);
                });
            }},
        kinds,
        std::function<QString(const LinkKind &)>([](const LinkKind &kind) {
            return qs(Words::kind(kind));
        }));
    kindMenu->setMaximumWidth(220);
    m_when->addRow(new gantrix::SettingsRow(qs(Words::kindOfLink()), std::nullopt, kindMenu));
    m_kindMenu = kindMenu;
}

void RuleEditor::buildWhen()
{
    // rebuilt when the kind changes; the typed texts live in the editor, so nothing typed is lost
    const std::optional<std::size_t> focused = focusedStop(m_when);
    // the kind's own chip stays, so that a new kind is told as its new value
    m_when->clearRows(m_kindMenu != nullptr ? 1 : 0);
    if (m_kindMenu != nullptr) {
        m_kindMenu->refresh();
    } else {
        buildKindMenu();
    }

    m_hosts = nullptr;
    m_paths = nullptr;
    m_types = nullptr;
    if (m_rule.kind == LinkKind::web()) {
        m_hosts =
            makeField(qs(Words::goesTo()), QStringLiteral("example.com, *.example.org"), &RuleEditing::Fields::hosts);
        m_when->addRow(fieldBlock(qs(Words::goesTo()), qs(Words::goesToDetail()), m_hosts));
        m_paths = makeField(qs(Words::pathStarts()), QStringLiteral("/j/, /meet/"), &RuleEditing::Fields::paths);
        m_when->addRow(fieldBlock(qs(Words::pathStarts()), std::nullopt, m_paths));
    }
    if (m_rule.kind == LinkKind::file()) {
        m_types = makeField(qs(Words::fileTypes()), QStringLiteral("pdf, png"), &RuleEditing::Fields::types);
        m_when->addRow(fieldBlock(qs(Words::fileTypes()), qs(Words::filesDetail()), m_types));
    }
    const std::string example = Words::containsExample();
    m_contains = new gantrix::GlassField(qs(example.empty() ? Words::containsText() : example),
        Binding<QString>{[this] {
                             return qs(m_rule.contains);
                         },
            [this](const QString &typed) {
                m_rule.contains = typed.toStdString();
                changed();
            }},
        qs(Words::containsText()),
        {});
    m_when->addRow(fieldBlock(qs(Words::containsText()), std::nullopt, m_contains));

    m_sources = new SourcesField(*m_model,
        Binding<std::vector<Source>>{[this] {
                                         return m_rule.sources;
                                     },
            [this](const std::vector<Source> &sources) {
                m_rule.sources = sources;
                changed();
            }});
    m_when->addRow(labelledRow(qs(Words::comesFrom()), std::nullopt, m_sources));
    m_keys = new KeysField(Binding<Keys>{[this] {
                                             return m_rule.keys;
                                         },
        [this](const Keys &keys) {
            m_rule.keys = keys;
            changed();
        }});
    m_when->addRow(labelledRow(qs(Words::keysHeld()), keysNote(m_rule.keys), m_keys));
    refocus(m_when, focused);
}

void RuleEditor::buildThenChips()
{
    auto *chips = new gantrix::ChipPicker(qs(Words::destination()),
        std::vector<int>{0, 1, 2},
        Binding<int>{[this] {
                         return static_cast<int>(m_fields.destKind);
                     },
            [this](const int &kind) {
                later([this, kind] {
                    setDestKind(static_cast<DestKind>(kind));
                });
            }},
        std::function<QString(const int &)>([](const int &kind) {
            switch (kind) {
            case 0:
                return qs(Words::opensInApp());
            case 1:
                return qs(Words::showsPicker());
            default:
                return qs(Words::runsScript());
            }
        }));
    auto *chipRow = new QWidget;
    auto *chipLayout = new QVBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 12, 0, 12);
    chipLayout->addWidget(chips, 0, Qt::AlignLeft);
    m_then->addRow(chipRow);
    m_thenChips = chips;
}

void RuleEditor::buildThen()
{
    const std::optional<std::size_t> focused = focusedStop(m_then);
    // the chip of where it opens stays while the rule opens an app, so that a new choice is told as its new value
    const bool keepsTarget = m_targetMenu != nullptr && m_fields.destKind == DestKind::open;
    m_then->clearRows(m_thenChips != nullptr ? (keepsTarget ? 2 : 1) : 0);
    if (!keepsTarget) {
        m_targetMenu = nullptr;
    }
    m_private = nullptr;
    m_background = nullptr;
    m_scriptName = nullptr;
    m_scriptRow = nullptr;
    if (m_thenChips != nullptr) {
        m_thenChips->refresh();
    } else {
        buildThenChips();
    }

    if (m_fields.destKind == DestKind::open) {
        const std::vector<Browsers::Choice> offered = targets();
        const Target current = currentTarget();
        const Words::Names names = m_model ? m_model->choices().names() : Words::Names{};
        Binding<Target> selection{[this] {
                                      return RuleEditing::reduced(currentTarget());
                                  },
            [this](const Target &option) {
                later([this, option] {
                    chooseTarget(option);
                });
            }};
        const std::function<QString(const Target &)> label([offered, names](const Target &option) {
            return qs(RuleEditing::optionLabel(option, offered, names));
        });
        if (keepsTarget) {
            m_targetMenu->setOptions(std::move(selection), RuleEditing::targetOptions(current, offered), label);
        } else {
            m_targetMenu = new gantrix::MenuChip(qs(Words::openIn()),
                std::move(selection),
                RuleEditing::targetOptions(current, offered),
                label);
            m_targetMenu->setMaximumWidth(260);
            m_then->addRow(new gantrix::SettingsRow(qs(Words::openIn()), std::nullopt, m_targetMenu));
        }
        if (Browsers::family(current.app) != BrowserFamily::other) {
            std::optional<QString> note;
            if (RuleEditing::safariNoteApplies(current)) {
                note = qs(Words::safariNeedsAccess(m_model ? m_model->context().product().name : std::string()));
            }
            m_private = new gantrix::SettingsSwitch(qs(Words::privateWindow()),
                note,
                Binding<bool>{[this] {
                                  return currentTarget().privateWindow;
                              },
                    [this](const bool &on) {
                        Target target = currentTarget();
                        target.privateWindow = on;
                        m_rule.destination = Destination{Destination::Open{target}};
                        changed();
                    }});
            m_then->addRow(m_private);
        }
        m_background = new gantrix::SettingsSwitch(qs(Words::background()),
            std::nullopt,
            Binding<bool>{[this] {
                              return currentTarget().background;
                          },
                [this](const bool &on) {
                    Target target = currentTarget();
                    target.background = on;
                    m_rule.destination = Destination{Destination::Open{target}};
                    changed();
                }});
        m_then->addRow(m_background);
    } else if (m_fields.destKind == DestKind::script) {
        auto *trailing = new QWidget;
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        QString name;
        if (const auto *script = std::get_if<Destination::Script>(&m_rule.destination.value);
            script && !script->path.empty()) {
            name = qs(std::filesystem::path(script->path).filename().string());
        }
        m_scriptName = new gantrix::InkLabel(name, gantrix::Font::plain13(), gantrix::Ink::primary());
        m_scriptName->setVisible(!name.isEmpty());
        row->addWidget(m_scriptName);
        auto *choose = new gantrix::PillButton(qs(Words::chooseScript()), false, false);
        connect(choose, &QAbstractButton::clicked, this, &RuleEditor::chooseScript);
        row->addWidget(choose);
        m_scriptRow = new gantrix::SettingsRow(qs(Words::script()), qs(Words::scriptDetail()), trailing);
        // the button's own word does not say what it chooses: the row's title does
        gantrix::AccessibleMark::set(choose, {QAccessible::Button});
        gantrix::AccessibleMark::setLabel(choose, &m_scriptRow->rowTitle());
        m_then->addRow(m_scriptRow);
    }
    refocus(m_then, focused);
}

void RuleEditor::changed()
{
    const Rule built = makeRule();
    const Words::Names names = m_model ? m_model->choices().names() : Words::Names{};
    m_preview->setText(qs(Words::ruleSentence(built, names)));
    m_warning->setVisible(built.kind == LinkKind::web() && built.hasNoCondition());
    if (m_replaceTitle != nullptr) {
        m_replaceTitle->setDetail(
            qs(RuleEditing::badPattern(m_fields) ? Words::badPattern() : Words::changeLinkDetail()));
    }
    m_save->setEnabled(RuleEditing::canSave(built));
    m_saveNote->setVisible(!built.canFire(platform::HeldKeys::readable()));
}

std::string RuleEditor::fallbackApp() const
{
    if (m_model) {
        const auto net = m_model->catalog().safetyNets().find(LinkKind::web().rawValue);
        if (net != m_model->catalog().safetyNets().end()) {
            return net->second;
        }
    }
    // no browser at all: the rule names none rather than one that isn't installed
    return {};
}

std::vector<Browsers::Choice> RuleEditor::targets() const
{
    if (!m_model) {
        return {};
    }
    if (m_rule.kind == LinkKind::web()) {
        const BrowserPrefs &prefs = m_model->settings().browsers;
        return Browsers::choices(Browsers::visible(m_model->apps(), prefs), prefs);
    }
    return FallbackChoice::appChoices(
        m_model->catalog().appsOpening(RuleEditing::probeLink(m_rule.kind, m_fields.types)));
}

Rule RuleEditor::makeRule() const
{
    return RuleEditing::makeRule(m_rule, m_fields, targets(), fallbackApp());
}

bool RuleEditor::canSave() const
{
    return RuleEditing::canSave(makeRule());
}

Target RuleEditor::currentTarget() const
{
    if (const auto *open = std::get_if<Destination::Open>(&m_rule.destination.value)) {
        return open->target;
    }
    return RuleEditing::defaultTarget(targets(), fallbackApp());
}

void RuleEditor::writeTarget(const Target &target)
{
    m_rule.destination = Destination{Destination::Open{target}};
    buildThen();
    changed();
    // a window of its own: fixed at its width and at the height of its fields, which the screens limit
    gantrix::SheetSize::keep(this, sheetWidth);
}

void RuleEditor::setKind(const LinkKind &kind)
{
    if (kind == m_rule.kind) {
        return;
    }
    m_rule.kind = kind;
    buildWhen();
    buildThen();
    changed();
    // a window of its own: fixed at its width and at the height of its fields, which the screens limit
    gantrix::SheetSize::keep(this, sheetWidth);
}

void RuleEditor::setDestKind(DestKind kind)
{
    m_fields.destKind = kind;
    buildThen();
    changed();
    // a window of its own: fixed at its width and at the height of its fields, which the screens limit
    gantrix::SheetSize::keep(this, sheetWidth);
}

void RuleEditor::chooseTarget(const Target &option)
{
    writeTarget(RuleEditing::chooseOption(currentTarget(), option));
}

void RuleEditor::chooseScript()
{
    if (!m_model || !m_model->desktop().mac.openPanel) {
        return;
    }
    gantrix::OpenAsk ask;
    ask.folders = false;
    ask.types = {"application/x-shellscript",
        "text/x-python",
        "application/x-perl",
        "application/x-ruby",
        "text/plain",
        "application/x-executable",
        "application/x-pie-executable"};
    ask.multiple = false;
    ask.message = Words::chooseScriptMessage();
    ask.canCreateFolders = false;
    ask.window = window();
    // answered later: the editor may be gone by then
    m_model->desktop().mac.openPanel(ask,
        [editor = QPointer<RuleEditor>(this)](const std::vector<std::filesystem::path> &chosen) {
            if (!chosen.empty() && editor) {
                editor->scriptChosen(chosen.front());
            }
        });
}

void RuleEditor::scriptChosen(const std::filesystem::path &script)
{
    m_rule.destination = Destination{Destination::Script{script.string()}};
    buildThen();
    changed();
    // a window of its own: fixed at its width and at the height of its fields, which the screens limit
    gantrix::SheetSize::keep(this, sheetWidth);
}

void RuleEditor::trySave()
{
    const Rule built = makeRule();
    if (!RuleEditing::canSave(built)) {
        return;
    }
    if (m_saveAction) {
        m_saveAction(built);
    }
    accept();
}

QString RuleEditor::preview() const
{
    return m_preview->text();
}

QString RuleEditor::warning() const
{
    return m_warning->isVisibleTo(this) ? m_warning->text() : QString();
}

QString RuleEditor::saveNote() const
{
    return m_saveNote->isVisibleTo(this) ? m_saveNote->text() : QString();
}

QString RuleEditor::replaceDetail() const
{
    return qs(RuleEditing::badPattern(m_fields) ? Words::badPattern() : Words::changeLinkDetail());
}

QString RuleEditor::scriptDetail() const
{
    return m_scriptRow != nullptr ? m_scriptRow->rowTitle().detail().value_or(QString()) : QString();
}

QString RuleEditor::scriptName() const
{
    return m_scriptName != nullptr ? m_scriptName->text() : QString();
}

} // namespace brantle
