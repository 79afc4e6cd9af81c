#include "Brantle/Placeholders.h"

#include <filesystem>
#include <utility>

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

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

// A column of texts and a row of buttons, the shape of every placeholder content.
QWidget *card(const std::vector<std::string> &texts,
    const std::vector<std::pair<std::string, std::function<void()>>> &buttons)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (const std::string &text : texts) {
        auto *label = new QLabel(QString::fromStdString(text));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const auto &[title, action] : buttons) {
        auto *button = new QPushButton(QString::fromStdString(title));
        QObject::connect(button, &QPushButton::clicked, button, action);
        row->addWidget(button);
    }
    column->addLayout(row);
    return content;
}

} // namespace

/// The platform window of a placeholder glass window: reports its closing, closes on Escape when asked.
class PlaceholderFrame final : public QWidget
{
public:
    PlaceholderFrame(PlaceholderGlassWindow *owner, bool closesOnEscape)
        : m_owner(owner)
        , m_closesOnEscape(closesOnEscape)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        m_owner->closed();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_closesOnEscape && event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    PlaceholderGlassWindow *m_owner;
    bool m_closesOnEscape;
};

PlaceholderGlassWindow::PlaceholderGlassWindow(bool resizable, bool closesOnEscape)
    : m_resizable(resizable)
    , m_closesOnEscape(closesOnEscape)
{
}

PlaceholderGlassWindow::~PlaceholderGlassWindow()
{
    delete m_window;
}

void PlaceholderGlassWindow::show(const std::string &title,
    std::function<void()> closeAction,
    const std::function<QWidget *()> &build,
    int width,
    int height)
{
    if (closeAction) {
        m_closeAction = std::move(closeAction);
    }
    if (!m_window) {
        auto *frame = new PlaceholderFrame(this, m_closesOnEscape);
        auto *layout = new QVBoxLayout(frame);
        if (build) {
            layout->addWidget(build());
        }
        if (m_resizable) {
            frame->resize(width, height);
        } else {
            frame->setFixedSize(width, height);
        }
        m_window = frame;
    }
    m_window->setWindowTitle(QString::fromStdString(title));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PlaceholderGlassWindow::close()
{
    if (m_window && m_window->isVisible()) {
        m_window->close();
    }
}

bool PlaceholderGlassWindow::isVisible() const
{
    return m_window && m_window->isVisible();
}

void PlaceholderGlassWindow::closed()
{
    if (m_closeAction) {
        // a copy: the action may show or close this window again
        const auto action = m_closeAction;
        action();
    }
}

PlaceholderPickerPanel::PlaceholderPickerPanel() = default;

PlaceholderPickerPanel::~PlaceholderPickerPanel()
{
    delete m_menu;
}

void PlaceholderPickerPanel::show(const PickerRequest &request, QPoint at)
{
    m_last = request;
    delete m_menu;
    m_menu = new QMenu;
    for (const Browsers::Choice &choice : request.choices) {
        QAction *action = m_menu->addAction(QString::fromStdString(choice.title));
        QObject::connect(action, &QAction::triggered, m_menu, [this, target = choice.target, request] {
            if (model) {
                model->choose(target, request, false);
            }
        });
    }
    m_menu->popup(at);
}

PlaceholderStatusController::PlaceholderStatusController(BrantleModel &model, std::function<void()> openSettings)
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
            m_model->system.mac.quit();
        }
    });
    // without a tray (a headless session) there is nothing to draw
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray->setIcon(appIcon(model.selfID()));
    }
    m_tray->setToolTip(QString::fromStdString(productName(model)));
    m_tray->setContextMenu(m_menu);
}

PlaceholderStatusController::~PlaceholderStatusController()
{
    delete m_tray;
    delete m_menu;
}

void PlaceholderStatusController::setVisible(bool visible)
{
    m_visible = visible;
    if (!m_tray->icon().isNull()) {
        m_tray->setVisible(visible);
    }
}

void PlaceholderStatusController::showPanel()
{
    ++m_panelShown;
    m_menu->popup(QCursor::pos());
}

PlaceholderSettingsWindow::PlaceholderSettingsWindow(BrantleModel &model)
    : m_model(&model)
{
}

void PlaceholderSettingsWindow::show()
{
    m_window.show(
        Words::settings(),
        {},
        [model = m_model] {
            if (!model) {
                return new QWidget;
            }
            const std::string name = productName(*model);
            const std::string state = model->status().isBrantle()
                ? Words::isDefault(name)
                : Words::otherIsDefault(
                    model->status().other() ? model->appName(*model->status().other()) : Words::noBrowser());
            return card({state},
                {{Words::makeDefault(),
                     [model] {
                         if (model) {
                             model->makeDefault();
                         }
                     }},
                    {Words::giveBack(model->previousBrowserName()), [model] {
                         if (model) {
                             model->giveBackWeb();
                         }
                     }}});
        },
        760,
        560);
}

QWidget *placeholderOnboardingView(BrantleModel &model, std::function<void(bool openAtLogin, bool toBrowsers)> finish)
{
    QPointer<BrantleModel> weak(&model);
    return card({productName(model), Words::isDefaultDetail()},
        {{Words::makeDefault(),
             [weak] {
                 if (weak) {
                     weak->makeDefault();
                 }
             }},
            {Words::done(), [finish = std::move(finish)] {
                 finish(true, false);
             }}});
}

QWidget *placeholderLostDefaultView(BrantleModel &model, std::function<void()> close)
{
    QPointer<BrantleModel> weak(&model);
    const std::string name = productName(model);
    const auto other = model.status().other();
    return card({Words::lostTitle(other ? model.appName(*other) : Words::anotherApp()), Words::lostDetail(name)},
        {{Words::notNow(), close}, {Words::askAgain(), [weak, close] {
                                        if (weak) {
                                            weak->makeDefault();
                                        }
                                        close();
                                    }}});
}

QWidget *placeholderAccessView(BrantleModel &model, std::function<void()> close)
{
    return card({Words::accessWhy(productName(model))}, {{Words::done(), std::move(close)}});
}

PlaceholderHotKeys &PlaceholderHotKeys::shared()
{
    static PlaceholderHotKeys service;
    return service;
}

std::set<std::string> PlaceholderHotKeys::bind(const std::map<std::string, gantrix::Shortcut> &bindings,
    std::function<void(const std::string &name)> handler)
{
    m_bindings = bindings;
    m_handler = std::move(handler);
    std::set<std::string> refused;
    for (const auto &[name, shortcut] : bindings) {
        refused.insert(name);
    }
    return refused;
}

void PlaceholderHotKeys::press(const std::string &name) const
{
    if (m_handler && m_bindings.contains(name)) {
        m_handler(name);
    }
}

} // namespace brantle
