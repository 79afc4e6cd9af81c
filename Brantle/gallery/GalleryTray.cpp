// The tray icon's panel and its notices in their named states.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "Brantle/gallery/AppGallery.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/notices/AccessView.h"
#include "Brantle/notices/LostDefaultView.h"
#include "Brantle/pieces/Banner.h"
#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/tray/PanelView.h"
#include "BrantleCore/HostPattern.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Palette.h"
#include "GantrixUI/flow/PermissionStep.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/glass/GlassWindow.h"
#include "GantrixUI/glass/MenuBarPanel.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/PanelMotion.h"
#include "GantrixUI/tests/PanelFrames.h"
#include "testsupport/FakeDesktop.h"

namespace gallery
{

namespace
{

constexpr const char *selfID = "com.gantrix.Brantle";

/// A fake desktop with this program and two browsers, and a model over it that never changes a real handler.
class TrayDesktop : public testsupport::FakeDesktop
{
    // made before the model and gone after it
    std::unique_ptr<gantrix::AppContext> m_context = testsupport::brantleContext();
    brantle::DesktopServices m_calls = services();

public:
    TrayDesktop()
    {
        addApp(selfID, "Brantle");
        addApp("org.mozilla.firefox", "Firefox");
        addApp("org.chromium.Chromium", "Chromium");
        addApp("org.gnome.Evolution", "Evolution");
        addApp("org.telegram.desktop", "Telegram");
        model = std::make_unique<brantle::BrantleModel>(*m_context, brantle::DebugOptions{}, m_calls);
    }

    /// `count` links of the last hour, newest first, each with its own road: a rule, a pick that was remembered
    /// above the row of the picker that asked, a link sent back that nothing else could open, another rule, and the
    /// fallback for a long address.
    void setLinks(std::size_t count)
    {
        brantle::Rule work;
        work.hosts = {brantle::HostPattern("gitlab.example.com", true)};
        work.destination = open("org.chromium.Chromium");
        brantle::Rule news;
        news.hosts = {brantle::HostPattern("news.example.org", true)};
        news.destination = open("org.mozilla.firefox");
        brantle::Rule docs;
        docs.hosts = {brantle::HostPattern("docs.example.net", true)};
        docs.destination = open("org.mozilla.firefox");
        model->editSettings([&](brantle::BrantleSettings &settings) {
            settings.rules = {work, news, docs};
        });
        using brantle::Why;
        struct Road {
            std::string link; ///< a number is added to links that end in "/" or "="
            Why why;
            brantle::Destination destination;
            std::optional<std::string> sender = std::nullopt; ///< else a mail or chat program
            bool remembered = false;
        };
        const brantle::Destination firefox = open("org.mozilla.firefox");
        const std::vector<Road> roads{
            {"https://gitlab.example.com/team/project/-/merge_requests/", Why{Why::Rule{work.id}}, work.destination},
            {"https://docs.example.net/guide", Why{Why::Picked{}}, firefox, std::nullopt, true},
            {"https://docs.example.net/guide",
                Why{Why::Fallback{}},
                brantle::Destination{brantle::Destination::Picker{}}},
            {"https://video.example.com/watch?v=",
                Why{Why::Bounced{"org.chromium.Chromium"}},
                brantle::Destination{brantle::Destination::Nowhere{}},
                "org.chromium.Chromium"},
            {"https://news.example.org/2026/12/", Why{Why::Rule{news.id}}, firefox},
            {"https://www.a-rather-long-address-for-a-shop.example.co.uk/checkout?step=",
                Why{Why::Fallback{}},
                firefox},
        };
        const auto now = std::chrono::system_clock::now();
        brantle::LinkHistory history;
        for (std::size_t i = 0; i < count; ++i) {
            const Road &road = roads[i % roads.size()];
            // the picker's row is of the same click as the pick above it, a moment before
            const bool asked = std::holds_alternative<brantle::Destination::Picker>(road.destination.value);
            const std::size_t click = asked ? i - 1 : i;
            const std::string link =
                road.link.ends_with('/') || road.link.ends_with('=') ? road.link + std::to_string(40 + i) : road.link;
            history.entries.emplace_back(now - std::chrono::minutes(7 * click) - std::chrono::seconds(asked ? 20 : 0),
                link,
                brantle::Source{brantle::Source::App{
                    road.sender.value_or(click % 2 == 0 ? "org.gnome.Evolution" : "org.telegram.desktop")}},
                brantle::Decision{*gantrix::Url::parse(link), road.destination, road.why},
                road.remembered ? std::optional(docs.id) : std::nullopt);
        }
        model->setHistory(std::move(history));
    }

    /// Web links held by `app` (a bundle identifier) or by nobody.
    void setDefault(const std::optional<std::string> &app)
    {
        model->setStatus(brantle::DefaultStatus{app, app, selfID});
    }

    std::unique_ptr<brantle::BrantleModel> model;

private:
    static brantle::Destination open(const std::string &app)
    {
        return brantle::Destination{brantle::Destination::Open{brantle::Target{app, std::nullopt, false, false}}};
    }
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

/// The card in one form, with web links held by `holder`, on a stage as wide as its place: the tray panel's for the
/// compact form, the first-run page's (528 between its margins) for the full one.
Render defaultCard(std::string state, bool compact, std::optional<std::string> holder)
{
    return render("default-card",
        std::move(state),
        QSize(compact ? 380 : 528 + 2 * 18, 100),
        [compact, holder](QWidget &stage, TrayDesktop &desktop) {
            desktop.setDefault(holder);
            auto *column = new QVBoxLayout(&stage);
            column->setContentsMargins(18, 18, 18, 18);
            column->addWidget(new brantle::DefaultCard(*desktop.model, compact));
            column->addStretch();
        });
}

/// What is wrong with where a banner's symbol stands (empty when nothing is): its middle on the middle of the
/// capitals of the text's first line, read on the text's first letter (a capital).
std::string symbolOnTheFirstLine(const QWidget &stage, const QImage &image, const brantle::Banner &banner)
{
    const auto *symbol = banner.findChild<QWidget *>(QStringLiteral("symbol"));
    const QLabel *text = banner.textLabel();
    if (symbol == nullptr || text->text().isEmpty() || !text->text().front().isUpper()) {
        return "no symbol, or no capital to begin the banner's text";
    }
    const QFontMetrics metrics(text->font());
    const std::optional<QRect> capital =
        inkBox(stage, image, *text, QRect(0, 0, metrics.horizontalAdvance(text->text().front()), metrics.height()));
    const std::optional<QRect> mark = inkBox(stage, image, *symbol);
    if (!capital || !mark) {
        return "the banner's symbol or first letter is not drawn";
    }
    // twice the middles, to keep the half points
    const int apart = (mark->top() + mark->bottom()) - (capital->top() + capital->bottom());
    if (std::abs(apart) > 2) {
        return "the banner's symbol stands " + std::to_string(apart / 2.0) + " off the middle of its first line";
    }
    return "";
}

/// The tray panel in its window's glass, with `links` recent links.
Render panel(std::string state, std::size_t links, bool isDefault, bool paused)
{
    Render made = render("tray-panel",
        std::move(state),
        QSize(brantle::PanelView::panelWidth + 40, 100),
        [links, isDefault, paused](QWidget &stage, TrayDesktop &desktop) {
            desktop.setDefault(isDefault ? std::optional<std::string>(selfID) : "org.mozilla.firefox");
            desktop.setLinks(links);
            desktop.model->editSettings([paused](brantle::BrantleSettings &settings) {
                settings.paused = paused;
            });
            // the panel's own window, drawn here as a piece of the stage
            auto *window = new gantrix::MenuWindow;
            window->setParent(&stage);
            window->setWindowFlags(Qt::Widget);
            auto *hosted = new QVBoxLayout(window);
            hosted->setContentsMargins(0, 0, 0, 0);
            hosted->addWidget(new brantle::PanelView(*desktop.model, {}, {}));
            auto *column = new QVBoxLayout(&stage);
            // the glass 20 inside the stage, its shadow's room around it
            column->setContentsMargins(QMargins(20, 20, 20, 20) - window->shadowRoom());
            column->addWidget(window);
        });
    // "On" or "Paused" is the switch's own label, with the switch's room before its track; a banner's symbol stands
    // on its first line
    made.probe = [](QWidget &stage, const QImage &image, ColorScheme) -> std::string {
        const auto *toggle = stage.findChild<gantrix::GlowSwitch *>();
        if (toggle == nullptr) {
            return "no switch";
        }
        const auto *banner = stage.findChild<brantle::Banner *>();
        return roomBeforeTrack(stage, image, *toggle, *toggle)
            + (banner != nullptr && banner->isVisible() ? symbolOnTheFirstLine(stage, image, *banner) : "");
    };
    return made;
}

/// Keeps a desktop and its model for a panel window, which makes it after its rows so that the rows go first.
class DesktopKeeper final : public QObject
{
public:
    DesktopKeeper(std::unique_ptr<TrayDesktop> kept, QObject *parent)
        : QObject(parent)
        , desktop(std::move(kept))
    {
    }
    std::unique_ptr<TrayDesktop> desktop;
};

/// The tray panel's own window held at a moment of its entrance (grow and fade in milliseconds): its glass, rows and
/// switch are scaled from the middle of its top edge and faded as one, once.
Render panelEntrance(std::string state, int growMs, int fadeInMs)
{
    Render made{"tray-panel", std::move(state), [growMs, fadeInMs](ColorScheme scheme) -> std::unique_ptr<QWidget> {
                    auto desktop = std::make_unique<TrayDesktop>();
                    desktop->setDefault(std::string(selfID));
                    desktop->setLinks(3);
                    auto window = std::make_unique<gantrix::MenuWindow>();
                    gantrix::ViewEnv::setColorScheme(window.get(), scheme);
                    gantrix::ViewEnv::setOffscreen(window.get(), true);
                    auto *view = new brantle::PanelView(*desktop->model, {}, {});
                    auto *hosted = new QVBoxLayout(window.get());
                    hosted->setContentsMargins(0, 0, 0, 0);
                    hosted->addWidget(view);
                    new DesktopKeeper(std::move(desktop), window.get());
                    window->setFixedSize(gantrix::HostedPanel::fittingSize(view).grownBy(window->shadowRoom()));
                    gantrix::Motion::setStillOverride(false);
                    auto *motion = new gantrix::PanelMotion(window.get());
                    motion->show(window.get(), false, false, 0.96, window->growAnchor());
                    PanelFrames::hold(*window, gantrix::PanelLayer::growKey, growMs);
                    PanelFrames::hold(*window, gantrix::PanelLayer::fadeInKey, fadeInMs);
                    gantrix::Motion::setStillOverride(std::nullopt);
                    return window;
                }};
    made.probe = [](QWidget &window, const QImage &, ColorScheme) {
        return PanelFrames::drawnAsItsLayer(window);
    };
    return made;
}

/// A notice window's content with its window's size.
Render notice(std::string piece, std::string state, QSize size, std::function<QWidget *(TrayDesktop &, QWidget &)> make)
{
    return render(std::move(piece), std::move(state), size, [make](QWidget &stage, TrayDesktop &desktop) {
        auto *column = new QVBoxLayout(&stage);
        column->setContentsMargins(0, 0, 0, 0);
        // made on the stage, so pieces that read the look only when built read the stage's
        column->addWidget(make(desktop, stage));
    });
}

/// The access window waiting for the switch; the page reaches the window's 28-point margins, the disc at their top,
/// "Open System Settings" and "Done" ending at the right one, "Done" 16 below the page.
Render accessWaiting()
{
    Render made = notice("access", "waiting", QSize(560, 520), [](TrayDesktop &desktop, QWidget &stage) {
        const auto refused = [] {
            return false;
        };
        return new brantle::AccessView(*desktop.model, {}, refused, &stage);
    });
    made.probe = [](QWidget &stage, const QImage &, ColorScheme) -> std::string {
        const auto *step = stage.findChild<gantrix::PermissionStep *>();
        const auto *card = stage.findChild<QWidget *>(QStringLiteral("steps"));
        const auto *icon = stage.findChild<QWidget *>(QStringLiteral("icon"));
        const QAbstractButton *done = nullptr;
        for (const QAbstractButton *button : stage.findChildren<QAbstractButton *>()) {
            done = button->text() == QStringLiteral("Done") ? button : done;
        }
        if (step == nullptr || card == nullptr || icon == nullptr || done == nullptr) {
            return "no step, card, icon or Done";
        }
        const auto at = [&stage](const QWidget &widget) {
            return QRect(widget.mapTo(&stage, QPoint(0, 0)), widget.size());
        };
        std::string faults;
        const auto expect = [&faults](const char *what, int is, int due) {
            if (is != due) {
                faults += std::string(faults.empty() ? "" : "; ") + what + " at " + std::to_string(is) + ", not "
                    + std::to_string(due);
            }
        };
        expect("the steps card's left edge", at(*card).left(), 28);
        expect("the steps card's right edge", at(*card).right() + 1, 532);
        expect("Open System Settings' right edge", at(*step->openButton()).right() + 1, 532);
        expect("Done's right edge", at(*done).right() + 1, 532);
        expect("Done's top", at(*done).top(), at(*step).bottom() + 1 + 16);
        expect("the disc's top", at(*icon).top(), 28);
        expect("the disc's height", icon->height(), 60);
        return faults;
    };
    return made;
}

} // namespace

std::vector<Render> trayRenders()
{
    return {
        panel("empty", 0, true, false),
        panel("one-link", 1, true, false),
        panel("twenty-links", 20, true, false),
        panel("paused", 3, true, true),
        panel("not-default", 2, false, false),
        panelEntrance("grow-start", 0, 180),
        panelEntrance("fading-in", 2000, 60),
        notice("lost-default",
            "other-browser",
            QSize(460, 230),
            [](TrayDesktop &desktop, QWidget &stage) {
                desktop.setDefault(std::string("org.mozilla.firefox"));
                return new brantle::LostDefaultView(*desktop.model, {}, &stage);
            }),
        notice("lost-default",
            "no-browser",
            QSize(460, 230),
            [](TrayDesktop &desktop, QWidget &stage) {
                desktop.setDefault(std::nullopt);
                return new brantle::LostDefaultView(*desktop.model, {}, &stage);
            }),
        accessWaiting(),
        defaultCard("compact-default", true, std::string(selfID)),
        defaultCard("compact-other", true, std::string("org.mozilla.firefox")),
        defaultCard("compact-none", true, std::nullopt),
        defaultCard("full-default", false, std::string(selfID)),
        defaultCard("full-other", false, std::string("org.chromium.Chromium")),
    };
}

} // namespace gallery
