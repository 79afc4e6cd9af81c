// The kit's settings tabs and GeneralSettingsTab, with host rows, login and updates.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "GantrixUI/foundation/LoginItems.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace gantrix
{

class PillButton;
class SettingsRow;
class SettingsSwitch;

/// The kit's own settings tabs, known by their raw values "general" and "about".
enum class SettingsTab {
    general,
    about,
};

namespace SettingsTabs
{
/// The defaults key where a host may keep the last tab's raw value (the kit itself never reads or writes it).
inline constexpr std::string_view defaultsKey = "settings.tab";
/// "general" or "about".
std::string_view rawValue(SettingsTab tab);
/// The tab whose raw value is exactly `raw` (no trimming, same letter case); none for anything else.
[[nodiscard]] std::optional<SettingsTab> parse(std::string_view raw);
/// The tab's chip title ("General", "About").
QString title(SettingsTab tab);
} // namespace SettingsTabs

/// What the host tells the General tab about software updates.
struct UpdatesState {
    bool configured = false; ///< this build has an updater
    bool canCheck = false; ///< a check can start now
    std::function<void()> check; ///< starts a check
};

/// The kit's General tab: the host's own rows first, then "Open at login" (an XDG autostart entry) when offered,
/// and the updates row. Glass cards inside a settings shell (`ViewEnv::settingsGlass`), else a plain form. The
/// login status is read from the environment's system calls each time the tab is shown, and again after each
/// change, so the switch always shows what the desktop holds.
class GeneralSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsTab)
public:
    /// `extra` (may be none) is the host's rows; the tab owns it.
    GeneralSettingsTab(UpdatesState updates, bool offersLoginItem, QWidget *extra = nullptr, QWidget *parent = nullptr);
    ~GeneralSettingsTab() override;

    /// Whether a check can start now (the one part of the updates state that changes).
    void setCanCheck(bool canCheck);

    /// The last status read; none before the tab was first shown.
    std::optional<LoginItem::Status> login() const { return m_login; }
    /// The text of the last failed change; none after a success or before any attempt.
    std::optional<QString> loginError() const { return m_loginError; }
    /// The login switch: on while the status is on or waiting for approval.
    bool loginSwitch() const;
    /// Turns opening at login on or off as the switch does, then reads the status back.
    void setLoginSwitch(bool on);
    /// Reads the login item's status again, for a change made elsewhere while the tab is shown.
    void readLogin();
    /// Whether the glass cards (else the plain form) are shown.
    bool glass() const { return m_glass; }
    /// The "Check for Updates" button of the shown presentation.
    QAbstractButton *checkButton() const { return m_check; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    void buildGlass(QVBoxLayout *column);
    void buildPlain(QVBoxLayout *column);
    void opensLoginItems(QAbstractButton *button);
    void checksForUpdates(QAbstractButton *button);
    QString updatesDetail() const;
    void sync();

    UpdatesState m_updates;
    bool m_offersLoginItem;
    QPointer<QWidget> m_extra;
    std::optional<LoginItem::Status> m_login;
    std::optional<QString> m_loginError;
    bool m_glass = false;

    QPointer<QWidget> m_body;
    QPointer<SettingsSwitch> m_glassSwitch;
    QPointer<QWidget> m_approval; ///< the approval row (glass) or form row (plain)
    QPointer<QCheckBox> m_plainSwitch;
    QPointer<QWidget> m_plainError;
    QPointer<QAbstractButton> m_check;
};

} // namespace gantrix
