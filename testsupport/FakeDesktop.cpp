// FakeDesktop: the one made-up desktop a model runs on outside a real session, for tests, galleries and benchmarks.
#include "testsupport/FakeDesktop.h"

#include <cstdlib>

#include "GantrixKit/AppContext.h"
#include "GantrixKit/Palette.h"
#include "testsupport/DesktopEntries.h"

namespace testsupport
{

namespace fs = std::filesystem;

const platform::DesktopApp &FakeDesktop::addApp(const std::string &desktopId,
    const std::string &name,
    const std::vector<std::string> &schemes,
    const fs::path &folder,
    const std::string &icon)
{
    // Each scheme becomes one entry ending in ';': {"http", "https"} gives
    // "x-scheme-handler/http;x-scheme-handler/https;", and no schemes give an empty MIME list.
    std::string mime;
    for (const std::string &scheme : schemes) {
        mime += "x-scheme-handler/" + scheme + ";";
    }
    fs::path where = folder;
    // With no folder given, the entry goes to $XDG_DATA_HOME/applications, or to /tmp/applications
    // when that variable is unset.
    if (where.empty()) {
        const char *data = std::getenv("XDG_DATA_HOME");
        where = fs::path(data != nullptr ? data : "/tmp") / "applications";
    }
    platform::DesktopApp app;
    // The identifier gets the ".desktop" suffix here, while writeDesktopEntry is handed it bare.
    app.desktopId = desktopId + ".desktop";
    app.name = name;
    app.path = writeDesktopEntry(where, desktopId, name, "/bin/true", "%u", mime).string();
    app.icon = icon;
    app.exec = "/bin/true %u";
    // The returned reference is the registry's copy, not the local app, which is moved away.
    return registry.add(std::move(app), schemes);
}

brantle::DesktopServices FakeDesktop::services()
{
    // Each lambda captures this and reads the fields when called, so a test can change running,
    // pids or windowOwners after taking the services.
    brantle::DesktopServices calls{registry, launcher, accessibility, appleScript, [this] {
                                       return running;
                                   }};
    // The transparent std::less<> comparator lets a string_view look up the map without building a
    // std::string.
    calls.pidsOf = [this](std::string_view appId) {
        const auto found = pids.find(appId);
        return found == pids.end() ? std::vector<int>{} : found->second;
    };
    calls.windowOwners = [this] {
        return windowOwners;
    };
    calls.mac.isLive = false;
    calls.mac.loginStatus = [] {
        return gantrix::LoginItem::Status::off;
    };
    calls.mac.setLogin = [](bool) {
        return gantrix::Expected<void>();
    };
    calls.mac.openLoginItems = [] {};
    calls.mac.quit = [] {};
    calls.mac.open = [](const gantrix::Url &) {};
    calls.mac.reveal = [](const std::vector<fs::path> &) {};
    // Panels answer at once as cancelled: an empty selection to open, no path to save.
    calls.mac.openPanel = [](const gantrix::OpenAsk &, const gantrix::OpenAnswer &answer) {
        answer({});
    };
    calls.mac.savePanel = [](const gantrix::SaveAsk &, const gantrix::SaveAnswer &answer) {
        answer(std::nullopt);
    };
    // A handler change completes at once with an empty result, which the header takes as success.
    calls.setHandler = [](const std::string &, const std::string &, brantle::HandlerCompletion done) {
        done({});
    };
    calls.beep = [] {};
    return calls;
}

std::unique_ptr<gantrix::AppContext> brantleContext(const std::map<std::string, std::string> &moreInfo)
{
    gantrix::OwnerConfig config;
    // std::map::insert keeps existing keys, so moreInfo can add entries but never replaces the
    // display name or the URL scheme.
    config.info = {{"CFBundleDisplayName", "Brantle"}, {"BrantleURLScheme", "brantle"}};
    config.info.insert(moreInfo.begin(), moreInfo.end());
    return std::make_unique<gantrix::AppContext>("com.gantrix.Brantle",
        gantrix::AccentPair::brantle(),
        config,
        std::vector<std::string>{"brantle"},
        false);
}

} // namespace testsupport
