// The general tab of the settings window.
#include "Brantle/GeneralTab.h"

#include <utility>

#include <QShowEvent>
#include <QVBoxLayout>

#include "Brantle/BrantleModel.h"
#include "Brantle/DefaultCard.h"
#include "Brantle/FallbackChoice.h"
#include "Brantle/StopUsingSheet.h"
#include "Brantle/Updater.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/AppContext.h"
#include "GantrixUI/GlassBasics.h"
#include "GantrixUI/InkLabel.h"
#include "GantrixUI/SettingsCard.h"
#include "GantrixUI/Tokens.h"
#include "GantrixUI/WindowPieces.h"

namespace brantle
{

namespace
{

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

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
    auto *column = new QVBoxLayout(this);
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

    // 6. opening at login: an autostart entry while on, none while off
    auto *login = new gantrix::SettingsCard;
    m_login = new gantrix::SettingsSwitch(qs(gantrix::Copy::Settings::openAtLogin()),
        std::nullopt,
        gantrix::Binding<bool>{[this] {
                                   return m_loginStatus == gantrix::LoginItem::Status::on
                                       || m_loginStatus == gantrix::LoginItem::Status::needsApproval;
                               },
            [this](const bool &on) {
                setLogin(on);
            }});
    login->addRow(m_login);
    column->addWidget(login);

    // 7. updates
    auto *updates = new gantrix::SettingsCard;
    const bool configured = m_updater && m_updater->controller() != nullptr;
    m_check = new gantrix::PillButton(qs(gantrix::Copy::Settings::checkForUpdates()), false, false);
    m_check->setEnabled(m_updater && m_updater->canCheck());
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        if (m_updater) {
            m_updater->checkForUpdatesAction();
        }
    });
    if (m_updater) {
        connect(m_updater, &Updater::canCheckChanged, m_check, &QWidget::setEnabled);
    }
    updates->addRow(new gantrix::SettingsRow(qs(gantrix::Copy::Settings::updates()),
        qs(configured ? gantrix::Copy::Settings::updatesDetail() : gantrix::Copy::Settings::updatesNotSetUp()),
        m_check));
    column->addWidget(updates);
    column->addStretch(1);

    // a switch changed elsewhere (the tray panel, the widget) shows here at once
    model.subscribeSettings(this, [this](const BrantleSettings &settings) {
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
    m_sheet->open();
}

void GeneralTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || !m_model) {
        return;
    }
    // each time the tab appears: the current handlers, and the login item as the desktop has it now
    m_model->refreshDefaultStatus();
    readLogin();
}

void GeneralTab::readLogin()
{
    if (!m_model || !m_model->system().mac.loginStatus) {
        return;
    }
    m_loginStatus = m_model->system().mac.loginStatus();
    m_login->refresh();
}

void GeneralTab::setLogin(bool on)
{
    if (!m_model) {
        return;
    }
    const gantrix::MacCalls &mac = m_model->system().mac;
    try {
        mac.setLogin(on);
        m_loginError.reset();
    } catch (const std::exception &) {
        m_loginError = gantrix::Copy::Settings::loginFailed();
    }
    m_login->rowTitle().setDetail(m_loginError ? std::optional(qs(*m_loginError)) : std::nullopt);
    // the switch shows what the desktop holds afterwards, not what was asked
    readLogin();
}

} // namespace brantle
