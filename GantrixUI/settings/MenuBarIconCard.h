// MenuBarIconCard: the settings card that shows or hides the tray icon, with a way to quit while it is hidden.
#pragma once

#include <QString>
#include <QWidget>

namespace gantrix
{

class GlowSwitch;
class PillButton;
class SettingsRow;
class SettingsSwitch;

/// A settings card of two rows: the "Show in the menu bar" switch with its detail (a click anywhere on the row
/// flips it) and, only while the icon is hidden, a row holding the quit button.
class MenuBarIconCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarIconCard)
public:
    MenuBarIconCard(const QString &app, bool isOn, QWidget *parent = nullptr);

    /// Shows the host's value.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    GlowSwitch *toggle() const;
    /// The switch's row.
    SettingsSwitch *switchRow() const { return m_switch; }
    /// The quit button, shown only while the icon is hidden.
    PillButton *quitButton() const { return m_quit; }

Q_SIGNALS:
    /// The user flipped the switch; the host stores the value and calls `setOn`.
    void toggled(bool on);

private:
    bool m_on;
    SettingsSwitch *m_switch;
    SettingsRow *m_quitRow;
    PillButton *m_quit;
};

} // namespace gantrix
