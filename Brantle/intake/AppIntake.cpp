// Link intake of the application delegate: links from other processes and the command line, own-scheme commands,
// continued web pages and opened files.
#include <filesystem>
#include <variant>

#include <nlohmann/json.hpp>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/intake/LinkIntake.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/HandOffQueue.h"
#include "BrantleCore/OwnURL.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Text.h"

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

} // namespace

AppDelegate::Sender AppDelegate::senderOf(std::optional<int> pid)
{
    // the link arrived now: looking at its sender's processes takes time that is not the link's
    const double arrival = uptime();
    if (!pid || *pid <= 0) {
        return Sender{std::nullopt, std::nullopt, arrival};
    }
    // only what the kernel says about the process counts, never what the caller says about itself
    return Sender{pid, m_desktop.senderApp(*pid), arrival};
}

void AppDelegate::openArrived(const std::vector<std::string> &uris,
    const Sender &sender,
    const platform::Activation &activation)
{
    // all or none, before anything is routed or held
    const std::vector<gantrix::Url> links = LinkIntake::acceptedAll(uris, model().scheme());
    // the click's tokens go with its links, each of which waits for its turn on the road
    m_arriving = std::make_shared<HandOffQueue::Click>(HandOffQueue::Click{activation});
    // the first link arrived when the hand-over did, before its sender was looked up; each later one after it
    bool first = true;
    for (const gantrix::Url &url : links) {
        const double arrival = first && sender.arrivalUptime ? *sender.arrivalUptime : uptime();
        first = false;
        const Keys keys = Keys::fromEventFlags(heldFlags());
        if (url.isFileUrl()) {
            openURLs({url});
            continue;
        }
        eventArrived(sender, url, keys, arrival);
    }
    // nothing of this click waits for the road (a command, a file, a refused link): its feedback ends now
    if (m_arriving->waiting == 0) {
        completeStartup(activation);
    }
    m_arriving.reset();
}

void AppDelegate::eventArrived(const Sender &sender, const gantrix::Url &url, Keys keys, double arrivalUptime)
{
    Source source;
    if (sender.app) {
        source.value = Source::App{*sender.app};
    }
    model().road().debugLog(nlohmann::json{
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
    showSettings(std::nullopt, m_arriving ? m_arriving->activation : platform::Activation{});
}

void AppDelegate::deliver(const Request &request, double arrivalUptime)
{
    // the road starts at a later turn of the event loop, so the sender has its answer at once
    if (m_arriving) {
        ++m_arriving->waiting;
    }
    if (m_launched) {
        m_handOffs->push(HandOffQueue::Item{request, false, arrivalUptime, m_arriving});
        return;
    }
    m_pending.emplace_back(request, arrivalUptime);
    m_pendingClicks.push_back(m_arriving);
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
