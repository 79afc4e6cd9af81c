// The tray icon's panel and its notices in their named states.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QLayout>
#include <QVBoxLayout>

#include "Brantle/BrantleModel.h"
#include "Brantle/DefaultCard.h"
#include "Brantle/gallery/AppGallery.h"
#include "GantrixKit/Palette.h"
#include "GantrixUI/AppContext.h"
#include "testsupport/DesktopEntries.h"
#include "testsupport/FakeAccessibility.h"
#include "testsupport/FakeAppRegistry.h"
#include "testsupport/FakeAppleScript.h"
#include "testsupport/FakeLauncher.h"

namespace gallery
{

namespace
{

constexpr const char *selfID = "com.gantrix.Brantle";

/// A fake desktop with this program and two browsers, and a model over it that never changes a real handler.
class TrayDesktop
{
public:
    TrayDesktop()
        : m_context(selfID, gantrix::AccentPair::brantle(), config(), std::vector<std::string>{"brantle"}, false)
    {
        addApp(selfID, "Brantle");
        addApp("org.mozilla.firefox", "Firefox");
        addApp("org.chromium.Chromium", "Chromium");
        brantle::SystemCalls calls;
        calls.mac.isLive = false;
        calls.setHandler = [](const std::string &, const std::string &, brantle::HandlerCompletion done) {
            done(nullptr);
        };
        calls.beep = [] {};
        brantle::DesktopServices desktop{registry, launcher, accessibility, appleScript, [] {
                                             return std::vector<std::string>{};
                                         }};
        model = std::make_unique<brantle::BrantleModel>(m_context, brantle::DebugOptions{}, calls, desktop);
    }

    /// Web links held by `app` (a bundle identifier) or by nobody.
    void setDefault(const std::optional<std::string> &app)
    {
        model->setStatus(brantle::DefaultStatus{app, app, selfID});
    }

    testsupport::FakeAppRegistry registry;
    testsupport::FakeLauncher launcher;
    testsupport::FakeAccessibility accessibility;
    testsupport::FakeAppleScript appleScript;
    std::unique_ptr<brantle::BrantleModel> model;

private:
    static gantrix::OwnerConfig config()
    {
        gantrix::OwnerConfig config;
        config.info = {{"CFBundleDisplayName", "Brantle"}, {"BrantleURLScheme", "brantle"}};
        return config;
    }

    void addApp(const std::string &id, const std::string &name)
    {
        const char *data = std::getenv("XDG_DATA_HOME");
        const std::filesystem::path folder = std::filesystem::path(data ? data : "/tmp") / "applications";
        platform::DesktopApp app;
        app.desktopId = id + ".desktop";
        app.name = name;
        app.path = testsupport::writeDesktopEntry(folder,
            id,
            name,
            "/bin/true",
            "%u",
            "x-scheme-handler/http;x-scheme-handler/https;")
                       .string();
        app.exec = "/bin/true %u";
        registry.add(std::move(app), {"http", "https"});
    }

    gantrix::AppContext m_context;
};

/// A stage, and the desktop and model its pieces are drawn from, kept alive together.
class ModelStage final : public QWidget
{
public:
    ModelStage(QSize size, ColorScheme scheme)
        : desktop(std::make_unique<TrayDesktop>())
        , stage(new Stage(size, scheme, {}))
    {
        setFixedSize(size);
        stage->setParent(this);
        gantrix::ViewEnv::setOffscreen(stage, true);
    }
    ~ModelStage() override
    {
        // the pieces go before the model they watch
        delete stage;
    }
    ModelStage(const ModelStage &) = delete;
    ModelStage &operator=(const ModelStage &) = delete;

    std::unique_ptr<TrayDesktop> desktop;
    Stage *stage;
};

using Build = std::function<void(QWidget &stage, TrayDesktop &desktop)>;

Render render(std::string piece, std::string state, QSize size, Build build)
{
    return Render{std::move(piece), std::move(state), [size, build](ColorScheme scheme) {
                      auto stage = std::make_unique<ModelStage>(size, scheme);
                      build(*stage->stage, *stage->desktop);
                      // a column of pieces sets its own height
                      if (QLayout *column = stage->stage->layout(); column && column->hasHeightForWidth()) {
                          const QSize fitted(size.width(), column->totalHeightForWidth(size.width()));
                          stage->stage->setFixedSize(fitted);
                          stage->setFixedSize(fitted);
                      }
                      stage->show();
                      QCoreApplication::processEvents();
                      return std::unique_ptr<QWidget>(std::move(stage));
                  }};
}

/// The card in one form, with web links held by `holder`, on a stage of the panel's width.
Render defaultCard(std::string state, bool compact, std::optional<std::string> holder)
{
    return render("default-card",
        std::move(state),
        QSize(compact ? 380 : 520, 100),
        [compact, holder](QWidget &stage, TrayDesktop &desktop) {
            desktop.setDefault(holder);
            auto *column = new QVBoxLayout(&stage);
            column->setContentsMargins(18, 18, 18, 18);
            column->addWidget(new brantle::DefaultCard(*desktop.model, compact));
            column->addStretch();
        });
}

} // namespace

std::vector<Render> trayRenders()
{
    return {
        defaultCard("compact-default", true, std::string(selfID)),
        defaultCard("compact-other", true, std::string("org.mozilla.firefox")),
        defaultCard("compact-none", true, std::nullopt),
        defaultCard("full-default", false, std::string(selfID)),
        defaultCard("full-other", false, std::string("org.chromium.Chromium")),
    };
}

} // namespace gallery
