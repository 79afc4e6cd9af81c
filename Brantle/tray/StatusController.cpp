// StatusController: the tray icon drawn for its state, the item it uses and the panel it opens.
#include "Brantle/tray/StatusController.h"

#include <utility>

#include <nlohmann/json.hpp>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/tray/PanelView.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Copy.h"
#include "GantrixUI/foundation/Tokens.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "Platform/ActivationToken.h"
#include "Platform/Launcher.h"
#include "Platform/StatusNotifierItem.h"

namespace brantle
{

namespace
{

// the sizes trays ask for, in pixels
constexpr int traySizes[] = {16, 22, 24, 32};

std::string productName(const BrantleModel &model)
{
    return model.context().product().name;
}

} // namespace

StatusController::StatusController(BrantleModel &model,
    std::function<void(const platform::Activation &)> openSettings,
    QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_tray(std::make_unique<QSystemTrayIcon>())
    , m_item(std::make_unique<platform::StatusNotifierItem>(QString::fromStdString(model.selfID())))
{
    QPointer<StatusController> self(this);
    const auto close = [self] {
        if (self) {
            self->closePanel();
        }
    };
    const auto settings = [self, openSettings = std::move(openSettings)] {
        if (!self) {
            return;
        }
        // The click was the panel's: a Wayland desktop lets the settings take the focus with a token of the
        // panel's surface and that click, which some compositors accept only while the panel still has the keys;
        // so the settings come forward before the panel goes.
        const platform::Activation click{platform::ActivationToken::fresh(self->m_panel->panel()->windowHandle()), {}};
        if (openSettings) {
            openSettings(click);
        }
        if (self) {
            self->closePanel();
        }
    };
    m_view = new PanelView(model, settings, close);
    m_panel = std::make_unique<gantrix::MenuBarPanel>(m_tray.get(), m_view);
    gantrix::ViewEnv::setAccent(m_panel->panel(), gantrix::Accent(model.context().accent()));
    // the window lists and assistive technology name the panel after the program
    m_panel->panel()->setWindowTitle(QString::fromStdString(productName(model)));
    // Settings' key, as in every window of the program: the panel is the one shown while Settings is closed
    auto *settingsKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), m_panel->panel());
    settingsKey->setContext(Qt::WindowShortcut);
    connect(settingsKey, &QShortcut::activated, this, settings);

    m_item->setTitle(QString::fromStdString(productName(model)));
    // the panel opens beside the icon where the tray says where that is
    m_panel->anchor = [this]() -> std::optional<QRect> {
        if (m_hostPoint) {
            const QScreen *screen = QGuiApplication::screenAt(*m_hostPoint);
            if (screen == nullptr) {
                screen = QGuiApplication::primaryScreen();
            }
            if (screen != nullptr) {
                return gantrix::MenuBarPanel::hostAnchor(*m_hostPoint, screen->availableGeometry());
            }
        }
        return m_panel->itemAnchor();
    };

    // the tray reports clicks of either button as an activation; the middle button is no toggle
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
            m_hostPoint.reset();
            toggle();
        }
    });
    connect(m_item.get(), &platform::StatusNotifierItem::activated, this, [this](std::optional<QPoint> at) {
        m_hostPoint = at;
        toggle();
    });
    connect(m_item.get(), &platform::StatusNotifierItem::registeredChanged, this, [this](bool registered) {
        routeTray();
        // a new host may draw the glyph differently
        if (registered && m_shown) {
            applyIcon();
        }
    });

    // the glyph follows paused and the default role, each compared with what is shown before drawing again
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &settings) {
        if (m_model) {
            refreshIcon(settings.paused, m_model->status().isBrantle());
        }
    });
    model.subscribe(&BrantleModel::statusChanged, this, [this](const DefaultStatus &status) {
        if (m_model) {
            refreshIcon(m_model->settings().paused, status.isBrantle());
        }
    });

    // a tray often comes a moment after the program (a panel started in the same session): only one that has not
    // come by then is worth a word. Without a tray the program keeps routing; starting it again opens the settings
    auto *grace = new QTimer(this);
    grace->setObjectName(QStringLiteral("trayGrace"));
    grace->setSingleShot(true);
    connect(grace, &QTimer::timeout, this, [this] {
        if (m_model && !trayAvailable()) {
            m_model->log().info("no system tray: the icon appears when one does; start the program again to open "
                                "Settings");
        }
    });
    grace->start(trayGrace);
    // a panel started after this program, or restarted, brings a new StatusNotifierItem watcher; the item
    // registers with it by itself
    connect(m_item.get(), &platform::StatusNotifierItem::watcherAppeared, this, &StatusController::trayAppeared);
    // a tray glyph is drawn in the desktop's text colour: a new palette redraws it
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

StatusController::~StatusController()
{
    // the panel's content watches the model: it goes first, with its window
    m_panel.reset();
    m_item.reset();
}

bool StatusController::trayAvailable()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        return true;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr
        && bus.interface()->isServiceRegistered(platform::StatusNotifierItem::watcherService()).value();
}

StatusController::IconState StatusController::iconState(bool paused, bool isDefault, const std::string &product)
{
    if (!isDefault) {
        return {gantrix::StatusGlyph::Mark::attention, Words::notDefaultTip(product)};
    }
    if (paused) {
        return {gantrix::StatusGlyph::Mark::paused, product};
    }
    return {std::nullopt, product};
}

void StatusController::drawIcon(QPainter &painter, const QRectF &rect)
{
    // drawn in the glyph's own 18-unit square, y downwards
    const double u = rect.width() / 18;
    const auto at = [&rect, u](double x, double y) {
        return QPointF(rect.left() + x * u, rect.top() + y * u);
    };
    QPainterPath left;
    left.moveTo(at(8, 16.5));
    left.lineTo(at(8, 10));
    left.cubicTo(at(8, 6.5), at(4.5, 5.5), at(4.5, 2));
    QPainterPath right;
    right.moveTo(at(8, 10));
    right.cubicTo(at(8, 6), at(13.5, 5.5), at(13.5, 2));
    QPen pen(Qt::black, 1.8 * u, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(left);
    painter.drawPath(right);
    painter.restore();
}

gantrix::TemplateImage StatusController::icon(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawIcon(painter, QRectF(0, 0, side, side));
    painter.end();
    const nlohmann::json info = gantrix::Bundle::mainInfo();
    std::string description;
    if (info.is_object() && info.contains("CFBundleName") && info["CFBundleName"].is_string()) {
        description = info["CFBundleName"].get<std::string>();
    }
    return {std::move(image), std::move(description)};
}

QIcon StatusController::trayIcon(std::optional<gantrix::StatusGlyph::Mark> mark, const QColor &ink)
{
    QIcon tray;
    for (const int side : traySizes) {
        // these trays do not tint, and their panel colour is unknown: the glyph carries its own contrast
        const QImage image = gantrix::StatusGlyph::image(StatusController::icon(side), mark).image;
        tray.addPixmap(QPixmap::fromImage(gantrix::StatusGlyph::standalone(image, ink)));
    }
    return tray;
}

QString StatusController::trayIconName(std::optional<gantrix::StatusGlyph::Mark> mark)
{
    if (!mark) {
        return QStringLiteral("com.gantrix.Brantle.Tray-symbolic");
    }
    return *mark == gantrix::StatusGlyph::Mark::paused ? QStringLiteral("com.gantrix.Brantle.Tray.Paused-symbolic")
                                                       : QStringLiteral("com.gantrix.Brantle.Tray.Attention-symbolic");
}

QColor StatusController::trayInk(const std::string &desktop, const QColor &text)
{
    // trays here show the pixels as given, and these desktops keep their top bar dark in every theme
    const QStringList names = QString::fromStdString(desktop).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        for (const char *dark : {"GNOME", "Unity", "Pantheon"}) {
            if (name.compare(QLatin1String(dark), Qt::CaseInsensitive) == 0) {
                return Qt::white;
            }
        }
    }
    return text;
}

StatusController::TrayLook
StatusController::trayLook(const std::string &desktop, const QString &host, const QColor &text)
{
    // these hosts draw a symbolic icon in its file's own dark grey, whatever their panel
    for (const char *plain : {"waybar"}) {
        if (host == QLatin1String(plain)) {
            return {Qt::white, false};
        }
    }
    return {trayInk(desktop, text), true};
}

void StatusController::refreshIcon(bool paused, bool isDefault)
{
    const std::pair<bool, bool> state{paused, isDefault};
    if (m_shown == state || !m_model) {
        return;
    }
    m_shown = state;
    m_state = iconState(paused, isDefault, productName(*m_model));
    applyIcon();
}

void StatusController::applyIcon()
{
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    const TrayLook look = trayLook(desktop.toStdString(), m_item->watcherProgram(), text);
    m_tray->setIcon(trayIcon(m_state.mark, trayInk(desktop.toStdString(), text)));
    m_tray->setToolTip(QString::fromStdString(m_state.tooltip));
    m_item->setIcon(look.themedName ? installedName(m_state.mark) : QString(), trayIcon(m_state.mark, look.ink));
    // hosts read the item out by its title: the glyph's own description, which says when routing is paused
    const std::string product = m_model ? productName(*m_model) : m_state.tooltip;
    const std::string described = m_state.mark
        ? gantrix::Copy::MenuBar::marked(product, *m_state.mark == gantrix::StatusGlyph::Mark::paused)
        : product;
    m_item->setTitle(QString::fromStdString(described));
    // the tooltip is the state's one line, nothing under it
    m_item->setToolTip(QString::fromStdString(m_state.tooltip), QString());
}

QString StatusController::installedName(std::optional<gantrix::StatusGlyph::Mark> mark)
{
    // a host finds the themed name only where it is installed; elsewhere it shows the pixmaps
    const QString name = trayIconName(mark);
    auto found = m_installedNames.find(name);
    if (found == m_installedNames.end()) {
        const bool installed = !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
            QStringLiteral("icons/hicolor/scalable/apps/") + name + QStringLiteral(".svg"))
                                    .isEmpty();
        found = m_installedNames.insert(name, installed);
    }
    return *found ? name : QString();
}

void StatusController::routeTray()
{
    // one icon at a time: Qt's own while no D-Bus tray holds ours, nor is about to. Qt's own is an X11 (XEmbed)
    // icon: elsewhere there is no such tray, and showing it only makes Qt look for that tray's X11 signal
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    m_tray->setVisible(x11 && m_visible && !m_item->isRegistered() && !m_item->isPending());
}

QString StatusController::toolTip() const
{
    return m_tray->toolTip();
}

void StatusController::toggle()
{
    if (m_panel->isShown()) {
        m_panel->close();
        return;
    }
    if (m_model) {
        m_model->role().refreshDefaultStatus();
    }
    const bool wasShown = m_panel->isShown();
    m_panel->toggle();
    if (!wasShown && m_panel->isShown()) {
        ++m_panelShown;
    }
}

void StatusController::showPanel()
{
    if (m_model) {
        m_model->role().refreshDefaultStatus();
    }
    m_panel->show();
    ++m_panelShown;
}

void StatusController::closePanel()
{
    m_panel->close();
}

void StatusController::setVisible(bool visible)
{
    m_visible = visible;
    m_item->setVisible(visible);
    routeTray();
    visibilityChanged(m_visible);
}

void StatusController::visibilityChanged(bool visible)
{
    if (m_model && m_model->settings().showIcon != visible) {
        m_model->editSettings([visible](BrantleSettings &settings) {
            settings.showIcon = visible;
        });
    }
}

void StatusController::showNotice(std::string text)
{
    m_notice = std::move(text);
    if (m_item->isRegistered() && m_model) {
        m_item->showMessage(QString::fromStdString(productName(*m_model)), QString::fromStdString(*m_notice));
    } else if (m_tray->isVisible() && m_model) {
        m_tray->showMessage(QString::fromStdString(productName(*m_model)),
            QString::fromStdString(*m_notice),
            QSystemTrayIcon::Warning);
    }
}

void StatusController::trayAppeared()
{
    // the D-Bus item registers with the new watcher by itself; Qt's tray icon docks into a new XEmbed tray itself
    ++m_trayAppearances;
    routeTray();
}

bool StatusController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        m_installedNames.clear();
        applyIcon();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace brantle
