// GeneralTab: the default-browser card, web fallback, pause, behaviour switches, tray icon and login item.
#pragma once

#include <QPointer>
#include <QWidget>

#include "Brantle/settings/StopUsingSheet.h"

namespace gantrix
{
class GeneralSettingsTab;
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

/// The general tab: the default-browser card, the web fallback and pause, the behaviour switches, the tray icon and
/// stopping, above the kit's rows for opening at login and updates. Shows the model's state as it changes; writes
/// through its settings.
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
    /// The kit's tab that holds the cards above its own login and updates rows.
    gantrix::GeneralSettingsTab &kitTab() const { return *m_kit; }
    gantrix::MenuBarIconCard &iconCard() const { return *m_icon; }
    FallbackPicker &fallback() const { return *m_fallback; }
    gantrix::PillButton &stopButton() const { return *m_stop; }
    /// The stop-using sheet while it is shown.
    StopUsingSheet *stopSheet() const { return m_sheet; }
    /// Shows the stop-using sheet (the Stop Using… button).
    void askStop();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<BrantleModel> m_model;
    QPointer<Updater> m_updater;
    DefaultCard *m_card = nullptr;
    FallbackPicker *m_fallback = nullptr;
    gantrix::SettingsSwitch *m_pause = nullptr;
    gantrix::SettingsSwitch *m_clean = nullptr;
    gantrix::SettingsSwitch *m_history = nullptr;
    gantrix::SettingsSwitch *m_notice = nullptr;
    gantrix::MenuBarIconCard *m_icon = nullptr;
    gantrix::PillButton *m_stop = nullptr;
    QPointer<StopUsingSheet> m_sheet;
    gantrix::GeneralSettingsTab *m_kit = nullptr;
};

} // namespace brantle
