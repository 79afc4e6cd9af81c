// AppIntake: links from other processes and the command line, own-scheme commands, continued web pages and files.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/model/HandOffQueue.h"
#include "BrantleCore/Keys.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Source.h"
#include "GantrixKit/Url.h"
#include "Platform/Launcher.h"

namespace brantle
{

class AppDelegate;
class BrantleModel;
struct DesktopServices;

/// The door links come in by: a hand-over from another process (the session bus), the first process's command
/// line, a continued web page or opened files. Each link is accepted or refused, named by its sender, and then
/// either acts at once (an own-scheme command) or is queued on the model's road with its click's tokens, held there
/// until the delegate has finished its launch. Lives on the main thread beside the delegate.
class AppIntake final
{
public:
    /// The process that sent links, as the kernel names it.
    struct Sender {
        /// Its process ID; none when unknown.
        std::optional<int> pid;
        /// The application it belongs to; none when it is not running any more or belongs to none.
        std::optional<std::string> app;
        /// When the hand-over arrived (system uptime), taken before the sender was looked up; none: when handled.
        std::optional<double> arrivalUptime;
        /// The connection it called on (its unique name on the bus), whose links take turns with other callers';
        /// empty for this process's own command line.
        std::string caller;

        /// The same process and application (whenever it arrived).
        bool operator==(const Sender &other) const { return pid == other.pid && app == other.app; }
    };

    /// The intake of `delegate`, whose model and windows the links reach, reading senders, held keys and the clock
    /// from `desktop`; both must outlive it.
    AppIntake(AppDelegate &delegate, const DesktopServices &desktop);
    AppIntake(const AppIntake &) = delete;
    AppIntake &operator=(const AppIntake &) = delete;

    /// The sender of a process ID, calling on the connection `caller` (empty: none).
    Sender senderOf(std::optional<int> pid, std::string caller = {}) const;
    /// Who the links of the process `pid`, calling on the connection `caller`, take turns and share their room as:
    /// the process when known, however many connections it calls on, else the connection; this process's own links
    /// (no connection) are one caller.
    static std::string turnOf(std::optional<int> pid, const std::string &caller);
    /// True when `count` more links of `turn` (`turnOf`) may wait for their road; past it the caller is told to try
    /// again shortly, so what a flood of links makes this process hold stays bounded.
    bool hasRoomFor(const std::string &turn, std::size_t count);
    /// Links handed over by another process or given on the first process's command line: file links take the
    /// open-files road, every other text the link road; the sender is named once for all of them. Each text stands
    /// on its own: one that is no link (see `LinkIntake::accepted`), or a link of the own scheme that carries no
    /// command it may carry out (none, or a pause or resume without the widget's key), is dropped without a window
    /// and the others go on. Returns why each dropped text was dropped, in order. Throws `BrantleIntentError` when
    /// nothing is left to route or carry out (the reason of the first text dropped), or tooManyLinks, before
    /// anything is routed. `activation`: the click's tokens, for the program a link is brought to the front in.
    std::vector<BrantleIntentError> openArrived(const std::vector<std::string> &uris,
        const Sender &sender,
        const platform::Activation &activation = {});
    /// An own-scheme command acts now; any other link is queued.
    void routeURL(const gantrix::Url &url, const Source &source, Keys keys, double arrivalUptime);
    /// A web page continued from another device; false when there is none.
    bool continueUserActivity(const std::optional<gantrix::Url> &webpageURL);
    /// Every activity type is accepted.
    bool willContinueUserActivity(std::string_view type) const;
    /// Files opened with the application: each file link becomes a request; other links are skipped.
    void openURLs(const std::vector<gantrix::Url> &urls);

private:
    BrantleModel &model();
    Keys heldKeys() const;
    /// Queues a request for its road with the click it arrived with: at a later turn of the event loop, or once
    /// launch has finished.
    void queue(const Request &request, double arrivalUptime);

    AppDelegate &m_delegate;
    const DesktopServices &m_desktop;
    // the click whose links arrive now, and who sent it; none outside a hand-over
    std::shared_ptr<HandOffQueue::Click> m_arriving;
    std::string m_arrivingCaller;
};

} // namespace brantle
