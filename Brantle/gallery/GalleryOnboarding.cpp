// The first-run window's pages in their named states.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QGuiApplication>

#include "Brantle/gallery/AppGallery.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/onboarding/OnboardingView.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "testsupport/FakeDesktop.h"

namespace
{

using brantle::BrantleModel;
using brantle::OnboardingView;

// The program's own desktop ID. The stage registers it as an application, and when
// Setup::isDefault is set it makes its ".desktop" file the default for both http and https.
constexpr const char *selfID = "com.gantrix.Brantle";

// A desktop of its own for the window: a few browsers, this program, and calls that change nothing.
class OnboardingStage final : public QWidget
{
public:
    // One onboarding picture: the browsers installed besides this program, whether this program
    // already holds the http and https defaults, how many main moves to press before the picture
    // is taken, and an optional edit to the model made before the view exists.
    struct Setup {
        std::vector<std::pair<std::string, std::string>> browsers; ///< desktop ID, name
        bool isDefault = false;
        // Count of main-move presses replayed in the constructor. The states here use 0 to 3; for
        // example, the "no-rule" states use 2.
        int step = 0;
        // Called after the model is built but before the view is made, so settings it changes are
        // already in place when the view first reads the model.
        std::function<void(BrantleModel &)> change;
    };

    // Builds the desktop, then the model, then the view, because each reads the one before it. By
    // the time this body runs, member initialisers have already made m_context and taken m_calls
    // from m_desktop.
    OnboardingStage(gantrix::ColorScheme scheme, const Setup &setup)
    {
        setFixedSize(600, 560);
        gantrix::ViewEnv::setColorScheme(this, scheme);
        for (const auto &[id, name] : setup.browsers) {
            add(id, name, {"http", "https"});
        }
        add(selfID, "Brantle", {"http", "https"});
        if (setup.isDefault) {
            // With isDefault, both schemes point at this program. Otherwise the first listed
            // browser becomes the default. With an empty list no default is set, as in
            // "welcome-no-browsers".
            m_desktop.registry.defaults = {{"http", std::string(selfID) + ".desktop"},
                {"https", std::string(selfID) + ".desktop"}};
        } else if (!setup.browsers.empty()) {
            const std::string first = setup.browsers.front().first + ".desktop";
            m_desktop.registry.defaults = {{"http", first}, {"https", first}};
        }
        // The clipboard is placed in m_calls before the model is constructed from it.
        m_calls.mac.board = QGuiApplication::clipboard();
        m_model = std::make_unique<BrantleModel>(*m_context, brantle::DebugOptions{}, m_calls);
        if (setup.change) {
            setup.change(*m_model);
        }
        // Both callbacks ignore their arguments, so whatever the view reports goes nowhere. The
        // stage is the parent.
        m_view = new OnboardingView(
            *m_model,
            [](bool, bool) {},
            [](bool) {},
            this);
        m_view->setGeometry(rect());
        // The presses happen synchronously, so with step 3 the view has received three main moves
        // before the gallery draws it.
        for (int i = 0; i < setup.step; ++i) {
            m_view->press(brantle::OnboardingFlow::Move::main);
        }
    }

    // QWidget's own destructor would delete this child only after the members are gone, leaving
    // the view alive past m_model, which it was built from. Deleting it here first avoids that.
    ~OnboardingStage() override { delete m_view; }
    OnboardingStage(const OnboardingStage &) = delete;
    OnboardingStage &operator=(const OnboardingStage &) = delete;

private:
    // Registers one application as "<id>.desktop" with a path under /usr/share/applications, an
    // exec line of /bin/true taking %u, and the given URL schemes.
    void add(const std::string &id, const std::string &name, const std::vector<std::string> &schemes)
    {
        platform::DesktopApp app;
        app.desktopId = id + ".desktop";
        app.name = name;
        app.path = "/usr/share/applications/" + id + ".desktop";
        app.exec = "/bin/true %u";
        m_desktop.registry.add(std::move(app), schemes);
    }

    // Declared before m_context and m_calls. Members are initialised in declaration order, so
    // m_desktop exists before m_calls is taken from it.
    testsupport::FakeDesktop m_desktop;
    std::unique_ptr<gantrix::AppContext> m_context = testsupport::brantleContext();
    brantle::DesktopServices m_calls = m_desktop.services();
    std::unique_ptr<BrantleModel> m_model;
    OnboardingView *m_view = nullptr;
};

// A function-local static built on the first call and returned by reference, so every state shares
// the same list.
const std::vector<std::pair<std::string, std::string>> &fourBrowsers()
{
    static const std::vector<std::pair<std::string, std::string>> browsers{
        {"firefox", "Firefox"},
        {"google-chrome", "Google Chrome"},
        {"brave-browser", "Brave"},
        {"vivaldi-stable", "Vivaldi"},
    };
    return browsers;
}

// as many browsers as a well-stocked desktop has: the one row of chips scrolls sideways
const std::vector<std::pair<std::string, std::string>> &twelveBrowsers()
{
    static const std::vector<std::pair<std::string, std::string>> browsers{
        {"firefox", "Firefox"},
        {"google-chrome", "Google Chrome"},
        {"google-chrome-beta", "Google Chrome Beta"},
        {"brave-browser", "Brave"},
        {"vivaldi-stable", "Vivaldi"},
        {"chromium", "Chromium"},
        {"microsoft-edge", "Microsoft Edge"},
        {"microsoft-edge-beta", "Microsoft Edge Beta"},
        {"opera", "Opera"},
        {"firefox-esr", "Firefox ESR"},
        {"org.gnome.Epiphany", "Web"},
        {"librewolf", "LibreWolf"},
    };
    return browsers;
}

// Captures setup by value in the factory. Each call therefore builds a fresh stage from the same
// description, in whichever colour scheme the gallery asks for.
gallery::Render page(std::string state, OnboardingStage::Setup setup)
{
    return {"onboarding", std::move(state), [setup = std::move(setup)](gantrix::ColorScheme scheme) {
                return std::unique_ptr<QWidget>(new OnboardingStage(scheme, setup));
            }};
}

// The fallback browser's chips stay on one line in their capsule, however many there are.
std::string chipsOnOneLine(QWidget &stage, const QImage &image, gantrix::ColorScheme)
{
    // Checks only the first ChipPicker found under the stage. The probe returns an empty string on
    // success and a message on failure.
    const auto *chips = stage.findChild<gantrix::ChipPicker *>();
    if (chips == nullptr || chips->count() == 0) {
        return "no chips";
    }
    // Any height other than the size hint's fails, as it would for a picker wrapped onto extra
    // lines.
    if (chips->height() != chips->sizeHint().height()) {
        return "the chips take " + std::to_string(chips->height()) + " points, more than one line";
    }
    const QWidget &first = *chips->chip(0);
    // Every chip must share the first chip's y, so a single wrapped chip is reported by its index.
    for (int i = 1; i < chips->count(); ++i) {
        if (chips->chip(i)->y() != first.y()) {
            return "chip " + std::to_string(i) + " is on another line";
        }
    }
    // one line drawn: the capsule's border runs under the first chip, and above the capsule lies the page
    const double x = first.x() + first.width() / 2.0;
    const QColor border = gallery::pixelAt(stage, image, *chips, {x, chips->height() - 1.0});
    const QColor page = gallery::pixelAt(stage, image, *chips, {x, -6});
    const int difference = gallery::colorDistance(border, page);
    return difference >= 12 ? "" : "no capsule border under the one line (" + std::to_string(difference) + ")";
}

} // namespace

std::vector<gallery::Render> gallery::onboardingRenders()
{
    // Sets the "web" fallback to a target with no profile, so the pages given this edit open with
    // a browser already chosen.
    const auto browserChosen = [](BrantleModel &model) {
        model.editSettings([](brantle::BrantleSettings &settings) {
            settings.fallbacks["web"] =
                brantle::Fallback{false, brantle::Target{"com.google.Chrome", std::nullopt, false, false}};
        });
    };
    std::vector<gallery::Render> renders{
        page("welcome", {fourBrowsers(), false, 0, {}}),
        page("welcome-no-browsers", {{}, false, 0, {}}),
        page("welcome-long-names",
            {{{"firefox-developer-edition", "Firefox Developer Edition"},
                 {"google-chrome-beta", "Google Chrome Beta"},
                 {"microsoft-edge-dev", "Microsoft Edge Dev"}},
                false,
                0,
                {}}),
        page("default-not-yet", {fourBrowsers(), false, 1, {}}),
        page("default-done", {fourBrowsers(), true, 1, {}}),
        page("no-rule-picker", {fourBrowsers(), true, 2, {}}),
        page("no-rule-browser", {fourBrowsers(), true, 2, browserChosen}),
        page("no-rule-many-browsers",
            {{{"firefox", "Firefox"},
                 {"google-chrome", "Google Chrome"},
                 {"brave-browser", "Brave"},
                 {"vivaldi-stable", "Vivaldi"},
                 {"chromium", "Chromium"},
                 {"microsoft-edge", "Microsoft Edge"},
                 {"opera", "Opera"}},
                true,
                2,
                browserChosen}),
        page("no-rule-twelve-browsers", {twelveBrowsers(), true, 2, browserChosen}),
        page("last-step", {fourBrowsers(), true, 3, {}}),
    };
    // The one-line probe is attached by matching the state name, so only the seven-browser state
    // gets it. Renaming that state drops the check without any error.
    for (gallery::Render &render : renders) {
        if (render.state == "no-rule-many-browsers") {
            render.probe = chipsOnOneLine;
        }
    }
    return renders;
}
