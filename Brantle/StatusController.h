#pragma once

#include <functional>

#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace brantle
{

class BrantleModel;

/// The status controller: the tray item with pause, settings and quit, and its panel.
class StatusController final
{
public:
    /// The tray item for the model; `openSettings` opens the settings window.
    StatusController(BrantleModel &model, std::function<void()> openSettings);
    ~StatusController();
    StatusController(const StatusController &) = delete;
    StatusController &operator=(const StatusController &) = delete;

    /// Shows or hides the tray item.
    void setVisible(bool visible);
    /// True while the tray item is meant to be shown.
    bool isVisible() const { return m_visible; }
    /// Opens the item's menu at the pointer (in place of the status panel).
    void showPanel();
    /// How often the panel was opened (tests).
    int panelShown() const { return m_panelShown; }
    /// A tray appeared (late, or restarted): the item gets its icon and is shown there.
    void trayAppeared();
    /// How often a tray appeared (tests).
    int trayAppearances() const { return m_trayAppearances; }

private:
    QPointer<BrantleModel> m_model;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    bool m_visible = false;
    int m_panelShown = 0;
    int m_trayAppearances = 0;
};

} // namespace brantle
