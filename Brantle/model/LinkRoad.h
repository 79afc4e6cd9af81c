#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include <QPointer>

#include "BrantleCore/HandOffLog.h"
#include "BrantleCore/Router.h"
#include "GantrixKit/Date.h"
#include "GantrixKit/Expected.h"

namespace gantrix
{
class Url;
}

namespace brantle
{

class BrantleModel;
struct Decision;
struct PickerRequest;
struct Request;
struct Target;

/// The road of one link: decide, show the picker or hand the link over, record it, and recover when a hand-off
/// fails. Belongs to the model and publishes through it.
class LinkRoad final
{
public:
    /// The road of `model`, which owns it; no hand-off made yet.
    explicit LinkRoad(BrantleModel &model);
    LinkRoad(const LinkRoad &) = delete;
    LinkRoad &operator=(const LinkRoad &) = delete;

    /// The whole road of one request; `cold` when the link launched the program.
    void handle(const Request &request, bool cold, double arrival);
    /// The facts the router needs, at `now`.
    Router::Context routerContext(gantrix::Date now) const;
    /// Carries out a decision and records it.
    void deliver(const Decision &decision, const Request &request, double arrival, double decided, bool cold);
    /// The history entry and the "link" event of a decided request.
    void record(const Request &request,
        const Decision &decision,
        std::optional<double> handOff,
        double arrival,
        double decided,
        bool cold);
    /// Follow-up of a failed first hand-off: one plain retry (Safari family) or a decision without rules.
    void
    handOffFailed(const gantrix::Error &error, const Target &target, const Decision &decision, const Request &request);
    /// A second decision without rules, `failedApp` counted as not installed.
    void deliverFallback(const Decision &decision, const Request &request, const std::optional<std::string> &failedApp);
    /// Opens a file link with the desktop's own handler for it.
    void openWithDefaultApp(const Decision &decision);
    /// The completion of every hand-off: the "handed" event (while the model lives), then the follow-up.
    static void handed(QPointer<BrantleModel> model,
        const gantrix::Expected<void> &result,
        const Target &target,
        const gantrix::Url &link,
        double start,
        const std::function<void(const gantrix::Expected<void> &)> &followUp);
    /// Routes the link on the clipboard; beeps when there is none.
    void openClipboard();
    /// Keeps a link the picker closed on without opening it in the list, saying why (`clickedAway`: a click
    /// elsewhere, else another window took the keyboard): the entry that asked about it says so, else a new one.
    static void notOpened(BrantleModel &model, const PickerRequest &request, bool clickedAway);
    /// Appends one event (a JSON object) to the debug link log, when there is one.
    void debugLog(const nlohmann::json &event) const;

    /// Recent hand-offs, for spotting links that bounce back.
    const HandOffLog &handOffs() const { return m_handOffs; }

private:
    BrantleModel &m_model;
    HandOffLog m_handOffs;
};

} // namespace brantle
