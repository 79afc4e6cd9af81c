#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "Brantle/StopUsingSheet.h"
#include "GantrixUI/LoginItems.h"

namespace gantrix
{
class MenuBarIconCard;
class PillButton;
class SettingsRow;
class SettingsSwitch;
} // namespace gantrix

namespace brantle
{

class BrantleModel;
class DefaultCard;
class FallbackPicker;
class Updater;

/// The general tab: the default-browser card, the web fallback and pause, the behaviour switches, the tray icon,
/// stopping, opening at login and updates. Shows the model's state as it changes; writes through its settings.
class GeneralTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralTab)

public:
    /// The tab on `model`; `updater` none when updates are not set up.
    GeneralTab(BrantleModel &model, Updater *updater, QWidget *parent = nullptr);

    DefaultCard &defaultCard() const { return *m_card; }
    gantrix::SettingsSwitch &pauseSwitch() const { return *m_pause; }
    gantrix::SettingsSwitch &cleanSwitch() const { return *m_clean; }
    gantrix::SettingsSwitch &historySwitch() const { return *m_history; }
    gantrix::SettingsSwitch &noticeSwitch() const { return *m_notice; }
    gantrix::SettingsSwitch &loginSwitch() const { return *m_login; }
    gantrix::MenuBarIconCard &iconCard() const { return *m_icon; }
    FallbackPicker &fallback() const { return *m_fallback; }
    gantrix::PillButton &stopButton() const { return *m_stop; }
    gantrix::PillButton &checkButton() const { return *m_check; }
    /// The text under the login switch after a failed change; none otherwise.
    const std::optional<std::string> &loginError() const { return m_loginError; }
    /// The stop-using sheet while it is shown.
    StopUsingSheet *stopSheet() const { return m_sheet; }
    /// Shows the stop-using sheet (the Stop Using… button).
    void askStop();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readLogin();
    void setLogin(bool on);

    QPointer<BrantleModel> m_model;
    QPointer<Updater> m_updater;
    DefaultCard *m_card = nullptr;
    FallbackPicker *m_fallback = nullptr;
    gantrix::SettingsSwitch *m_pause = nullptr;
    gantrix::SettingsSwitch *m_clean = nullptr;
    gantrix::SettingsSwitch *m_history = nullptr;
    gantrix::SettingsSwitch *m_notice = nullptr;
    gantrix::SettingsSwitch *m_login = nullptr;
    gantrix::MenuBarIconCard *m_icon = nullptr;
    gantrix::PillButton *m_stop = nullptr;
    gantrix::PillButton *m_check = nullptr;
    QPointer<StopUsingSheet> m_sheet;
    std::optional<gantrix::LoginItem::Status> m_loginStatus;
    std::optional<std::string> m_loginError;
};

} // namespace brantle
