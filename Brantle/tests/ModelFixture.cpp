// ModelFixture: a throw-away desktop with fake services and recording calls for model tests, and helpers.
#include "Brantle/tests/ModelFixture.h"

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>

#include "testsupport/QtApplication.h"

namespace brantle::test
{

namespace fs = std::filesystem;

gantrix::Url url(std::string_view text)
{
    return gantrix::Url::parse(text).value();
}

ModelFixture::ModelFixture()
{
    // a GUI application object, so that icons can be drawn
    testsupport::ensureApplication();
    // Creates the config, data, cache and applications folders up front, so the model and the
    // desktop files can be written into them without making parents first.
    for (const fs::path &folder : {m_home.configHome(), m_home.dataHome(), m_home.cacheHome(), m_home.applications()}) {
        fs::create_directories(folder);
    }
}

ModelFixture::~ModelFixture()
{
    // The model was built over references to the context and the desktop services, so it is
    // released before the context, while both still exist.
    m_model.reset();
    m_context.reset();
}

fs::path ModelFixture::appFolder() const
{
    return m_home.configHome() / selfID;
}

fs::path ModelFixture::applications() const
{
    return m_home.applications();
}

DesktopServices ModelFixture::fakeDesktop()
{
    // Each closure keeps its own copy of the shared pointer, so the returned services keep
    // recording into the same `Recorded` for as long as they live.
    const std::shared_ptr<Recorded> log = recorded;
    DesktopServices calls = services();
    calls.mac.board = QGuiApplication::clipboard();
    calls.mac.setLogin = [log](bool on) {
        log->setLogin.push_back(on);
        return gantrix::Expected<void>();
    };
    calls.mac.quit = [log] {
        ++log->quits;
    };
    calls.mac.open = [log](const gantrix::Url &url) {
        log->opened.push_back(url.absoluteString());
    };
    calls.mac.reveal = [log](const std::vector<fs::path> &paths) {
        log->revealed.push_back(paths);
    };
    calls.mac.openPanel = [log](const gantrix::OpenAsk &ask, gantrix::OpenAnswer answer) {
        log->openPanels.push_back(ask);
        log->panelReplies.push_back(std::move(answer));
    };
    calls.setHandler = [log](const std::string &app, const std::string &scheme, HandlerCompletion done) {
        log->setHandler.emplace_back(app, scheme);
        // Answers inside the call: if `refuseWith` holds "no", the pair is logged and `done` gets
        // `refused("no")` before `setHandler` returns.
        if (log->refuseWith) {
            done(DefaultHandlerSeam::refused(*log->refuseWith));
        } else {
            done({});
        }
    };
    calls.beep = [log] {
        ++log->beeps;
    };
    return calls;
}

BrantleModel &ModelFixture::makeModel(DebugOptions debug, std::optional<DesktopServices> desktop)
{
    // Builds only once: later calls return the same model and ignore their arguments until
    // `dropModel`.
    if (!m_model) {
        // The context survives `dropModel`, so a rebuilt model reuses the same context over fresh
        // services.
        if (!m_context) {
            m_context = testsupport::brantleContext();
        }
        m_desktop.reset();
        m_desktop.emplace(desktop ? std::move(*desktop) : fakeDesktop());
        m_model = std::make_unique<BrantleModel>(*m_context, std::move(debug), *m_desktop);
    }
    return *m_model;
}

void ModelFixture::dropModel()
{
    m_model.reset();
}

// ---- link handling ----

std::vector<nlohmann::json> linkLogEvents(const fs::path &file, const std::string &kind)
{
    std::vector<nlohmann::json> found;
    std::istringstream lines(ModelFixture::readFile(file));
    // One JSON event per line: an empty file yields no events, and a line that is not JSON or
    // lacks "event" makes the library throw.
    for (std::string line; std::getline(lines, line);) {
        auto event = nlohmann::json::parse(line);
        if (event.at("event") == kind) {
            found.push_back(std::move(event));
        }
    }
    return found;
}

Rule siteRule(const std::string &host, Destination destination)
{
    Rule rule;
    rule.hosts = {HostPattern(host, true)};
    rule.destination = std::move(destination);
    return rule;
}

} // namespace brantle::test
