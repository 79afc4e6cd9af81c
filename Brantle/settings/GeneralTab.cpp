// The general tab of the settings window.
#include "Brantle/settings/GeneralTab.h"

#include <utility>

#include <QShowEvent>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/Updater.h"
#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/settings/FallbackPicker.h"
#include "Brantle/settings/StopUsingSheet.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/foundation/FocusReturn.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/GeneralSettingsTab.h"
#include "GantrixUI/settings/MenuBarIconCard.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

// A switch showing one field of the settings and writing only that field.
gantrix::SettingsSwitch *fieldSwitch(QPointer<BrantleModel> model,
    const std::string &title,
    const std::string &detail,
    bool BrantleSettings::*field)
{
    return new gantrix::SettingsSwitch(qs(title),
        qs(detail),
        gantrix::Binding<bool>{[model, field] {
                                   return model && model->settings().*field;
                               },
            [model, field](const bool &on) {
                if (model) {
                    model->editSettings([field, on](BrantleSettings &settings) {
                        settings.*field = on;
                    });
                }
            }});
}

} // namespace

GeneralTab::GeneralTab(BrantleModel &model, Updater *updater, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_updater(updater)
{
    const std::string &app = model.context().product().name;
    // the kit's rows reach the login item through the same calls the model uses
    gantrix::ViewEnv::setMacCalls(this, model.desktop().mac);
    gantrix::ViewEnv::setSettingsGlass(this, true);
    auto *extra = new QWidget;
    auto *column = new QVBoxLayout(extra);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // 1. whether this is the default browser, and where else to set it
    auto *defaults = new QVBoxLayout;
    defaults->setSpacing(8);
    m_card = new DefaultCard(model, false);
    defaults->addWidget(m_card);
    auto *howTo =
        new gantrix::InkLabel(qs(Words::defaultHowTo()), gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    howTo->setWordWrap(true);
    howTo->setContentsMargins(4, 0, 4, 0);
    defaults->addWidget(howTo);
    column->addLayout(defaults);

    // 2. web links no rule matches, and pausing
    auto *routing = new gantrix::SettingsCard;
    m_fallback = new FallbackPicker(model, LinkKind::web());
    routing->addRow(m_fallback);
    m_pause = fieldSwitch(m_model, Words::pauseBrantle(app), Words::pauseDetail(), &BrantleSettings::paused);
    routing->addRow(m_pause);
    column->addWidget(routing);

    // 3. behaviour
    auto *behaviour = new gantrix::SettingsCard;
    m_clean =
        fieldSwitch(m_model, Words::cleanTracking(), Words::cleanTrackingDetail(), &BrantleSettings::cleanTracking);
    m_history = fieldSwitch(m_model, Words::keepHistory(), Words::keepHistoryDetail(), &BrantleSettings::keepHistory);
    m_notice =
        fieldSwitch(m_model, Words::noticeLost(), Words::noticeLostDetail(), &BrantleSettings::noticeLostDefault);
    behaviour->addRow(m_clean);
    behaviour->addRow(m_history);
    behaviour->addRow(m_notice);
    column->addWidget(behaviour);

    // 4. the tray icon
    m_icon = new gantrix::MenuBarIconCard(qs(app), model.settings().showIcon);
    connect(m_icon, &gantrix::MenuBarIconCard::toggled, this, [this](bool on) {
        if (m_model) {
            m_model->editSettings([on](BrantleSettings &settings) {
                settings.showIcon = on;
            });
        }
    });
    column->addWidget(m_icon);

    // 5. stopping
    auto *stopping = new gantrix::SettingsCard;
    m_stop = new gantrix::PillButton(qs(Words::stopUsing()), false, false);
    connect(m_stop, &QAbstractButton::clicked, this, &GeneralTab::askStop);
    stopping->addRow(new gantrix::SettingsRow(qs(Words::stopUsingTitle(app)), qs(Words::stopUsingDetail(app)), m_stop));
    column->addWidget(stopping);

    // the kit's rows below: opening at login (an autostart entry while on, none while off) and updates
    gantrix::UpdatesState updates;
    updates.configured = m_updater && m_updater->controller() != nullptr;
    updates.canCheck = m_updater && m_updater->canCheck();
    updates.check = [updater = m_updater] {
        if (updater) {
            updater->checkForUpdatesAction();
        }
    };
    m_kit = new gantrix::GeneralSettingsTab(std::move(updates), true, extra);
    if (m_updater) {
        connect(m_updater, &Updater::canCheckChanged, m_kit, &gantrix::GeneralSettingsTab::setCanCheck);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_kit);

    // a switch changed elsewhere (the tray panel, the widget) shows here at once
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &settings) {
        for (gantrix::SettingsSwitch *toggle : {m_pause, m_clean, m_history, m_notice}) {
            toggle->refresh();
        }
        m_icon->setOn(settings.showIcon);
    });
}

void GeneralTab::askStop()
{
    if (!m_model || m_sheet) {
        return;
    }
    m_sheet = new StopUsingSheet(*m_model, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // stopping switched opening at login off: the row behind the results says so
    connect(m_sheet, &StopUsingSheet::stopped, m_kit, &gantrix::GeneralSettingsTab::readLogin);
    // Cancel or Escape hands the keys back to the button that asked, in the window brought forward again
    gantrix::FocusReturn::after(m_sheet, [stop = QPointer<QWidget>(m_stop)]() -> QWidget * {
        return stop.data();
    });
    m_sheet->open();
}

void GeneralTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // each time the tab appears the card shows the handlers the desktop has now
    if (!event->spontaneous() && m_model) {
        m_model->role().refreshDefaultStatus();
    }
}

} // namespace brantle
