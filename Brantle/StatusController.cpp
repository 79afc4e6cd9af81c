// Stand-in of the status controller: a tray icon with a menu; the real piece replaces this file.
#include "Brantle/StatusController.h"

#include <filesystem>
#include <utility>

#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "Brantle/BrantleModel.h"
#include "BrantleCore/Words.h"
#include "BuildPaths.h"
#include "GantrixUI/AppContext.h"

namespace brantle
{

namespace
{

std::string productName(const BrantleModel &model)
{
    return model.context().product().name;
}

QIcon appIcon(const std::string &id)
{
    const QIcon themed = QIcon::fromTheme(QString::fromStdString(id));
    if (!themed.isNull()) {
        return themed;
    }
    for (const std::filesystem::path &folder : {std::filesystem::path(BRANTLE_SOURCE_DIR) / "Brantle/Resources",
             std::filesystem::path(BRANTLE_INSTALL_DATADIR)}) {
        const auto file = folder / (id + ".svg");
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            return QIcon(QString::fromStdString(file.string()));
        }
    }
    return QIcon::fromTheme(QStringLiteral("web-browser"));
}

} // namespace

StatusController::StatusController(BrantleModel &model, std::function<void()> openSettings)
    : m_model(&model)
    , m_tray(new QSystemTrayIcon)
    , m_menu(new QMenu)
{
    QAction *pause = m_menu->addAction(QString::fromStdString(Words::statePaused()));
    pause->setCheckable(true);
    QObject::connect(m_menu, &QMenu::aboutToShow, pause, [this, pause] {
        pause->setChecked(m_model && m_model->settings().paused);
    });
    QObject::connect(pause, &QAction::triggered, m_menu, [this](bool paused) {
        if (m_model) {
            m_model->editSettings([paused](BrantleSettings &settings) {
                settings.paused = paused;
            });
        }
    });
    QAction *settings = m_menu->addAction(QString::fromStdString(Words::settingsEllipsis()));
    QObject::connect(settings, &QAction::triggered, m_menu, [openSettings = std::move(openSettings)] {
        if (openSettings) {
            openSettings();
        }
    });
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QString::fromStdString(Words::quit(productName(model))));
    QObject::connect(quit, &QAction::triggered, m_menu, [this] {
        if (m_model) {
            m_model->system().mac.quit();
        }
    });
    // without a tray (a headless session) there is nothing to draw until one appears
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray->setIcon(appIcon(model.selfID()));
    } else {
        static bool told = false;
        if (!std::exchange(told, true)) {
            model.log().info("no system tray: the icon appears when one does; start the program again to open "
                             "Settings");
        }
    }
    // a panel started after this program, or restarted, brings a new StatusNotifierItem watcher
    auto *watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
        QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForRegistration,
        m_menu);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, m_menu, [this] {
        trayAppeared();
    });
    m_tray->setToolTip(QString::fromStdString(productName(model)));
    m_tray->setContextMenu(m_menu);
}

StatusController::~StatusController()
{
    delete m_tray;
    delete m_menu;
}

void StatusController::setVisible(bool visible)
{
    m_visible = visible;
    if (!m_tray->icon().isNull()) {
        m_tray->setVisible(visible);
    }
}

void StatusController::showNotice(std::string text)
{
    m_notice = std::move(text);
    if (m_tray->isVisible() && m_model) {
        m_tray->showMessage(QString::fromStdString(productName(*m_model)),
            QString::fromStdString(*m_notice),
            QSystemTrayIcon::Warning);
    }
}

void StatusController::trayAppeared()
{
    ++m_trayAppearances;
    if (m_tray->icon().isNull() && m_model) {
        m_tray->setIcon(appIcon(m_model->selfID()));
    }
    if (m_visible) {
        // shown afresh, so the new tray hears of the item
        m_tray->hide();
        m_tray->show();
    }
}

void StatusController::showPanel()
{
    ++m_panelShown;
    m_menu->popup(QCursor::pos());
}

} // namespace brantle
