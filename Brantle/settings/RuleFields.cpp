// The rule editor's "Comes from" and "Keys held" rows: sources with their add menu, and key chips.
#include "Brantle/settings/RuleFields.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/WordsRules.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/WindowPieces.h"
#include "Platform/AppRegistry.h"
#include "Platform/QtText.h"
#include "Platform/RunningApps.h"
#include "Platform/SessionWindows.h"

namespace brantle
{

namespace
{

using platform::qs;

// The line under a row that says why a stored condition never matches here.
gantrix::InkLabel *neverSeenNote()
{
    auto *note = new gantrix::InkLabel(QString(), gantrix::Font::plain11_5(), gantrix::Ink::secondary());
    note->setWordWrap(true);
    note->setVisible(false);
    return note;
}

} // namespace

// ---- Sources ----

SourcesField::SourcesField(BrantleModel &model, gantrix::Binding<std::vector<Source>> sources, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_sources(std::move(sources))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(4);
    column->addLayout(m_lines);
    m_note = neverSeenNote();
    column->addWidget(m_note);
    m_button = new gantrix::PillButton(QString(), false, false);
    // read as a menu button ("button menu")
    gantrix::AccessibleMark mark{QAccessible::ButtonMenu};
    mark.opensMenu = true;
    gantrix::AccessibleMark::set(m_button, mark);
    column->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = makeMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
        gantrix::AccessibleMark::menuOpened(m_button, menu);
    });
    refresh();
}

void SourcesField::add(const Source &source)
{
    m_sources.set(RuleEditing::addSource(m_sources.get(), source));
    refresh();
}

void SourcesField::remove(const Source &source)
{
    m_sources.set(RuleEditing::removeSource(m_sources.get(), source));
    refresh();
}

void SourcesField::chooseApp()
{
    if (!m_model || !m_model->desktop().mac.openPanel) {
        return;
    }
    gantrix::OpenAsk ask;
    ask.folders = false;
    ask.types = {"application/x-desktop"};
    ask.multiple = false;
    ask.start = std::filesystem::path("/usr/share/applications");
    ask.canCreateFolders = false;
    ask.window = window();
    // answered later: the field (its editor closed) or the model may be gone by then
    m_model->desktop().mac.openPanel(ask,
        [field = QPointer<SourcesField>(this)](const std::vector<std::filesystem::path> &chosen) {
            if (chosen.empty() || !field || !field->m_model) {
                return;
            }
            // a file that is no application's desktop entry is ignored without a word
            const auto app = field->m_model->desktop().registry.appAtPath(chosen.front().string());
            if (app && !app->id.empty()) {
                field->add(Source{Source::App{app->id}});
            }
        });
}

std::vector<RuleEditing::RunningApp> SourcesField::runningApps() const
{
    if (!m_model || !m_model->desktop().runningApps) {
        return {};
    }
    const DesktopServices &desktop = m_model->desktop();
    // where the session tells who owns its windows, an application without one runs in the background only
    const std::optional<platform::WindowOwners> owners =
        desktop.windowOwners ? desktop.windowOwners() : std::optional<platform::WindowOwners>();
    std::vector<RuleEditing::RunningApp> running;
    std::set<std::string> seen;
    for (const std::string &id : desktop.runningApps()) {
        // one line per application, however many processes it runs
        if (!seen.insert(id).second) {
            continue;
        }
        if (owners
            && !platform::SessionWindows::hasWindow(desktop.registry,
                id,
                desktop.pidsOf ? desktop.pidsOf(id) : std::vector<int>{},
                *owners)) {
            continue;
        }
        RuleEditing::RunningApp app;
        // in the order the applications were found
        app.pid = static_cast<int>(running.size());
        app.id = id;
        if (const auto installed = desktop.registry.appById(id); installed && !installed->name.empty()) {
            app.name = installed->name;
        }
        // background programs and helpers the launcher doesn't show are no source a user picks
        app.regular = platform::isRegularApp(desktop.registry, id);
        running.push_back(std::move(app));
    }
    return RuleEditing::offeredRunning(std::move(running), m_model->selfID());
}

QMenu *SourcesField::makeMenu()
{
    auto *menu = new QMenu(this);
    QPointer<SourcesField> self(this);
    menu->addAction(qs(Words::chooseApp()), this, [self] {
        if (self) {
            self->chooseApp();
        }
    });
    const auto running = runningApps();
    if (!running.empty()) {
        menu->addSection(qs(Words::runningApps()));
        for (const RuleEditing::RunningApp &app : running) {
            const Source source{Source::App{*app.id}};
            menu->addAction(qs(app.name.value_or(*app.id)), this, [self, source] {
                if (self) {
                    self->add(source);
                }
            });
        }
    }
    menu->addSection(qs(Words::otherRoutes()));
    const Words::Names names = m_model ? m_model->choices().names() : Words::Names{};
    for (const Source &route : RuleEditing::offeredRoutes()) {
        menu->addAction(qs(Words::source(route, names)), this, [self, route] {
            if (self) {
                self->add(route);
            }
        });
    }
    return menu;
}

void SourcesField::refresh()
{
    // the keys on a delete button go on to the next source's, else the one before, else the add button; the line
    // they were on stays until then, so nothing passes them on to the sheet's first control
    std::optional<std::size_t> deletedAt;
    std::vector<QWidget *> leaving;
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *line = item->widget()) {
            if (line->isAncestorOf(QApplication::focusWidget())) {
                deletedAt = leaving.size();
            }
            leaving.push_back(line);
        }
        delete item;
    }
    const std::vector<Source> sources = m_sources.get();
    const Words::Names names = m_model ? m_model->choices().names() : Words::Names{};
    std::vector<QWidget *> deletes;
    for (const Source &source : sources) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch(1);
        const QString name = qs(Words::source(source, names));
        row->addWidget(new gantrix::InkLabel(name, gantrix::Font::plain13(), gantrix::Ink::primary()));
        QPointer<SourcesField> self(this);
        auto *remove = new gantrix::RowIconButton("minus", qs(Words::deleteTitle()), true, [self, source] {
            if (self) {
                self->remove(source);
            }
        });
        // every source has one: its name says which source goes
        remove->setAccessibleName(qs(Words::deleteSourceOf(name.toStdString())));
        row->addWidget(remove);
        m_lines->addWidget(line);
        deletes.push_back(remove);
    }
    // a stored source this desktop never reports stays listed, and says why it never matches
    const auto unseen = std::find_if(sources.begin(), sources.end(), [](const Source &source) {
        return !RuleEditing::reportedHere(source);
    });
    m_note->setVisible(unseen != sources.end());
    if (unseen != sources.end()) {
        m_note->setText(qs(Words::sourceNeverSeen(Words::source(*unseen, names))));
    }
    m_button->setText(qs(sources.empty() ? Words::anyApp() : Words::addSource()));
    m_button->updateGeometry();
    if (deletedAt) {
        QWidget *next = deletes.empty() ? m_button : deletes[std::min(*deletedAt, deletes.size() - 1)];
        if (next != m_button) {
            // laid out just now, a line shows once the event loop runs: too late for the keys
            next->parentWidget()->show();
        }
        next->setFocus(Qt::OtherFocusReason);
    }
    // a line may go from inside its own button's click
    for (QWidget *line : leaving) {
        line->hide();
        line->deleteLater();
    }
}

// ---- Keys ----

namespace
{

/// The key's name: 11 points, semibold, rounded.
QFont chipFont()
{
    QFont font = gantrix::Font::rounded12Semibold();
    font.setPixelSize(11);
    return font;
}

} // namespace

std::vector<Keys> keyDisplayOrder()
{
    // the shortcut text of every key names them in the desktop's order
    Keys every;
    for (const Keys key : Keys::all) {
        every.insert(key);
    }
    const std::string all = Words::heldKeys(every);
    std::vector<std::pair<std::size_t, Keys>> placed;
    for (const Keys key : Keys::all) {
        placed.emplace_back(all.find(Words::heldKeys(key)), key);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        return a.first < b.first;
    });
    std::vector<Keys> order;
    for (const auto &[at, key] : placed) {
        order.push_back(key);
    }
    return order;
}

KeyChip::KeyChip(Keys key, bool held, QWidget *parent)
    : QAbstractButton(parent)
    , m_key(key)
    , m_held(held)
{
    // A toggle button: this toolkit's bus has no toggle-button role, so it is a button that can be checked (a check
    // box is a tick box's role only). Assistive technology's press and toggle change the rule, as a click does.
    gantrix::AccessibleControl::adopt(this);
    setText(qs(Words::heldKeys(key)));
    setAccessibleName(qs(Words::keyName(key)));
    setCheckable(true);
    // the button tells its checked state itself, the one change a toggle makes
    setChecked(held);
    setFocusPolicy(Qt::StrongFocus);
}

QSize KeyChip::sizeHint() const
{
    // at least 26 by 24, and only as wide as the key's name where that is wider
    const int width = static_cast<int>(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(text())));
    return {std::max(26, width), 24};
}

QString KeyChip::accessName() const
{
    return accessibleName();
}

void KeyChip::addAccessStates(QAccessible::State &state) const
{
    state.checkable = true;
    state.checked = isChecked();
}

void KeyChip::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 5, 5);
    if (m_held) {
        painter.fillPath(shape, env.accent.gradient(box, env.colorScheme));
    } else {
        painter.fillPath(shape, gantrix::Surface::subtle().resolve(env.colorScheme));
    }
    painter.setPen(QPen(gantrix::Surface::raised().resolve(env.colorScheme), 1));
    painter.drawPath(shape);
    if (hasFocus()) {
        painter.setPen(QPen(env.accent.ink.resolve(env.colorScheme), 1.5));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.setFont(chipFont());
    painter.setPen((m_held ? gantrix::Ink::onAccent() : gantrix::Ink::secondary()).resolve(env.colorScheme));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void KeyChip::setHeld(bool held)
{
    m_held = held;
    setChecked(held);
    update();
}

KeysField::KeysField(gantrix::Binding<Keys> keys, QWidget *parent)
    : QWidget(parent)
    , m_keys(std::move(keys))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    column->addLayout(row);
    m_note = neverSeenNote();
    column->addWidget(m_note);
    for (const Keys key : RuleEditing::offeredKeys(keyDisplayOrder(), m_keys.get())) {
        auto *chip = new KeyChip(key, m_keys.get().contains(key), this);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            toggle(chip->key(), chip->held());
        });
        row->addWidget(chip);
    }
    refresh();
}

void KeysField::toggle(Keys key, bool held)
{
    m_keys.set(RuleEditing::toggleKey(m_keys.get(), key, held));
    refresh();
}

std::vector<KeyChip *> KeysField::chips() const
{
    std::vector<KeyChip *> chips;
    for (QObject *child : children()) {
        if (auto *chip = qobject_cast<KeyChip *>(child)) {
            chips.push_back(chip);
        }
    }
    return chips;
}

void KeysField::refresh()
{
    const Keys keys = m_keys.get();
    std::optional<Keys> unseen;
    for (KeyChip *chip : chips()) {
        chip->setHeld(keys.contains(chip->key()));
        if (!RuleEditing::reportedHere(chip->key()) && keys.contains(chip->key())) {
            unseen = chip->key();
        }
    }
    m_note->setVisible(unseen.has_value());
    if (unseen) {
        m_note->setText(qs(Words::keyNeverSeen(Words::heldKeys(*unseen))));
    }
}

} // namespace brantle
