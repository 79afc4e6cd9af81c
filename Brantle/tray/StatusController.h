// StatusController: the tray icon marked when paused or not default, and the panel a click opens.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include "GantrixUI/foundation/StatusGlyph.h"

class QPainter;
class QRectF;
class QSystemTrayIcon;

namespace gantrix
{
class MenuBarPanel;
}

namespace platform
{
class StatusNotifierItem;
struct Activation;
} // namespace platform

namespace brantle
{

class BrantleModel;
class PanelView;

/// The tray icon and the panel it opens: the fork glyph, marked while routing is paused or while this program is
/// not the default browser, with a tooltip saying which; a click opens or closes the panel. The item is our own
/// StatusNotifierItem while a D-Bus tray holds it (so a tray that starts later gets it), else Qt's tray icon
/// (XEmbed trays). On a desktop where no tray has come `trayGrace` after the start it says so in the log once and
/// the program keeps working (it is reached by starting it again).
class StatusController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusController)

public:
    /// How long a tray may take to come before the log says there is none.
    static constexpr std::chrono::seconds trayGrace{5};

    /// What the icon shows for one state.
    struct IconState {
        std::optional<gantrix::StatusGlyph::Mark> mark;
        std::string tooltip;
        bool operator==(const IconState &) const = default;
    };

    /// The tray item for the model, with its glyph, tooltip and panel; `openSettings` opens the settings window,
    /// brought forward with the activation of the panel's Settings click.
    StatusController(BrantleModel &model,
        std::function<void(const platform::Activation &)> openSettings,
        QObject *parent = nullptr);
    ~StatusController() override;

    /// The mark and tooltip for a state: not being the default browser wins over being paused.
    static IconState iconState(bool paused, bool isDefault, const std::string &product);
    /// The fork glyph `side` pixels square in black on clear (only its alpha counts), described by the program's
    /// `CFBundleName` when it has one.
    static gantrix::TemplateImage icon(int side);
    /// Draws the fork into `rect` (its width sets the unit: width / 18).
    static void drawIcon(QPainter &painter, const QRectF &rect);
    /// The tray icon for a state: the glyph at the tray's usual sizes in `ink`, with the state's mark, ringed by a
    /// halo of the contrasting colour (trays that show pixels as given may have a panel of any colour).
    static QIcon trayIcon(std::optional<gantrix::StatusGlyph::Mark> mark, const QColor &ink);
    /// The symbolic icon theme name of a state's glyph, which D-Bus tray hosts recolour for their panel.
    static QString trayIconName(std::optional<gantrix::StatusGlyph::Mark> mark);

    /// The glyph's colour on a desktop (`XDG_CURRENT_DESKTOP`): white on the always-dark top bars of GNOME and its
    /// kin, else the desktop's text colour `text`, as its panels follow the desktop's colours.
    static QColor trayInk(const std::string &desktop, const QColor &text);

    /// How the tray host (`host`: the program holding the StatusNotifierWatcher, empty when unknown) gets the
    /// glyph: the themed symbolic name it recolours for its panel, with pixmaps in `trayInk`; a host known to show
    /// a themed icon as it is drawn (waybar, whose default bar is dark) gets only pixmaps, light ones.
    struct TrayLook {
        QColor ink;
        bool themedName = true;
        bool operator==(const TrayLook &) const = default;
    };
    static TrayLook trayLook(const std::string &desktop, const QString &host, const QColor &text);

    /// Whether this desktop shows tray icons: an XEmbed tray or a StatusNotifierItem host on the session bus.
    static bool trayAvailable();

    /// Sets the glyph and tooltip for a state.
    void refreshIcon(bool paused, bool isDefault);
    /// What the icon shows now.
    const IconState &shownState() const { return m_state; }
    /// The tooltip the tray item carries now.
    QString toolTip() const;

    /// The icon's click: closes the panel when open; else reads the default handlers afresh, then opens it.
    void toggle();
    /// Opens the panel (after reading the default handlers afresh), as the end of the first run does.
    void showPanel();
    /// Closes the panel when open.
    void closePanel();
    /// How often the panel was opened.
    int panelShown() const { return m_panelShown; }
    /// The panel window and its content.
    gantrix::MenuBarPanel &panel() const { return *m_panel; }
    PanelView &panelView() const { return *m_view; }

    /// Shows or hides the tray item; the settings then learn the new visibility.
    void setVisible(bool visible);
    /// True while the tray item is meant to be shown.
    bool isVisible() const { return m_visible; }
    /// True while a tray shows the item: it is meant to be shown and this desktop has a tray.
    bool showsInTray() const { return m_visible && trayAvailable(); }
    /// Writes a visibility the settings do not have yet into them; an equal one writes nothing.
    void visibilityChanged(bool visible);

    /// Tells the user something went wrong that they should know of (a change that could not be saved): kept, and
    /// shown by the tray item while it is visible.
    void showNotice(std::string text);
    /// The notice last given; none before the first.
    const std::optional<std::string> &notice() const { return m_notice; }
    /// A tray appeared (late, or restarted): the item is shown there afresh.
    void trayAppeared();
    /// How often a tray appeared.
    int trayAppearances() const { return m_trayAppearances; }
    /// The D-Bus tray item.
    platform::StatusNotifierItem &item() const { return *m_item; }
    /// Where the tray host last said its icon is, when it said.
    const std::optional<QPoint> &hostPoint() const { return m_hostPoint; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyIcon();
    /// The state's themed name where its icon is installed, else empty; looked up once per theme change.
    QString installedName(std::optional<gantrix::StatusGlyph::Mark> mark);
    void routeTray();

    QPointer<BrantleModel> m_model;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<platform::StatusNotifierItem> m_item;
    std::optional<QPoint> m_hostPoint;
    std::unique_ptr<gantrix::MenuBarPanel> m_panel;
    PanelView *m_view = nullptr;
    std::optional<std::pair<bool, bool>> m_shown; ///< the (paused, isDefault) pair last drawn
    QHash<QString, bool> m_installedNames; ///< whether each themed name is installed, until the theme changes
    IconState m_state;
    bool m_visible = false;
    int m_panelShown = 0;
    std::optional<std::string> m_notice;
    int m_trayAppearances = 0;
};

} // namespace brantle
