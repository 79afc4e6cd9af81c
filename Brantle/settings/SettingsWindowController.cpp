// The settings window: its controller, navigation and the content that hosts the tabs.
#include "Brantle/settings/SettingsWindowController.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/Updater.h"
#include "Brantle/settings/BrowsersTab.h"
#include "Brantle/settings/ExtrasTab.h"
#include "Brantle/settings/GeneralTab.h"
#include "Brantle/settings/OtherLinksTab.h"
#include "Brantle/settings/RulesTab.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/settings/AboutSettingsTab.h"
#include "GantrixUI/settings/SettingsShell.h"
#include "Platform/WindowSystem.h"

namespace brantle
{

namespace
{

constexpr int windowWidth = 760;
// the size the window is made at; it then follows the height of the tab it shows
constexpr int windowHeight = 560;
constexpr int headerHeight = 8 + 30 + 16;
constexpr int bottomPadding = 18;

} // namespace

// ---- controller ----

const std::vector<SettingsWindowController::Tab> &SettingsWindowController::tabs()
{
    static const std::vector<Tab> all{Tab::general, Tab::browsers, Tab::rules, Tab::other, Tab::extras, Tab::about};
    return all;
}

SettingsWindowController::SettingsWindowController(BrantleModel &model, Updater *updater)
    : m_glass(false, false, true)
    , m_nav(std::make_unique<SettingsNav>())
    , m_model(&model)
    , m_updater(updater)
{
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(std::optional<Tab> tab)
{
    if (tab) {
        m_nav->setTab(*tab);
    }
    if (!m_model) {
        return;
    }
    m_glass.show(
        QString::fromStdString(Words::settings()),
        {},
        {},
        [this](QWidget *) -> QWidget * {
            auto *root = new SettingsRoot(*m_model, m_updater, *m_nav);
            m_root = root;
            return root;
        },
        windowWidth,
        windowHeight);
    // opened on a tab from another window (first run's profiles button): the keys start at that tab's chip
    if (SettingsRoot *shown = root(); shown != nullptr && tab) {
        shown->focusChip();
    }
}

SettingsRoot *SettingsWindowController::root() const
{
    return m_glass.hosted() ? qobject_cast<SettingsRoot *>(m_root.data()) : nullptr;
}

// ---- navigation ----

SettingsNav::SettingsNav(QObject *parent)
    : QObject(parent)
    , m_undo(new gantrix::UndoNoteSlot(this))
{
}

void SettingsNav::setTab(Tab tab)
{
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    Q_EMIT tabChanged();
}

SettingsNav::Tab SettingsNav::stepped(int step) const
{
    const auto &all = SettingsWindowController::tabs();
    const auto count = static_cast<int>(all.size());
    const auto at = static_cast<int>(std::find(all.begin(), all.end(), m_tab) - all.begin());
    return all.at(static_cast<std::size_t>(((at + step) % count + count) % count));
}

// ---- root ----

SettingsRoot::SettingsRoot(BrantleModel &model, Updater *updater, SettingsNav &nav, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_updater(updater)
    , m_nav(nav)
{
    // every control of every tab draws in the application's accent and reaches the system through the model's calls
    gantrix::ViewEnv::setAccent(this, gantrix::Accent(model.context().accent()));
    gantrix::ViewEnv::setMacCalls(this, model.desktop().mac);
    gantrix::ViewEnv::setSettingsGlass(this, true);

    // the window follows the height of the tab it shows; a tab taller than the screens allow scrolls inside it
    setFixedWidth(windowWidth);

    auto *icon = new QLabel;
    icon->setFixedSize(24, 24);
    icon->setScaledContents(true);
    QIcon appIcon = QIcon::fromTheme(QString::fromStdString(model.selfID()));
    icon->setPixmap((appIcon.isNull() ? QApplication::windowIcon() : appIcon).pixmap(QSize(24, 24)));
    // no icon to show (none installed in the theme): the name starts the header; only hidden, since showing a
    // widget that has no parent yet makes it a window of its own
    if (icon->pixmap().isNull()) {
        icon->hide();
    }
    gantrix::AccessibleMark::hide(icon);
    SettingsNav *navigation = &m_nav;
    // the row of tabs is read out by the product's name, the title bar already says Settings
    m_chips = new gantrix::ChipPicker(QString::fromStdString(model.context().product().name),
        SettingsWindowController::tabs(),
        gantrix::Binding<Tab>{[navigation] {
                                  return navigation->tab();
                              },
            [navigation](const Tab &tab) {
                navigation->setTab(tab);
            }},
        std::function<QString(const Tab &)>([](const Tab &tab) {
            return QString::fromStdString(tabTitle(tab));
        }));
    m_chips->setReading(gantrix::ChipPicker::Reading::tabs);

    // the desktop draws the title bar and its buttons: the header needs no room for them, except for the window's
    // own close button where nothing draws a title bar
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(platform::WindowSystem::titleBars() ? 18 : 44, 8, 18, 16);
    row->setSpacing(8);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(new gantrix::InkLabel(QString::fromStdString(model.context().product().name),
                       gantrix::Font::system15Semibold(),
                       gantrix::Ink::primary()),
        0,
        Qt::AlignVCenter);
    row->addSpacing(4);
    row->addStretch(1);
    row->addWidget(m_chips, 0, Qt::AlignVCenter);
    header->setFixedHeight(headerHeight);

    m_scroll = new gantrix::TabScroll;
    // as wide as the window from the start: each tab is measured at its real width before the window first shows
    m_scroll->setFixedWidth(windowWidth);

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, bottomPadding);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_scroll, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_undoLine = new gantrix::UndoLine(page, &m_nav.undo(), true, false);
    layout->addWidget(m_undoLine);

    // the desktop's way through tabs, besides the arrow keys on the chips
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [this] {
        m_nav.setTab(m_nav.stepped(1));
    });
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(previous, &QShortcut::activated, this, [this] {
        m_nav.setTab(m_nav.stepped(-1));
    });

    connect(&m_nav, &SettingsNav::tabChanged, this, &SettingsRoot::showTab);
    showTab();
}

std::string SettingsRoot::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::general:
        return gantrix::Copy::Settings::tabGeneral();
    case Tab::browsers:
        return Words::tabBrowsers();
    case Tab::rules:
        return Words::tabRules();
    case Tab::other:
        return Words::tabOther();
    case Tab::extras:
        return Words::tabExtras();
    case Tab::about:
        return gantrix::Copy::Settings::tabAbout();
    }
    return {};
}

std::vector<SettingsRoot::ReportField> SettingsRoot::reportFields(const BrantleModel &model)
{
    return reportFields(model.status(),
        model.settings().rules.size(),
        model.apps().size(),
        model.settings().paused,
        model.accessGranted());
}

std::vector<SettingsRoot::ReportField> SettingsRoot::reportFields(const DefaultStatus &status,
    std::size_t rules,
    std::size_t browsers,
    bool paused,
    bool accessGranted)
{
    const auto isSelf = [&status](const std::optional<std::string> &id) {
        return id && Router::isSelf(*id, status.selfID);
    };
    std::string browser = "none";
    if (isSelf(status.http) && isSelf(status.https)) {
        browser = "Brantle";
    } else if (const auto other = status.other()) {
        browser = *other;
    }
    return {
        {"Default browser", browser},
        {"Rules", std::to_string(rules)},
        {"Browsers", std::to_string(browsers)},
        {"Paused", paused ? "yes" : "no"},
        {"Accessibility", accessGranted ? "on" : "off"},
    };
}

QWidget *SettingsRoot::content() const
{
    return m_tab;
}

void SettingsRoot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    gantrix::Backdrop::of(this).paint(painter, rect());
}

QWidget *SettingsRoot::tabContent(Tab tab)
{
    BrantleModel &model = *m_model;
    switch (tab) {
    case Tab::general:
        return new GeneralTab(model, m_updater);
    case Tab::browsers:
        return new BrowsersTab(model);
    case Tab::rules:
        return new RulesTab(model, m_nav.undo());
    case Tab::other:
        return new OtherLinksTab(model);
    case Tab::extras:
        return new ExtrasTab(model);
    case Tab::about: {
        const gantrix::Product &product = model.context().product();
        QPointer<BrantleModel> weak(&model);
        // the report's own lines are read at the moment a report is made
        return new gantrix::AboutSettingsTab(
            model.context(),
            QString::fromStdString(Words::aboutLine(product.name, product.quibName)),
            // no privacy line of its own: the kit's sentence stands
            std::nullopt,
            [weak] {
                return weak ? reportFields(*weak) : gantrix::Diagnostics::Fields{};
            },
            true);
    }
    }
    return new QWidget;
}

void SettingsRoot::showTab()
{
    m_chips->refresh();
    if (!m_model || m_shown == m_nav.tab()) {
        return;
    }
    m_shown = m_nav.tab();
    const QWidget *focused = QApplication::focusWidget();
    const bool focusHere = focused == nullptr || isAncestorOf(focused);
    m_tab = tabContent(*m_shown);
    auto *padded = new QWidget;
    auto *sides = new QHBoxLayout(padded);
    sides->setContentsMargins(18, 0, 18, 0);
    sides->addWidget(m_tab);
    m_scroll->setContent(padded);
    // named once the new page decided whether it scrolls: a scroll bar leaving with the old page is renamed for nobody
    m_scroll->setTitle(QString::fromStdString(tabTitle(*m_shown)));
    // focus in this window goes to the chip of the tab now shown (whether it was on another chip or went away with
    // the old tab), so Tab always leads from that chip into the tab; focus in another window stays there
    if (focusHere) {
        focusChip();
    }
}

void SettingsRoot::focusChip()
{
    if (const auto index = m_chips->selectedIndex()) {
        m_chips->chip(*index)->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace brantle
