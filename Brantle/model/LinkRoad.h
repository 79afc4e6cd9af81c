// LinkRoad: one link's road through decision, picker or hand-off, history and recovery from failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include <QPointer>

#include "Brantle/model/HandOffQueue.h"
#include "BrantleCore/HandOffLog.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/Router.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Expected.h"

namespace gantrix
{
class Url;
}

namespace platform
{
struct DesktopApp;
}

namespace brantle
{

class AppCatalog;
class ModelState;
class ProfileReader;
struct Decision;
struct DesktopServices;
struct PickerRequest;
struct Request;
struct Target;

/// The road of one link: take it from the queue, decide, show the picker or hand the link over (with its click's
/// tokens to a program brought to the front), record it, and recover when a hand-off fails. Belongs to the model and
/// publishes through it.
class LinkRoad final
{
public:
    /// The road publishing through `state` (the model, which owns it), finding applications and the picker's offer
    /// in `catalog`, whose profiles `profiles` reads before the first picker; no hand-off made yet.
    LinkRoad(ModelState &state, const AppCatalog &catalog, ProfileReader &profiles, const DesktopServices &desktop);
    LinkRoad(const LinkRoad &) = delete;
    LinkRoad &operator=(const LinkRoad &) = delete;

    /// The links accepted and waiting for this road, held until the program has finished its launch; the road takes
    /// them itself, one per turn.
    HandOffQueue &queue() { return m_queue; }
    const HandOffQueue &queue() const { return m_queue; }
    /// The whole road of one request; `cold` when the link launched the program. No click's tokens go with it.
    void handle(const Request &request, bool cold, double arrival);
    /// The facts the router needs, at `now`.
    Router::Context routerContext(gantrix::Date now) const;
    /// Carries out a decision and records it.
    void deliver(const Decision &decision, const Request &request, double arrival, double decided, bool cold = false);
    /// Carries out the picker's choice for `request` and records it; a program it brings to the front gets
    /// `activation` (the picker's own token: the click's went to the picker).
    void deliverPicked(const Decision &decision, const Request &request, platform::Activation activation);
    /// The history entry and the "link" event of a decided request.
    void record(const Request &request,
        const Decision &decision,
        std::optional<double> handOff,
        double arrival,
        double decided,
        bool cold = false);
    /// Follow-up of a failed first hand-off: one plain retry (Safari family) or a decision without rules.
    void
    handOffFailed(const gantrix::Error &error, const Target &target, const Decision &decision, const Request &request);
    /// A second decision without rules, `failedApp` counted as not installed.
    void deliverFallback(const Decision &decision, const Request &request, const std::optional<std::string> &failedApp);
    /// Opens a file link with the desktop's own handler for it.
    void openWithDefaultApp(const Decision &decision);
    /// Reads the clipboard (`token`: the activation token of the click that asked, for a desktop that hands the
    /// clipboard only to a focused window) and routes its web or mail link. When it gives none, beeps and stops.
    /// `done` then hears why, or an empty text when the link was routed; it may run before this returns, and never
    /// once the model is gone.
    void openClipboard(const std::string &token = {}, std::function<void(const std::string &notOpened)> done = {});
    /// Keeps a link the picker closed on without opening it, after a click elsewhere, in the list, saying why: the
    /// entry that asked about it says so, else a new one.
    void notOpened(const PickerRequest &request);
    /// Ends the entry that asked about a link the user closed the picker on (Escape, Copy) with `reason`; a link
    /// that has no such entry gets none, the closing being the user's own answer.
    void closedWithoutOpening(const PickerRequest &request, std::string reason);
    /// Sends a link the picker still asked about, when it had to go without a choice (`cause`), where it would go
    /// with routing paused, and records it with that cause.
    void deliverUnanswered(const PickerRequest &request, Why::Unanswered::Cause cause);
    /// The program ends (`cause`): every link still waiting for its turn, held or not, takes its road now, in order,
    /// where its rules send it; one that would ask in the picker goes where routing paused sends it instead and is
    /// recorded with that cause. So does any link queued later. The links waiting go to their programs together
    /// (`Launcher::hold`).
    void leave(Why::Unanswered::Cause cause);
    /// Appends one event (a JSON object) to the debug link log, when there is one.
    void debugLog(const nlohmann::json &event) const;

    /// Recent hand-offs, for spotting links that bounce back.
    const HandOffLog &handOffs() const { return m_handOffs; }

private:
    using Click = HandOffQueue::Click;

    /// One link from the queue: its road, with its click's tokens offered to the hand-offs started on it now; the
    /// click's startup feedback ends after its last link when no hand-off took them.
    void take(const HandOffQueue::Item &item);
    /// Runs `road` with `click`'s tokens offered to every hand-off it starts now (one started later, after a
    /// failed hand-off, gets none).
    void offering(const std::shared_ptr<Click> &click, const std::function<void()> &road);
    /// Sends `request`'s `link` where routing paused sends it and records it with `cause`.
    void deliverPaused(const Request &request, const gantrix::Url &link, Why::Unanswered::Cause cause);
    /// Marks the link's asking entry as not opened for `reason`; without one, adds such an entry only when
    /// `keepUnasked`.
    void endAsked(const PickerRequest &request, std::string reason, bool keepUnasked);
    /// The completion of every hand-off: the "handed" event (while the model, and so `road`, lives), then the
    /// follow-up.
    static void handed(QPointer<const QObject> model,
        const LinkRoad *road,
        const gantrix::Expected<void> &result,
        const Target &target,
        const gantrix::Url &link,
        double start,
        const std::function<void(const gantrix::Expected<void> &)> &followUp);
    /// Applies `change` to the history, which tells whether it changed anything: published at once, or, while the
    /// program leaves, once every waiting link has gone.
    void changeHistory(const std::function<bool(LinkHistory &)> &change);
    /// Plans and starts one hand-off to `app`; its end writes the "handed" event, then runs the follow-up (which
    /// receives no error on success).
    void handOver(const Target &target,
        const gantrix::Url &link,
        const platform::DesktopApp &app,
        std::function<void(const gantrix::Expected<void> &)> followUp);

    ModelState &m_model;
    const AppCatalog &m_catalog;
    ProfileReader &m_profiles;
    const DesktopServices &m_desktop;
    HandOffLog m_handOffs;
    HandOffQueue m_queue;
    // the click whose link is on the road in this turn; none between links
    std::shared_ptr<Click> m_click;
    // set once the program ends: links that would ask in the picker go where routing paused sends them
    std::optional<Why::Unanswered::Cause> m_leaving;
    // the history as the links leaving now change it, published after the last of them
    std::optional<LinkHistory> m_leavingHistory;
    bool m_leavingHistoryChanged = false;
};

} // namespace brantle
