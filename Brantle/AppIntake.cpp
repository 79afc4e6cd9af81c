// Link intake of the application delegate: links from other processes and the command line, own-scheme commands,
// continued web pages and opened files.
#include <filesystem>
#include <variant>

#include <nlohmann/json.hpp>

#include "Brantle/AppDelegate.h"
#include "Brantle/BrantleModel.h"
#include "BrantleCore/OwnURL.h"
#include "BrantleForward/Programs.h"
#include "GantrixKit/Text.h"
#include "GantrixUI/AppContext.h"
#include "Platform/ProcessIdentity.h"

namespace brantle
{

namespace
{

// Every scheme that begins with this word is the program's own, whichever own scheme is configured: such a link
// is never routed as a link.
constexpr std::string_view ownWord = "brantle";

bool isOwnWord(const std::string &scheme)
{
    return gantrix::Text::lowercased(scheme).starts_with(ownWord);
}

// This application's program files: this one and the forwarder beside it, which is the bus peer of a link clicked
// elsewhere and passes it on for its parent.
std::vector<std::string> ownPrograms()
{
    std::error_code ec;
    const std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();
    if (ec) {
        return {};
    }
    return {self, programs::beside(self, programs::forwarder)};
}

} // namespace

AppDelegate::Sender AppDelegate::senderOf(std::optional<int> pid)
{
    if (!pid || *pid <= 0) {
        return {};
    }
    if (m_services.senderApp) {
        return Sender{pid, m_services.senderApp(*pid)};
    }
    BrantleModel &m = model();
    // only what the kernel says about the process counts, never what the caller says about itself
    const platform::ProcessIdentity identity(*m.desktop().registry, m.selfID(), "/proc", ownPrograms());
    return Sender{pid, identity.senderApp(*pid)};
}

void AppDelegate::openArrived(const std::vector<std::string> &uris,
    const Sender &sender,
    const platform::Activation &activation)
{
    // the click's tokens go with its links: to the model now, or held beside them until launch has finished
    const bool now = m_launched;
    const std::size_t held = m_pending.size();
    m_arriving = activation;
    if (now) {
        model().offerActivation(activation);
    }
    for (const std::string &text : uris) {
        const double arrival = uptime();
        const Keys keys = Keys::fromEventFlags(heldFlags());
        // text from other programs may hold spaces and other bytes a link must escape
        const std::optional<gantrix::Url> url = gantrix::Url::parseEncoding(text);
        if (!url) {
            continue;
        }
        if (url->isFileUrl()) {
            openURLs({*url});
            continue;
        }
        eventArrived(sender, *url, keys, arrival);
    }
    m_arriving = {};
    const bool taken = now ? model().withdrawActivation() : m_pending.size() > held;
    if (!taken) {
        completeStartup(activation);
    }
}

void AppDelegate::eventArrived(const Sender &sender, const gantrix::Url &url, Keys keys, double arrivalUptime)
{
    Source source;
    if (sender.app) {
        source.value = Source::App{*sender.app};
    }
    model().debugLog(nlohmann::json{
        {"event", "arrived"},
        {"senderPID", sender.pid.value_or(-1)},
        {"sender", sender.app.value_or("none")},
        {"launched", m_launched},
    });
    routeURL(url, source, keys, arrivalUptime);
}

void AppDelegate::routeURL(const gantrix::Url &url, const Source &source, Keys keys, double arrivalUptime)
{
    BrantleModel &m = model();
    const std::optional<OwnURL> command = OwnURL::parse(url, m.scheme());
    if (!command) {
        if (isOwnWord(url.scheme())) {
            return;
        }
        deliver(Request{url, source, keys}, arrivalUptime);
        return;
    }
    if (const auto *open = std::get_if<OwnURL::Open>(&command->value)) {
        deliver(Request{open->link, OwnURL::trustedSource(open->source, source), keys}, arrivalUptime);
        return;
    }
    if (const auto *pause = std::get_if<OwnURL::Pause>(&command->value)) {
        // only the widget of this launch knows the key
        if (pause->key && *pause->key == m.widgetKey()) {
            m.editSettings([flag = pause->pause](BrantleSettings &settings) {
                settings.paused = flag;
            });
        }
        return;
    }
    showSettings();
}

void AppDelegate::deliver(const Request &request, double arrivalUptime)
{
    if (m_launched) {
        model().handle(request, false, arrivalUptime);
        return;
    }
    m_pending.emplace_back(request, arrivalUptime);
    m_pendingActivations.push_back(m_arriving);
}

bool AppDelegate::continueUserActivity(const std::optional<gantrix::Url> &webpageURL)
{
    if (!webpageURL) {
        return false;
    }
    Request request{*webpageURL, Source{Source::Handoff{}}, Keys{}};
    deliver(request, uptime());
    return true;
}

bool AppDelegate::willContinueUserActivity(std::string_view type) const
{
    Q_UNUSED(type);
    return true;
}

void AppDelegate::openURLs(const std::vector<gantrix::Url> &urls)
{
    for (const gantrix::Url &url : urls) {
        // web links reach the program through the link road, not as files
        if (!url.isFileUrl()) {
            continue;
        }
        Request request{url, Source{}, Keys::fromEventFlags(heldFlags())};
        deliver(request, uptime());
    }
}

} // namespace brantle
