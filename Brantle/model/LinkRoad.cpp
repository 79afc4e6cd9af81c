// The road of one link through the model: decide, hand over, record, and recover when a hand-off fails.

#include "Brantle/model/LinkRoad.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QTimer>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/ClipboardLink.h"
#include "Brantle/model/DebugLog.h"
#include "Brantle/model/DesktopServices.h"
#include "Brantle/model/ModelState.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/model/Opener.h"
#include "Brantle/model/PickerRequest.h"
#include "Brantle/model/ProfileReader.h"
#include "BrantleCore/BrowserInstall.h"
#include "BrantleCore/LaunchPlan.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/Text.h"
#include "Platform/AppRegistry.h"
#include "Platform/Launcher.h"
#include "Platform/MainQueue.h"

namespace brantle
{

namespace
{

using FollowUp = std::function<void(const gantrix::Expected<void> &)>;

gantrix::Date now()
{
    return std::chrono::system_clock::now();
}

double milliseconds(double later, double earlier)
{
    return (later - earlier) * 1000.0;
}

// Everything a hand-off reaches, from the model: its services, its grant and its interface, with timers that die
// with it, and the tokens of `click` (none without one).
Opener::Reach reachOf(ModelState &model, const DesktopServices &desktop, std::shared_ptr<HandOffQueue::Click> click)
{
    const QPointer<const QObject> weak(&model.lifetime());
    Opener::Reach reach(desktop);
    reach.accessGranted = model.accessGranted();
    reach.needsAccess = [weak, state = &model] {
        if (weak && state->views() != nullptr) {
            state->views()->needsAccess();
        }
    };
    // timers belong to the model, so none of them runs once it is gone
    reach.after = [weak](std::chrono::milliseconds delay, std::function<void()> work) {
        if (weak) {
            QTimer::singleShot(delay, weak.data(), std::move(work));
        }
    };
    reach.offMain = [](std::function<bool()> slow, std::function<void(bool)> then) {
        std::thread([slow = std::move(slow), then = std::move(then)]() mutable {
            const bool result = slow();
            platform::MainQueue::post([then = std::move(then), result] {
                then(result);
            });
        }).detach();
    };
    reach.alive = [weak] {
        return !weak.isNull();
    };
    reach.takeActivation = [click = std::move(click)] {
        return click ? click->take() : platform::Activation{};
    };
    return reach;
}

// True when the hand-off failed only because the link made the program's arguments too long.
bool tooLong(const gantrix::Error &error)
{
    return error.is(gantrix::ErrorKind::tooLong);
}

// The decision for the link as it arrived: a rewrite that grew it past what a program takes must not lose it.
Decision asArrived(const Decision &decision, const Request &request)
{
    Decision arrived = decision;
    arrived.url = request.url;
    return arrived;
}

} // namespace

LinkRoad::LinkRoad(ModelState &state,
    const AppCatalog &catalog,
    ProfileReader &profiles,
    const DesktopServices &desktop)
    : m_model(state)
    , m_catalog(catalog)
    , m_profiles(profiles)
    , m_desktop(desktop)
    , m_queue([this](const HandOffQueue::Item &item) {
        take(item);
    })
{
}

void LinkRoad::take(const HandOffQueue::Item &item)
{
    offering(item.click, [&] {
        handle(item.request, item.cold, item.arrivalUptime);
    });
    if (item.click && --item.click->waiting == 0 && !item.click->taken) {
        completeStartup(m_desktop, item.click->activation);
    }
}

void LinkRoad::offering(const std::shared_ptr<Click> &click, const std::function<void()> &road)
{
    // a link the picker left unanswered may take its road inside another's: each gets its own click back
    std::shared_ptr<Click> outer = std::exchange(m_click, click);
    road();
    m_click = std::move(outer);
}

void LinkRoad::handOver(const Target &target,
    const gantrix::Url &link,
    const platform::DesktopApp &app,
    FollowUp followUp)
{
    std::optional<LaunchPlan> plan;
    try {
        plan = Launch::plan(BrowserInstall::fromDesktopFile(app.path).usable(target,
                                m_model.browserData().string(),
                                m_model.settings().browsers),
            link,
            m_model.debug().isolate);
    } catch (const LaunchRefused &refused) {
        // refused before anything started: the follow-up hears it like any failed hand-off
        LinkRoad::handed(QPointer<const QObject>(&m_model.lifetime()),
            this,
            gantrix::Error{gantrix::ErrorKind::refused, refused.what()},
            target,
            link,
            gantrix::uptimeSeconds(),
            followUp);
        return;
    }
    const double start = gantrix::uptimeSeconds();
    Opener::launch(*plan,
        app,
        std::make_shared<const Opener::Reach>(reachOf(m_model, m_desktop, m_click)),
        [model = QPointer<const QObject>(&m_model.lifetime()),
            road = this,
            target,
            link,
            start,
            followUp = std::move(followUp)](const gantrix::Expected<void> &result) {
            LinkRoad::handed(model, road, result, target, link, start, followUp);
        });
}

void LinkRoad::handle(const Request &request, bool cold, double arrival)
{
    const Decision decision = Router::decide(request, m_model.settings(), routerContext(now()), m_handOffs);
    const double decided = gantrix::uptimeSeconds();
    m_model.log().info("link from {} kind {}: {}",
        DebugLog::describe(request.source),
        request.kind().rawValue,
        DebugLog::describe(decision.why));
    if (std::holds_alternative<Destination::Picker>(decision.destination.value) && m_leaving) {
        // nobody is left to answer a picker: the link goes where routing paused sends it, and its row says why
        deliverPaused(request, request.url, *m_leaving);
    } else if (std::holds_alternative<Destination::Picker>(decision.destination.value)) {
        if (m_model.views() != nullptr) {
            // the picker offers profiles too: a link that asks before anything else read them waits for that
            m_profiles.readInstalledOnce();
            // the click's tokens bring the picker forward
            m_model.views()->showPicker(PickerRequest{request,
                decision.url,
                m_catalog.choicesFor(decision.url),
                m_click ? m_click->activation : platform::Activation{}});
        }
        record(request, decision, std::nullopt, arrival, decided, cold);
    } else {
        deliver(decision, request, arrival, decided, cold);
    }
}

Router::Context LinkRoad::routerContext(gantrix::Date now) const
{
    return Router::Context{m_catalog.installed(),
        m_model.selfID(),
        m_model.settings().paused,
        m_catalog.safetyNets(),
        now};
}

void LinkRoad::deliver(const Decision &decision, const Request &request, double arrival, double decided, bool cold)
{
    m_handOffs.record(decision, now());
    const QPointer<const QObject> self(&m_model.lifetime());
    if (const auto *open = std::get_if<Destination::Open>(&decision.destination.value)) {
        const Target target = open->target;
        if (const std::optional<platform::DesktopApp> app = m_catalog.desktopApp(target.app)) {
            handOver(target,
                decision.url,
                *app,
                [self, road = this, target, decision, request](const gantrix::Expected<void> &handed) {
                    if (!handed && self) {
                        road->handOffFailed(handed.error(), target, decision, request);
                    }
                });
        } else {
            handOffFailed(openError(gantrix::ErrorKind::missing), target, decision, request);
        }
    } else if (const auto *script = std::get_if<Destination::Script>(&decision.destination.value)) {
        Opener::runScript(script->path,
            decision.url,
            m_desktop.launcher,
            [self, road = this, decision, request, path = script->path](bool) {
                if (!self) {
                    return;
                }
                const std::optional<std::string> problem = platform::scriptProblem(path);
                road->m_model.log().error(
                    "the rule's script {} did not run to a good end: {}; deciding again without rules",
                    path,
                    problem.value_or("it could not be started or ended with an error"));
                // a rewrite may have grown the link past what the script can be given
                const bool tooLongForScript = decision.url.absoluteString().size() > platform::maxArgumentBytes;
                road->deliverFallback(tooLongForScript ? asArrived(decision, request) : decision,
                    request,
                    std::nullopt);
            });
    } else if (std::holds_alternative<Destination::Nowhere>(decision.destination.value)) {
        openWithDefaultApp(decision);
    }
    record(request, decision, gantrix::uptimeSeconds(), arrival, decided, cold);
}

void LinkRoad::deliverPicked(const Decision &decision, const Request &request, platform::Activation activation)
{
    const double at = gantrix::uptimeSeconds();
    offering(std::make_shared<Click>(Click{std::move(activation)}), [&] {
        deliver(decision, request, at, at);
    });
}

void LinkRoad::record(const Request &request,
    const Decision &decision,
    std::optional<double> handOff,
    double arrival,
    double decided,
    bool cold)
{
    // a new row each time: a link shown in the picker gets one then and another for its answer
    changeHistory([&](LinkHistory &history) {
        history.add(LinkHistory::Entry(now(), request.url.absoluteString(), request.source, decision),
            m_model.settings().keepHistory);
        return true;
    });

    nlohmann::json event = {
        {"event", "link"},
        {"link", request.url.absoluteString()},
        {"opened", decision.url.absoluteString()},
        {"source", DebugLog::sourceKey(request.source)},
        {"why", DebugLog::describe(decision.why)},
        {"decideMs", milliseconds(decided, arrival)},
        {"app", DebugLog::appKey(decision.destination)},
    };
    if (const std::optional<Target> target = decision.destination.target()) {
        event["profile"] = target->profile.value_or("");
        event["private"] = target->privateWindow;
    }
    if (handOff) {
        event["handOffMs"] = milliseconds(*handOff, arrival);
    }
    if (cold) {
        event["cold"] = true;
    }
    debugLog(event);
}

void LinkRoad::handOffFailed(const gantrix::Error &error,
    const Target &target,
    const Decision &decision,
    const Request &request)
{
    m_model.log().error("hand-off to {} failed: {}", target.app, error.describe());
    // a Safari-family profile or private window goes through its menus, which can fail where a plain start works
    const bool plainRetry =
        Browsers::family(target.app) == BrowserFamily::safari && (target.profile.has_value() || target.privateWindow);
    if (!plainRetry) {
        deliverFallback(tooLong(error) ? asArrived(decision, request) : decision, request, target.app);
        return;
    }
    const Target plain{target.app, std::nullopt, false, target.background};
    const std::optional<platform::DesktopApp> app = m_catalog.desktopApp(plain.app);
    if (!app) {
        deliverFallback(decision, request, target.app);
        return;
    }
    const QPointer<const QObject> self(&m_model.lifetime());
    handOver(plain,
        decision.url,
        *app,
        [self, road = this, decision, request, failed = target.app](const gantrix::Expected<void> &handed) {
            if (!handed && self) {
                road->deliverFallback(decision, request, failed);
            }
        });
}

void LinkRoad::deliverFallback(const Decision &decision,
    const Request &request,
    const std::optional<std::string> &failedApp)
{
    // the second decision sees no rules and no picker, and never the application that just failed
    BrantleSettings settings = m_model.settings();
    settings.rules.clear();
    const std::string kind = request.kind().rawValue;
    std::optional<Target> app;
    if (const auto found = settings.fallbacks.find(kind); found != settings.fallbacks.end()) {
        app = found->second.app;
    }
    settings.fallbacks[kind] = Fallback{false, app};

    Router::Context context = routerContext(now());
    context.paused = true;
    if (failedApp) {
        context.installed.erase(*failedApp);
    }
    const Request again{decision.url, request.source, Keys{}};
    const Decision second = Router::decide(again, settings, context, HandOffLog{});

    const std::optional<Target> target = second.destination.target();
    if (!target && failedApp && !decision.url.isFileUrl()) {
        // the one application there was for the link failed: other browsers may be installed, none is its route
        m_model.log().error("no application is left to open the link after {} failed; it was not opened", *failedApp);
        return;
    }
    if (!target) {
        openWithDefaultApp(decision);
        return;
    }
    const std::optional<platform::DesktopApp> file = m_catalog.desktopApp(target->app);
    if (!file) {
        m_model.log().error("no application is left to open the link after {} failed", failedApp.value_or("a script"));
        return;
    }
    const QPointer<const QObject> self(&m_model.lifetime());
    handOver(*target,
        decision.url,
        *file,
        [self, road = this, app = target->app](const gantrix::Expected<void> &handed) {
            if (!handed && self) {
                road->m_model.log().error("the second hand-off, to {}, failed too; the link was not opened: {}",
                    app,
                    handed.describe());
            }
        });
}

void LinkRoad::openWithDefaultApp(const Decision &decision)
{
    // only files have a handler of their own besides the browsers; any other link is dropped here
    if (!decision.url.isFileUrl()) {
        m_model.log().info("a {} link has no application to open it here; it was not opened", decision.url.scheme());
        return;
    }
    const std::optional<platform::DesktopApp> handler = m_desktop.registry.defaultForFile(decision.url.path());
    if (!handler || handler->id.empty() || Router::isSelf(handler->id, m_model.selfID())) {
        return;
    }
    // the desktop's own handler, as it named it
    handOver(Target{handler->id, std::nullopt, false, false}, decision.url, *handler, {});
}

void LinkRoad::handed(QPointer<const QObject> model,
    const LinkRoad *road,
    const gantrix::Expected<void> &result,
    const Target &target,
    const gantrix::Url &link,
    double start,
    const std::function<void(const gantrix::Expected<void> &)> &followUp)
{
    if (model) {
        road->debugLog({
            {"event", "handed"},
            {"app", target.app},
            {"link", link.absoluteString()},
            {"ms", milliseconds(gantrix::uptimeSeconds(), start)},
            {"error", DebugLog::describe(result)},
        });
    }
    if (followUp) {
        followUp(result);
    } else {
        // nothing follows this hand-off: the "handed" event is all it leaves
        result.ignore();
    }
}

void LinkRoad::openClipboard(const std::string &token, std::function<void(const std::string &notOpened)> done)
{
    const QPointer<const QObject> self(&m_model.lifetime());
    auto route = [self, this, done = std::move(done)](const platform::ClipboardRead &read) {
        // a read that ends after the model is gone has nowhere to go
        if (!self) {
            return;
        }
        const ClipboardLink found = ClipboardLink::of(read);
        if (found.link) {
            handle(Request{*found.link, Source{Source::Clipboard{}}, Keys{}}, false, gantrix::uptimeSeconds());
        } else {
            // nothing to route: a beep, and the log says why
            if (m_desktop.beep) {
                m_desktop.beep();
            }
            m_model.log().info("from the clipboard: {}{}",
                found.notOpened,
                read.detail.empty() ? "" : " (" + read.detail + ")");
        }
        if (done) {
            done(found.notOpened);
        }
    };
    if (m_desktop.readClipboard) {
        m_desktop.readClipboard(token, std::move(route));
        return;
    }
    const QClipboard *board = m_desktop.mac.pasteboard();
    route(board ? platform::ClipboardRead{platform::ClipboardRead::Outcome::text,
              board->text(QClipboard::Clipboard).toStdString(),
              {}}
                : platform::ClipboardRead{platform::ClipboardRead::Outcome::unreadable, {}, "no clipboard"});
}

void LinkRoad::deliverUnanswered(const PickerRequest &request, Why::Unanswered::Cause cause)
{
    deliverPaused(request.request, request.url, cause);
}

void LinkRoad::deliverPaused(const Request &request, const gantrix::Url &link, Why::Unanswered::Cause cause)
{
    Router::Context context = routerContext(now());
    context.paused = true;
    const Request again{link, request.source, Keys{}};
    Decision decision = Router::decide(again, m_model.settings(), context, HandOffLog{});
    // it went where routing paused sends links, but routing may not be paused: the row says what happened
    decision.why = Why{Why::Unanswered{cause}};
    const double at = gantrix::uptimeSeconds();
    deliver(decision, request, at, at);
}

void LinkRoad::leave(Why::Unanswered::Cause cause)
{
    m_leaving = cause;
    // the rows of the links leaving now are published once, after the last: each publication rebuilds the tray
    // panel's list, which nobody sees as the program ends, and a quit with many links waiting spent most of its
    // time there
    m_leavingHistory = m_model.history();
    m_leavingHistoryChanged = false;
    // a start per link, each waited for until it runs its program, keeps a quit with many links going for seconds:
    // the links for one program go to it together
    m_desktop.launcher.hold();
    m_queue.drain();
    m_desktop.launcher.flush();
    std::optional<LinkHistory> left = std::exchange(m_leavingHistory, std::nullopt);
    if (left && m_leavingHistoryChanged) {
        m_model.setHistory(std::move(*left));
    }
}

void LinkRoad::changeHistory(const std::function<bool(LinkHistory &)> &change)
{
    if (m_leavingHistory) {
        m_leavingHistoryChanged = change(*m_leavingHistory) || m_leavingHistoryChanged;
        return;
    }
    LinkHistory history = m_model.history();
    if (change(history)) {
        m_model.setHistory(std::move(history));
    }
}

void LinkRoad::notOpened(const PickerRequest &request)
{
    endAsked(request, Words::notOpenedClickedAway(), true);
}

void LinkRoad::closedWithoutOpening(const PickerRequest &request, std::string reason)
{
    endAsked(request, std::move(reason), false);
}

void LinkRoad::endAsked(const PickerRequest &request, std::string reason, bool keepUnasked)
{
    const std::string link = request.request.url.absoluteString();
    // the reason says "Not opened" itself
    m_model.log().info("link of kind {}: {}", request.request.kind().rawValue, reason);
    debugLog({{"event", "notOpened"}, {"link", link}, {"why", reason}});

    changeHistory([&](LinkHistory &history) {
        if (LinkHistory::Entry *asked = history.asking(link)) {
            asked->notOpened = std::move(reason);
        } else if (keepUnasked) {
            LinkHistory::Entry entry(now(), link, request.request.source, Decision{request.url, Destination{}, Why{}});
            entry.notOpened = std::move(reason);
            history.add(std::move(entry), m_model.settings().keepHistory);
        } else {
            return false;
        }
        return true;
    });
}

void LinkRoad::debugLog(const nlohmann::json &event) const
{
    if (m_model.debug().logFile) {
        DebugLog::append(*m_model.debug().logFile, event);
    }
}

} // namespace brantle
