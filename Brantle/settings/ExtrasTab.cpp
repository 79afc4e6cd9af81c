// The extras tab: the clipboard hot key, sending links by hand, the browser extension and the widget.
#include "Brantle/settings/ExtrasTab.h"

#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/BrowserExtension.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/controls/ShortcutField.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

} // namespace

ExtrasTab::ExtrasTab(BrantleModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    const std::string app = model.context().product().name;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *shortcut = new gantrix::SettingsCard;
    m_shortcutRow = new gantrix::SettingsRow(qs(Words::clipboardShortcut()), qs(Words::clipboardShortcutDetail()));
    shortcut->addRow(m_shortcutRow);
    column->addWidget(shortcut);
    // a shortcut the desktop refused is no shortcut: the row says so and what to bind instead
    model.subscribe(&BrantleModel::clipboardShortcutRefusedChanged, this, [this](bool refused) {
        showRefusal(refused);
    });

    // Linux has no settings pane for sharing and no Safari: the share row only says where links can be sent from,
    // and the Safari row is left out (the browser extension reaches the native host)
    auto *byHand = new gantrix::SettingsCard(qs(Words::sendLinksHeader()));
    byHand->addRow(new gantrix::SettingsRow(qs(Words::shareMenu()), qs(Words::shareMenuDetail(app))));
    m_export = new gantrix::PillButton(qs(Words::showInFinder()), false, false);
    // its row's title is beside it on screen only: the name says which folder it shows
    m_export->setAccessibleName(qs(Words::showExtensionFolder()));
    connect(m_export, &QAbstractButton::clicked, this, &ExtrasTab::exportBrowserExtension);
    byHand->addRow(
        new gantrix::SettingsRow(qs(Words::browserExtension()), qs(Words::browserExtensionDetail(app)), m_export));
    column->addWidget(byHand);

    auto *more = new gantrix::SettingsCard(qs(Words::widgetAndShortcuts()));
    more->addRow(new gantrix::SettingsRow(std::nullopt, qs(Words::widgetDetail(app))));
    // the scripting actions: the brantle command's, in place of the Shortcuts app
    more->addRow(new gantrix::SettingsRow(std::nullopt, qs(Words::shortcutsDetail(app))));
    column->addWidget(more);
    column->addStretch(1);

    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        refresh();
    });
}

void ExtrasTab::showRefusal(bool refused)
{
    m_shortcutRow->rowTitle().setDetail(
        qs(refused ? Words::shortcutRefused(m_model.context().product().name) : Words::clipboardShortcutDetail()));
}

QString ExtrasTab::shortcutDetail() const
{
    return m_shortcutRow->rowTitle().detail().value_or(QString());
}

gantrix::ShortcutField &ExtrasTab::shortcutField() const
{
    return *static_cast<gantrix::ShortcutField *>(m_shortcutRow->trailing());
}

void ExtrasTab::refresh()
{
    if (m_shortcutRow->trailing() == nullptr) {
        placeShortcutField();
        return;
    }
    // the same field shows the stored value: it keeps the keyboard, and a screen reader hears the old keys go
    shortcutField().setShortcut(m_model.settings().clipboardShortcut);
}

// A new field joins the end of the keyboard's order: the button shown below it follows it there.
void ExtrasTab::placeShortcutField()
{
    m_shortcutRow->setTrailing(makeShortcutField());
    QWidget::setTabOrder(m_shortcutRow->trailing(), m_export);
}

// Placing the tab in the window orders its stops afresh, by when each was made.
void ExtrasTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shortcutRow->trailing() != nullptr) {
        QWidget::setTabOrder(m_shortcutRow->trailing(), m_export);
    }
}

gantrix::ShortcutField *ExtrasTab::makeShortcutField()
{
    return new gantrix::ShortcutField(
        Words::clipboardShortcut(),
        m_model.settings().clipboardShortcut,
        false,
        [this](std::optional<gantrix::Shortcut> shortcut) {
            m_model.editSettings([&shortcut](BrantleSettings &settings) {
                settings.clipboardShortcut = std::move(shortcut);
            });
        },
        false);
}

void ExtrasTab::exportBrowserExtension()
{
    const gantrix::MacCalls &mac = m_model.desktop().mac;
    BrowserExtension::exportTo(BrowserExtension::resourceFolder(),
        m_model.context().folders().app / std::string(BrowserExtension::exportName),
        m_model.scheme(),
        mac.reveal);
}

} // namespace brantle
