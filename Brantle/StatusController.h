#pragma once

#include <functional>
#include <optional>
#include <string>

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
    /// Tells the user something went wrong that they should know of (a change that could not be saved): kept for
    /// the panel to show, and shown by the tray item while it is visible.
    void showNotice(std::string text);
    /// The notice last given; none before the first.
    const std::optional<std::string> &notice() const { return m_notice; }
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
    std::optional<std::string> m_notice;
    int m_trayAppearances = 0;
};

} // namespace brantle
