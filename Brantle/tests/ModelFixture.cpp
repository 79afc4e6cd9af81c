#include "Brantle/tests/ModelFixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "GantrixKit/Palette.h"
#include "testsupport/DesktopEntries.h"

namespace brantle::test
{

namespace
{

namespace fs = std::filesystem;

// the event loop needs an application object; a GUI one, so that icons can be drawn
void ensureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "BrantleAppTests";
        static char *argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
}

fs::path freshRoot()
{
    static std::atomic<int> counter{0};
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "model";
    for (char &c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const fs::path root = fs::temp_directory_path() / ("brantle-model-tests-" + std::to_string(::getpid()))
        / (name + "-" + std::to_string(counter++));
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

} // namespace

gantrix::Url url(std::string_view text)
{
    return gantrix::Url::parse(text).value();
}

ModelFixture::ModelFixture()
    : m_home(freshRoot())
{
    ensureApplication();
    const std::vector<std::pair<std::string, fs::path>> folders{
        {"HOME", m_home},
        {"XDG_CONFIG_HOME", m_home / ".config"},
        {"XDG_DATA_HOME", m_home / ".local/share"},
        {"XDG_CACHE_HOME", m_home / ".cache"},
    };
    for (const auto &[name, folder] : folders) {
        const char *old = std::getenv(name.c_str());
        m_savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        fs::create_directories(folder);
        ::setenv(name.c_str(), folder.c_str(), 1);
    }
    fs::create_directories(applications());
}

ModelFixture::~ModelFixture()
{
    m_model.reset();
    m_context.reset();
    for (const auto &[name, value] : m_savedEnvironment) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::error_code ignored;
    fs::remove_all(m_home, ignored);
}

fs::path ModelFixture::appFolder() const
{
    return m_home / ".config" / selfID;
}

fs::path ModelFixture::applications() const
{
    return m_home / ".local/share/applications";
}

const platform::DesktopApp &ModelFixture::addApp(const std::string &desktopId,
    const std::string &name,
    const std::vector<std::string> &schemes,
    const fs::path &folder)
{
    std::string mime;
    for (const std::string &scheme : schemes) {
        mime += "x-scheme-handler/" + scheme + ";";
    }
    const fs::path path = testsupport::writeDesktopEntry(folder.empty() ? applications() : folder,
        desktopId,
        name,
        "/bin/true",
        "%u",
        mime);
    platform::DesktopApp app;
    app.desktopId = desktopId + ".desktop";
    app.name = name;
    app.path = path.string();
    app.exec = "/bin/true %u";
    return registry.add(std::move(app), schemes);
}

void ModelFixture::writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ModelFixture::readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SystemCalls ModelFixture::recordingCalls()
{
    const std::shared_ptr<Recorded> log = recorded;
    SystemCalls calls;
    calls.mac.isLive = false;
    calls.mac.loginStatus = [] {
        return gantrix::LoginItem::Status::off;
    };
    calls.mac.setLogin = [log](bool on) {
        log->setLogin.push_back(on);
    };
    calls.mac.openLoginItems = [] {};
    calls.mac.quit = [log] {
        ++log->quits;
    };
    calls.mac.open = [log](const gantrix::Url &url) {
        log->opened.push_back(url.absoluteString());
    };
    calls.mac.reveal = [](const std::vector<fs::path> &) {};
    calls.mac.openPanel = [log](const gantrix::OpenAsk &ask) {
        log->openPanels.push_back(ask);
        return log->panelAnswer;
    };
    calls.mac.savePanel = [](const gantrix::SaveAsk &) {
        return std::optional<fs::path>();
    };
    calls.setHandler = [log](const std::string &app, const std::string &scheme, HandlerCompletion done) {
        log->setHandler.emplace_back(app, scheme);
        if (log->refuseWith) {
            done(std::make_exception_ptr(DefaultHandlerSeam::Refused(*log->refuseWith)));
        } else {
            done(nullptr);
        }
    };
    calls.beep = [log] {
        ++log->beeps;
    };
    return calls;
}

BrantleModel &ModelFixture::makeModel(DebugOptions debug)
{
    if (!m_model) {
        if (!m_context) {
            gantrix::OwnerConfig config;
            config.info = {{"CFBundleDisplayName", "Brantle"}, {"BrantleURLScheme", "brantle"}};
            m_context = std::make_unique<gantrix::AppContext>(selfID,
                gantrix::AccentPair::brantle(),
                config,
                std::vector<std::string>{"brantle"},
                false);
        }
        BrantleModel::Desktop desktop;
        desktop.registry = &registry;
        desktop.launcher = &launcher;
        desktop.accessibility = &accessibility;
        desktop.appleScript = &appleScript;
        desktop.runningApps = [this] {
            return running;
        };
        m_model = std::make_unique<BrantleModel>(*m_context, std::move(debug), recordingCalls(), std::move(desktop));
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
