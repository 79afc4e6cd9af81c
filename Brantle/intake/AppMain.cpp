// The program's entry: help, scripting actions, handing links to the running instance, or becoming it.
#include "Brantle/intake/AppMain.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <malloc.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "Brantle/app/AppDelegate.h"
#include "Brantle/app/AppIcon.h"
#include "Brantle/intake/AppIntake.h"
#include "Brantle/intake/BackgroundLog.h"
#include "Brantle/intake/IntentsBus.h"
#include "Brantle/intake/IntentsCli.h"
#include "Brantle/intake/LinkIntake.h"
#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/model/BrantleModel.h"
#include "Brantle/model/Opener.h"
#include "BrantleCore/OwnURL.h"
#include "BrantleCore/WordsActions.h"
#include "BrantleCore/WordsCommands.h"
#include "BrantleForward/ColdStart.h"
#include "BrantleForward/Programs.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Log.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Text.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/foundation/PaintThreads.h"
#include "GantrixUI/foundation/SurfaceHide.h"
#include "GantrixUI/glass/DrawnFirstFrame.h"
#include "Platform/CallDeadline.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/QuitSignals.h"
#include "Platform/SingleInstance.h"
#include "Platform/ThreadRoom.h"

namespace brantle
{

namespace fs = std::filesystem;

namespace
{

// Hands the links to the running instance with the activation token of the click that started this process.
platform::InstanceClient::Outcome forward(const platform::InstanceAddress &address,
    const std::vector<std::string> &links)
{
    return platform::InstanceClient::forward(address,
        links,
        platform::InstanceClient::replyDeadline,
        platform::InstanceClient::Activation::fromEnvironment(platform::ProcessEnvironment::current()));
}

// how long after the last link or a closed window the freed heap is given back
constexpr std::chrono::milliseconds quietAfter{250};
// how long a thread that saw the display go waits for the links to be handed on before the program ends
constexpr std::chrono::seconds handOnWait{10};
// how often an instance that no later click can reach looks whether anything still waits
constexpr std::chrono::seconds idleLook{1};
// the threads a command's bus client starts: Qt's bus thread, and one to spare for what the event loop starts
constexpr int busThreads = 2;

void returnFreedMemory()
{
    ::malloc_trim(0);
}

// The instance while its loop runs: the program can end outside it (the toolkit exits at once when the display
// goes), and the links it holds go on first.
struct Running {
    AppDelegate *delegate = nullptr;
    platform::SingleInstance *instance = nullptr;
};

Running &running()
{
    static Running now;
    return now;
}

// Whether the end below has run, for a thread of the toolkit's that waits for it.
struct Ended {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
};

Ended &ended()
{
    static Ended now;
    return now;
}

// The end of the instance, once: the name is given up, the calls that reached it before are taken in, then every
// link held goes where routing paused sends it. `windowsGone`: no window is touched (the display is gone, or the
// windows still wait for the compositor's answers to their frames). Main thread only.
void endInstance(bool windowsGone)
{
    const Running now = std::exchange(running(), Running{});
    if (now.delegate != nullptr) {
        now.instance->release();
        QCoreApplication::sendPostedEvents(now.instance->node());
        // the program may end before its objects do (the display gone): a link whose caller heard nothing is one
        // this instance never took, which the caller hands to the next
        now.instance->sendAnswers();
        now.delegate->willTerminate(windowsGone);
    }
    {
        const std::lock_guard<std::mutex> held(ended().lock);
        ended().done = true;
    }
    ended().changed.notify_all();
}

QtMessageHandler &previousMessages()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// The toolkit says its display connection broke just before it ends the program at once (on Wayland without exit
// handlers): the links held go on first. On Wayland a reader thread of the toolkit's may be the first to see it, and
// the program ends when its message returns: it waits until the main thread has handed the links on (a stuck main
// thread holds it a while at most).
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previousMessages() != nullptr) {
        previousMessages()(type, context, text);
    }
    const bool connectionLost = text.startsWith(QLatin1String("The Wayland connection "))
        || text.startsWith(QLatin1String("The X11 connection broke"));
    QCoreApplication *app = QCoreApplication::instance();
    if (!connectionLost || (type != QtWarningMsg && type != QtFatalMsg) || app == nullptr) {
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        endInstance(true);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [] {
            endInstance(true);
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> held(ended().lock);
    ended().changed.wait_for(held, handOnWait, [] {
        return ended().done;
    });
}

// Without a session bus no later click reaches this instance (each starts a process of its own): it routes its links
// and leaves once no window has shown and no hand-off has waited for two looks in a row (a window on its way has
// shown by then).
void leaveOnceNothingWaits(QCoreApplication &app)
{
    auto *look = new QTimer(&app);
    look->setInterval(idleLook);
    QObject::connect(look, &QTimer::timeout, &app, [idle = 0]() mutable {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        const bool shown = std::any_of(windows.begin(), windows.end(), [](const QWindow *window) {
            return window->isVisible();
        });
        idle = shown || Once::unfinished() > 0 ? 0 : idle + 1;
        if (idle >= 2) {
            QCoreApplication::quit();
        }
    });
    look->start();
}

// Without a session bus named, the bus libraries would look one up by a name another user may swap, or start one of
// their own on the display, which no other program knows: this process takes only the user's own runtime bus as
// checked, else none (the setting stays out of its children).
void findNoBusOfItsOwn()
{
    platform::ProcessEnvironment::settleSessionBus();
}

// The forwarder that started this process detached for links and waits for its answer, and what it is told meanwhile.
struct Caller {
    std::optional<int> report;
    std::string said;
};

Caller &caller()
{
    static Caller waiting;
    return waiting;
}

// A line about the links of this start: on stderr, and to the forwarder's caller, who asked.
void say(const std::string &line)
{
    std::cerr << line;
    if (caller().report) {
        caller().said += line;
    }
}

// Answers the waiting forwarder, once: whether this process took the links (or handed them on).
void answerCaller(bool taken)
{
    if (const auto report = std::exchange(caller().report, std::nullopt)) {
        ColdStart::answer(*report, taken, caller().said);
    }
}

// How long the forwarder that waits for this start may take to say it still does.
constexpr std::chrono::seconds forwarderPatience{5};

// True when nobody waits for this start's answer, or the forwarder that does still waits: asked right before the
// links are taken, as a forwarder that gave up has told its caller they were not. Its answer is given then.
bool callerStillWaits()
{
    const auto report = caller().report;
    if (!report || ColdStart::stillWaited(*report, forwarderPatience)) {
        return true;
    }
    caller().report.reset();
    std::cerr << "brantle: the command that started this process for its links stopped waiting before they were "
                 "taken; they are not opened\n";
    return false;
}

// The status of a start for links, told to the forwarder that waits for it.
int answered(int status)
{
    answerCaller(status == 0);
    return status;
}

// Says why the running instance did not take the links; the program's failing status.
int notTaken(const std::string &error)
{
    say("brantle: "
        + Words::cliLinksNotTaken(gantrix::OwnerConfig::main().product().name, gantrix::Text::printable(error)) + "\n");
    return 1;
}

int handOver(const platform::InstanceAddress &address, const std::vector<std::string> &links)
{
    const auto outcome = forward(address, links);
    if (outcome.result == platform::InstanceClient::Outcome::Result::handed) {
        return 0;
    }
    return notTaken(outcome.error);
}

void sayDropped(const BrantleIntentError &dropped)
{
    say("brantle: " + gantrix::Text::printable(dropped.what()) + "\n");
}

// The texts that can go, each judged on its own as the instance judges it (but for the widget's key, which only the
// instance knows); each other one is named on stderr as it is dropped. None when texts were given and none can go.
std::optional<std::vector<std::string>> takeable(const std::vector<std::string> &texts)
{
    std::vector<std::string> named;
    for (const std::string &text : texts) {
        // a path that names a file became its link: one still a path names nothing, and is never opened
        if (text.starts_with('/')) {
            say("brantle: " + Words::cliNoSuchFile(gantrix::Text::printable(text)) + "\n");
        } else {
            named.push_back(text);
        }
    }
    std::vector<std::string> kept;
    try {
        const std::vector<LinkIntake::Taken> taken = LinkIntake::judgedEach(named, OwnURL::scheme(), std::nullopt);
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (const auto *dropped = std::get_if<BrantleIntentError>(&taken[i])) {
                sayDropped(*dropped);
            } else {
                kept.push_back(named[i]);
            }
        }
    } catch (const BrantleIntentError &refused) {
        sayDropped(refused);
        return std::nullopt;
    }
    if (!texts.empty() && kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

// The first process: the application itself, with the links of its own command line. A start in the background (at
// login, or for an action or a share) that finds an instance leaves it alone (asking it to open would show its
// settings).
int runInstance(int argc,
    char **argv,
    const platform::InstanceAddress &address,
    const std::vector<std::string> &links,
    bool inBackground)
{
    // started in the background, the instance writes to a file that must not grow without end
    BackgroundLog::bound();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // a window mapped while the program is busy shows its face at once, never black
    gantrix::DrawnFirstFrame::install();
    gantrix::PaintThreads::limit();
    const std::string appId =
        gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier));
    QGuiApplication::setDesktopFileName(QString::fromStdString(appId));
    // a start for links draws the icon once the first has taken its road (windows shown before then take it up
    // when it is set); one without links shows windows that read it at once
    if (links.empty()) {
        QApplication::setWindowIcon(appIcon());
    }

    // the one place the live desktop is chosen: everything below reaches it through the delegate and the intake
    const DesktopServices desktop = DesktopServices::live(appId);
    AppDelegate::Options options = AppDelegate::Options::live();
    options.startedInBackground = options.startedInBackground || inBackground;
    AppDelegate delegate(platform::ProcessEnvironment::arguments(), desktop, std::move(options));
    AppIntake intake(delegate, desktop);
    platform::SingleInstance instance(address);
    QObject::connect(&instance,
        &platform::SingleInstance::opened,
        &delegate,
        [&intake, &instance](const platform::InstanceCall &call) {
            takeHandedLinks(intake, *instance.node(), call);
        });
    QObject::connect(&instance,
        &platform::SingleInstance::activated,
        &delegate,
        [&delegate](const platform::InstanceCall &call) {
            delegate.shouldHandleReopen(false, call.activation);
        });
    // the heap freed by the start, by links, by actions and by closed windows goes back to the system once the
    // program is quiet again: glibc keeps what it cannot cut from the heap's top, and the program idles for hours
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(quietAfter);
    QObject::connect(&quiet, &QTimer::timeout, &app, returnFreedMemory);
    new IntentsBus(instance.node(), [&quiet] {
        quiet.start();
    });
    const bool reachable = instance.claim();
    if (!reachable) {
        if (instance.connection().isConnected()) {
            // another process became the instance meanwhile
            if (inBackground && links.empty()) {
                return answered(0);
            }
            return callerStillWaits() ? answered(handOver(address, links)) : 1;
        }
        gantrix::Log(appId, "links")
            .error(
                "no session bus: links from other programs cannot reach this process, which leaves once nothing waits");
    }

    // takes over the signals caught since the first instruction, with any that came meanwhile
    platform::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &platform::QuitSignals::received, &app, &QCoreApplication::quit);
    running() = Running{&delegate, &instance};
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [] {
        endInstance(gantrix::SurfaceHide::leftDrawing());
    });
    // the display gone: the toolkit ends the program without its loop, saying so first
    previousMessages() = qInstallMessageHandler(onMessage);
    static const bool atEnd = std::atexit([] {
        endInstance(true);
    }) == 0;
    (void)atEnd;
    // the session bus gone: the session is over
    instance.connection().connect(QString(),
        QStringLiteral("/org/freedesktop/DBus/Local"),
        QStringLiteral("org.freedesktop.DBus.Local"),
        QStringLiteral("Disconnected"),
        &app,
        SLOT(quit()));
    QObject::connect(&app,
        &QGuiApplication::applicationStateChanged,
        &delegate,
        [&delegate](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                delegate.didBecomeActive();
            }
        });

    delegate.willFinishLaunching();
    // the links this process was started with come from whoever started it (the forwarder waits until they are
    // taken); what was dropped is named
    try {
        const std::vector<std::string> taken = callerStillWaits() ? links : std::vector<std::string>{};
        for (const BrantleIntentError &dropped :
            intake.openArrived(taken, intake.senderOf(static_cast<int>(::getppid())))) {
            sayDropped(dropped);
        }
        answerCaller(true);
    } catch (const BrantleIntentError &refused) {
        sayDropped(refused);
        answerCaller(false);
    }
    QTimer::singleShot(0, &delegate, &AppDelegate::didFinishLaunching);
    if (!reachable) {
        leaveOnceNothingWaits(app);
    }
    if (!links.empty()) {
        QTimer::singleShot(0, &app, [] {
            QApplication::setWindowIcon(appIcon());
        });
    }
    // the start's is given back once its last step queued above has run
    QTimer::singleShot(0, &app, returnFreedMemory);
    QObject::connect(&instance, &platform::SingleInstance::opened, &quiet, qOverload<>(&QTimer::start));
    // a settings file read (or refused) costs as much as the file: what it took goes back too
    QObject::connect(&delegate.model(), &BrantleModel::settingsChanged, &quiet, qOverload<>(&QTimer::start));
    QObject::connect(&delegate.model(), &BrantleModel::settingsFileProblem, &quiet, qOverload<>(&QTimer::start));
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &quiet, [&quiet](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            quiet.start();
        }
    });
    const int status = app.exec();
    running() = Running{};
    if (gantrix::SurfaceHide::leftDrawing()) {
        // The quit left windows whose frames the compositor has not answered: taking them down now would destroy
        // their surfaces under those answers. The end above has run (links handed on, name given up, settings
        // saved, the host manifests' writer waited for), so the program ends here, as when its display goes.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace

void takeHandedLinks(AppIntake &intake, platform::BusNode &node, const platform::InstanceCall &call)
{
    try {
        // a call that can never fit is told why at once, never to try again
        LinkIntake::refuseTooMany(call.uris.size());
        // measured before the sender is looked up: a caller past its room costs as little as can be
        if (!intake.hasRoomFor(AppIntake::turnOf(call.senderPid, call.sender), call.uris.size())) {
            node.sendErrorReply(QString::fromLatin1(platform::InstanceClient::busyError.data(),
                                    platform::InstanceClient::busyError.size()),
                QString::fromStdString(Words::busBusy()));
            return;
        }
        // the caller waits for the reply, so its process is still there to be looked at
        const AppIntake::Sender sender = intake.senderOf(call.senderPid, call.sender);
        // looked at again once its sender is known, right before the links are taken: the caller may have given up
        // since its call arrived
        if (node.callerLeftBeforeHandOn(call.uris.size())) {
            return;
        }
        // a caller that stops waiting before the answer reaches it says its links failed: none may open then
        if (platform::CallDeadline::refuseTooNear(node, call.uris.size())) {
            return;
        }
        intake.openArrived(call.uris, sender, call.activation);
    } catch (const BrantleIntentError &refused) {
        IntentsBus::refuse(node, refused);
    }
}

std::vector<std::string> linkArguments(const std::vector<std::string> &arguments, const fs::path &folder)
{
    std::vector<std::string> links;
    for (const std::string &arg : arguments) {
        // an empty text names no file: it is judged, and refused, as a link
        if (arg.empty()) {
            links.push_back(arg);
            continue;
        }
        const auto url = gantrix::Url::parse(arg);
        if (url && !url->scheme().empty()) {
            links.push_back(arg);
            continue;
        }
        std::error_code ec;
        const fs::path path = fs::path(arg).is_absolute() ? fs::path(arg) : folder / arg;
        if (fs::exists(path, ec)) {
            const fs::path absolute = fs::weakly_canonical(path, ec);
            const std::string text = (ec ? path.lexically_normal() : absolute).string();
            links.push_back("file://" + gantrix::percentEncode(text, gantrix::CharacterSet::urlPathAllowed()));
            continue;
        }
        links.push_back(arg);
    }
    return links;
}

bool takeQuietStart()
{
    const char *quiet = std::getenv(programs::quietStart);
    const bool asked = quiet != nullptr && std::string_view(quiet) == "1";
    ::unsetenv(programs::quietStart);
    return asked;
}

bool takeNoInstanceHint()
{
    const char *hint = std::getenv(programs::noInstance);
    const bool own = hint != nullptr && std::string_view(hint) == std::to_string(::getpid());
    ::unsetenv(programs::noInstance);
    return own;
}

int appMain(int argc, char **argv)
{
    const bool askedJustNow = takeNoInstanceHint();
    const bool quiet = takeQuietStart();
    caller().report = ColdStart::takeReport();
    findNoBusOfItsOwn();
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        rest.emplace_back(argv[i]);
    }
    const Cli::Command command = Cli::parse(rest);
    // only an instance owns links: every other use of the program ends on a quit signal as programs do
    if (command.kind != Cli::Command::Kind::links) {
        platform::QuitSignals::releaseEarly();
        // only links are handed over by a waiting forwarder
        answerCaller(false);
    }
    if (command.kind == Cli::Command::Kind::help) {
        std::cout << Cli::helpText();
        return 0;
    }
    if (command.kind == Cli::Command::Kind::version) {
        const nlohmann::json info = gantrix::Bundle::mainInfo();
        const auto version = info.find("CFBundleShortVersionString");
        if (version == info.end() || !version->is_string()) {
            std::cerr << "brantle: " << Words::cliVersionUnknown() << '\n';
            return 1;
        }
        std::cout << Words::cliVersion(gantrix::OwnerConfig::main().product().name, version->get<std::string>())
                  << '\n';
        return 0;
    }
    if (command.kind == Cli::Command::Kind::usageError) {
        std::cerr << "brantle: " << command.error << '\n' << Words::cliTryHelp() << '\n';
        return 2;
    }
    const std::string appId =
        gantrix::Bundle::mainIdentifier().value_or(std::string(gantrix::Bundle::fallbackIdentifier));
    const auto address = platform::InstanceAddress::forApp(appId, platform::ProcessEnvironment::current());
    if (!address) {
        say("brantle: " + Words::cliNoBusName(appId) + "\n");
        return answered(1);
    }
    if (command.kind != Cli::Command::Kind::links) {
        // Qt's bus client runs on a thread of its own and waits forever for one it could not start
        if (!platform::ThreadRoom::available(busThreads)) {
            say("brantle: " + Words::cliCannotRun() + "\n");
            return 1;
        }
        QCoreApplication app(argc, argv);
        const int code = Cli::run(command, *address, std::cout, std::cerr);
        // a short-lived client: the bus connection's thread may still be reading a message while static objects
        // are destroyed, and Qt then prints noise; nothing needs tearing down, so leave at once
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    std::error_code ec;
    // each text on its own: what cannot go is named and the rest goes; a call left with nothing to route fails
    const auto links = takeable(linkArguments(command.links, fs::current_path(ec)));
    if (!links) {
        return answered(1);
    }
    // a start at login, or for an action or a share, shows nothing of its own
    const bool inBackground = command.atLogin || quiet;
    // asking again would only repeat the forwarder's answer; an instance that came since makes the claim fail, and
    // the links go to it then; a start in the background with nothing to hand over never asks a running instance to
    // open
    const bool nothingToAsk = inBackground && links->empty();
    if (!askedJustNow && !nothingToAsk) {
        if (!callerStillWaits()) {
            return 1;
        }
        const auto outcome = forward(*address, *links);
        using Result = platform::InstanceClient::Outcome::Result;
        if (outcome.result == Result::handed) {
            return answered(0);
        }
        if (outcome.result == Result::failed) {
            return answered(notTaken(outcome.error));
        }
    }
    return runInstance(argc, argv, *address, *links, inBackground);
}

} // namespace brantle
