// Helpers of the application-shell tests: recording system calls and AppHarness, a delegate on fakes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/intake/AppIntake.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/tests/ModelFixture.h"

/// Helpers of the application-shell tests.
namespace brantle::apptest
{

/// What the recording system calls of an application test were asked.
struct Calls {
    std::vector<std::pair<std::string, std::string>> setHandler; ///< (desktop file, scheme)
    std::vector<bool> setLogin;
    int quits = 0;
    gantrix::LoginItem::Status loginStatus = gantrix::LoginItem::Status::off;
    /// When set, every handler change is refused with this reason, "{scheme}" in it standing for the scheme asked.
    std::optional<std::string> refuseWith;
    /// When true, handler changes are kept in `held` instead of answered at once.
    bool holdAnswers = false;
    std::vector<std::function<void()>> held;
};

/// The fixture's fake desktop with system operations that record what they are asked into `calls`; handler
/// changes are applied to the fixture's registry and answered at once (or held, or refused, as `calls` says), and
/// taking an application out of a scheme's choices is applied there too (or refused).
DesktopServices recordingCalls(const std::shared_ptr<Calls> &calls, test::ModelFixture &fx);

/// An application delegate over the model fixture's fake desktop: the model it builds uses the fixture's fakes
/// and recording calls; senders, held keys and uptime are the harness's.
class AppHarness
{
public:
    /// A delegate whose senders come from `senders` (or, with `liveSenders`, from the processes themselves);
    /// `startedInBackground` as the session's start at login (or one for an action).
    explicit AppHarness(bool liveSenders = false, bool startedInBackground = false);
    ~AppHarness();
    AppHarness(const AppHarness &) = delete;
    AppHarness &operator=(const AppHarness &) = delete;

    /// The fake desktop and the temporary home.
    test::ModelFixture fx;
    /// What the system calls were asked.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    /// The application of each sending process.
    std::map<int, std::string> senders;
    /// The modifier flags held now.
    std::uint64_t flags = 0;
    /// The uptime: every reading is one second later than the one before.
    double now = 1000.0;
    /// The clicks whose startup feedback the delegate ended itself, in order.
    std::vector<platform::Activation> completedStartups;
    /// The windows the delegate brought forward with a click's tokens, each with the tokens, in order.
    std::vector<std::pair<QWidget *, platform::Activation>> broughtForward;
    /// The debug options the model is built with.
    DebugOptions debug;

    /// The delegate, built with the harness's services.
    AppDelegate &delegate() { return *m_delegate; }
    /// The delegate's model (built on first use).
    BrantleModel &model() { return m_delegate->model(); }
    /// The intake beside the delegate, as a normal start builds it.
    AppIntake &intake() { return *m_intake; }
    /// The links accepted and waiting on the model's road (held until launch, or queued).
    std::vector<HandOffQueue::Item> waiting() { return model().road().queue().items(); }
    /// The widget state file of the model's context.
    std::filesystem::path widgetFile() const;

private:
    std::optional<DesktopServices> m_desktop;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<AppIntake> m_intake;
};

/// A fallback that opens web links with `app`, shows no picker.
Fallback openWith(const std::string &app);

} // namespace brantle::apptest
