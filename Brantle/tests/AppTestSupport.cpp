// Helpers of the application-shell tests: recording system calls and AppHarness, a delegate on fakes.
#include "Brantle/tests/AppTestSupport.h"

#include <string_view>

#include "BrantleCore/WidgetFile.h"
#include "GantrixKit/StoreFolders.h"
#include "Platform/ProcessIdentity.h"

namespace brantle::apptest
{

// Each system operation becomes a lambda over the shared `calls`. Holding the shared pointer keeps
// `calls` alive as long as the returned services. `registry` is captured by reference, so the
// fixture `fx` must outlive the services.
DesktopServices recordingCalls(const std::shared_ptr<Calls> &calls, test::ModelFixture &fx)
{
    DesktopServices system = fx.fakeDesktop();
    testsupport::FakeAppRegistry &registry = fx.registry;
    // Resetting `mac` to a default value discards the fake desktop's own Mac calls before the ones
    // below are assigned.
    system.mac = gantrix::MacCalls{};
    system.installEntry = nullptr;
    system.mac.isLive = false;
    system.mac.loginStatus = [calls] {
        return calls->loginStatus;
    };
    system.mac.setLogin = [calls](bool on) {
        calls->setLogin.push_back(on);
        // The status follows the last request, so a later `loginStatus` call reads back what was
        // set. Every request succeeds.
        calls->loginStatus = on ? gantrix::LoginItem::Status::on : gantrix::LoginItem::Status::off;
        return gantrix::Expected<void>();
    };
    system.mac.openLoginItems = [] {};
    system.mac.quit = [calls] {
        ++calls->quits;
    };
    system.mac.open = [](const gantrix::Url &) {};
    system.mac.reveal = [](const std::vector<std::filesystem::path> &) {};
    // The open panel answers at once with an empty choice and the save panel with no path, so no
    // test waits on a dialog.
    system.mac.openPanel = [](const gantrix::OpenAsk &, const gantrix::OpenAnswer &answer) {
        answer({});
    };
    system.mac.savePanel = [](const gantrix::SaveAsk &, const gantrix::SaveAnswer &answer) {
        answer(std::nullopt);
    };
    system.setHandler = [calls, &registry](const std::string &app, const std::string &scheme, HandlerCompletion done) {
        // Every request is recorded before its outcome is chosen, so refused and held changes
        // still appear in `setHandler`.
        calls->setHandler.emplace_back(app, scheme);
        if (calls->refuseWith) {
            std::string why = *calls->refuseWith;
            // Only the first "{scheme}" is replaced: "cannot take {scheme}" asked for "mailto"
            // becomes "cannot take mailto".
            if (const auto at = why.find("{scheme}"); at != std::string::npos) {
                why.replace(at, std::string_view("{scheme}").size(), scheme);
            }
            done(DefaultHandlerSeam::refused(why));
            return;
        }
        // `app`, `scheme` and `done` are captured by value so that a held answer can still run
        // after this call has returned.
        auto answer = [&registry, app, scheme, done] {
            done(registry.setDefaultForScheme(app, scheme));
        };
        // A held change leaves the registry untouched and `done` uncalled until the test runs the
        // entry from `held`.
        if (calls->holdAnswers) {
            calls->held.push_back(answer);
        } else {
            answer();
        }
    };
    // as the desktop does: this application leaves the scheme's choices and, where it was the default, stops being it
    system.forgetHandler = [calls,
                               &registry](const std::string &app, const std::string &scheme, HandlerCompletion done) {
        // Unlike `setHandler`, the reason is passed on without "{scheme}" substitution, and the
        // request is not recorded in `calls`.
        if (calls->refuseWith) {
            done(DefaultHandlerSeam::refused(*calls->refuseWith));
            return;
        }
        done(registry.forgetForScheme(app, scheme));
    };
    system.beep = [] {};
    return system;
}

// The recording services come first, then the harness's own seams, then the delegate and the
// intake built from them. `makeModel` captures `this`, so the model reads `debug` as it stands
// when the model is built.
AppHarness::AppHarness(bool liveSenders, bool startedInBackground)
{
    AppDelegate::Options options;
    options.startedInBackground = startedInBackground;
    options.watchDesktop = false;
    options.makeModel = [this](const gantrix::AppContext &context, const DesktopServices &desktop) {
        return std::make_unique<BrantleModel>(context, debug, desktop);
    };
    // The services are stored in the harness, and `services` names that stored value, which the
    // seams below extend.
    DesktopServices &services = m_desktop.emplace(recordingCalls(calls, fx));
    if (liveSenders) {
        // the processes themselves, named through the fake desktop's entries
        services.senderApp = [this](int pid) {
            // Each lookup builds a fresh identity over the fixture's registry, so apps added later
            // are seen too.
            return platform::ProcessIdentity(fx.registry, test::ModelFixture::selfID).senderApp(pid);
        };
    } else {
        services.senderApp = [this](int pid) -> std::optional<std::string> {
            const auto found = senders.find(pid);
            // A pid missing from `senders` names no application.
            return found == senders.end() ? std::nullopt : std::optional(found->second);
        };
    }
    services.modifierFlags = [this] {
        return flags;
    };
    services.uptime = [this] {
        // The increment comes before the return, so the first reading is 1001.0, the next 1002.0.
        return now += 1.0;
    };
    services.activateWith = [this](QWidget *window, const platform::Activation &activation) {
        broughtForward.emplace_back(window, activation);
    };
    services.completeStartup = [this](const platform::Activation &activation) {
        completedStartups.push_back(activation);
    };
    m_delegate = std::make_unique<AppDelegate>(std::vector<std::string>{"brantle"}, services, std::move(options));
    m_intake = std::make_unique<AppIntake>(*m_delegate, services);
}

AppHarness::~AppHarness()
{
    // The intake is released before the delegate it was built over.
    m_intake.reset();
    m_delegate.reset();
}

std::filesystem::path AppHarness::widgetFile() const
{
    // Dereferences the shared folder, so the delegate's context must have one.
    return *m_delegate->context().folders().shared / WidgetFile::name("brantle");
}

Fallback openWith(const std::string &app)
{
    Fallback fallback;
    fallback.showPicker = false;
    fallback.app = Target{app, std::nullopt, false, false};
    return fallback;
}

} // namespace brantle::apptest
