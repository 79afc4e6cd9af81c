// AppIntake: links from other processes and the command line, own-scheme commands, continued web pages and files.
#include "Brantle/intake/AppIntake.h"

#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/intake/LinkIntake.h"
#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/DebugLog.h"
#include "Brantle/model/DesktopServices.h"
#include "BrantleCore/OwnURL.h"
#include "GantrixKit/AppContext.h"

namespace brantle
{

// a caller with nothing waiting always has room for a whole call
static_assert(HandOffQueue::Limits{}.perCaller >= BrantleIntentError::maxLinksAtOnce);
static_assert(HandOffQueue::Limits{}.all >= HandOffQueue::Limits{}.perCaller);

AppIntake::AppIntake(AppDelegate &delegate, const DesktopServices &desktop)
    : m_delegate(delegate)
    , m_desktop(desktop)
{
}

BrantleModel &AppIntake::model()
{
    return m_delegate.model();
}

Keys AppIntake::heldKeys() const
{
    return Keys::fromEventFlags(m_desktop.modifierFlags());
}

AppIntake::Sender AppIntake::senderOf(std::optional<int> pid, std::string caller) const
{
    // the link arrived now: looking at its sender's processes takes time that is not the link's
    const double arrival = m_desktop.uptime();
    if (!pid || *pid <= 0) {
        return Sender{std::nullopt, std::nullopt, arrival, std::move(caller)};
    }
    // only what the kernel says about the process counts, never what the caller says about itself
    return Sender{pid, m_desktop.senderApp(*pid), arrival, std::move(caller)};
}

std::string AppIntake::turnOf(std::optional<int> pid, const std::string &caller)
{
    // a connection costs a caller nothing: one process opening many would otherwise take a turn, and a newcomer's
    // place ahead of those served, for each of them
    return !caller.empty() && pid && *pid > 0 ? "process " + std::to_string(*pid) : caller;
}

bool AppIntake::hasRoomFor(const std::string &turn, std::size_t count)
{
    return model().road().queue().hasRoom(turn, count);
}

std::vector<BrantleIntentError> AppIntake::openArrived(const std::vector<std::string> &uris,
    const Sender &sender,
    const platform::Activation &activation)
{
    // each text on its own, before anything is routed or held: one that means nothing costs none of the others
    std::vector<gantrix::Url> links;
    std::vector<BrantleIntentError> dropped;
    for (LinkIntake::Taken &taken : LinkIntake::judgedEach(uris, model().scheme(), model().widgetKey())) {
        if (auto *url = std::get_if<gantrix::Url>(&taken)) {
            links.push_back(std::move(*url));
            continue;
        }
        auto &why = std::get<BrantleIntentError>(taken);
        model().log().info("{}", why.what());
        dropped.push_back(std::move(why));
    }
    if (links.empty() && !dropped.empty()) {
        throw dropped.front();
    }
    // the click's tokens go with its links, each of which waits for its turn on the road
    m_arriving = std::make_shared<HandOffQueue::Click>(HandOffQueue::Click{activation});
    m_arrivingCaller = turnOf(sender.pid, sender.caller);
    Source source;
    if (sender.app) {
        source.value = Source::App{*sender.app};
    }
    // the first link arrived when the hand-over did, before its sender was looked up; each later one after it
    bool first = true;
    for (const gantrix::Url &url : links) {
        const double arrival = first && sender.arrivalUptime ? *sender.arrivalUptime : m_desktop.uptime();
        first = false;
        const Keys keys = heldKeys();
        if (url.isFileUrl()) {
            openURLs({url});
            continue;
        }
        if (const auto &logFile = model().debug().logFile) {
            DebugLog::append(*logFile,
                nlohmann::json{
                    {"event", "arrived"},
                    {"senderPID", sender.pid.value_or(-1)},
                    {"sender", sender.app.value_or("none")},
                    {"launched", m_delegate.launched()},
                });
        }
        routeURL(url, source, keys, arrival);
    }
    // nothing of this click waits for the road (a command, a file, a refused link): its feedback ends now
    if (m_arriving->waiting == 0) {
        completeStartup(m_desktop, activation);
    }
    m_arriving.reset();
    m_arrivingCaller.clear();
    return dropped;
}

void AppIntake::routeURL(const gantrix::Url &url, const Source &source, Keys keys, double arrivalUptime)
{
    BrantleModel &m = model();
    const std::optional<OwnURL> command = OwnURL::parse(url, m.scheme());
    if (!command) {
        if (LinkIntake::isOwnWord(url.scheme())) {
            return;
        }
        queue(Request{url, source, keys}, arrivalUptime);
        return;
    }
    if (const auto *open = std::get_if<OwnURL::Open>(&command->value)) {
        queue(Request{open->link, OwnURL::trustedSource(open->source, source), keys}, arrivalUptime);
        return;
    }
    if (const auto *pause = std::get_if<OwnURL::Pause>(&command->value)) {
        // only the widget of this launch knows the key (one without it was dropped on arrival)
        if (pause->key && *pause->key == m.widgetKey()) {
            m.editSettings([flag = pause->pause](BrantleSettings &settings) {
                settings.paused = flag;
            });
        }
        return;
    }
    m_delegate.showSettings(std::nullopt, m_arriving ? m_arriving->activation : platform::Activation{});
}

void AppIntake::queue(const Request &request, double arrivalUptime)
{
    // the road starts at a later turn of the event loop, so the sender has its answer at once
    if (m_arriving) {
        ++m_arriving->waiting;
    }
    model().road().queue().push(
        HandOffQueue::Item{request, m_arriving, !m_delegate.launched(), arrivalUptime, m_arrivingCaller});
}

bool AppIntake::continueUserActivity(const std::optional<gantrix::Url> &webpageURL)
{
    if (!webpageURL) {
        return false;
    }
    queue(Request{*webpageURL, Source{Source::Handoff{}}, Keys{}}, m_desktop.uptime());
    return true;
}

bool AppIntake::willContinueUserActivity(std::string_view type) const
{
    (void)type;
    return true;
}

void AppIntake::openURLs(const std::vector<gantrix::Url> &urls)
{
    for (const gantrix::Url &url : urls) {
        // web links reach the program through the link road, not as files
        if (!url.isFileUrl()) {
            continue;
        }
        queue(Request{url, Source{}, heldKeys()}, m_desktop.uptime());
    }
}

} // namespace brantle
