// Opener: carries out launch plans and rule scripts, including the menu route, and reports the outcome.
#include "Brantle/model/Opener.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "BrantleCore/SafariMenu.h"
#include "Platform/Accessibility.h"
#include "Platform/AppleScript.h"
#include "Platform/Launcher.h"

namespace brantle
{

namespace
{

using ReachPtr = std::shared_ptr<const Opener::Reach>;
using OncePtr = std::shared_ptr<Once>;

gantrix::Error failure(gantrix::ErrorKind kind)
{
    return openError(kind);
}

// The desktop's own words for why a program did not start; a program it could not find is its failure too, not a
// missing target.
gantrix::Error failure(const gantrix::Error &started)
{
    if (started.is(gantrix::ErrorKind::tooLong)) {
        return started;
    }
    return {gantrix::ErrorKind::platform, started.message()};
}

bool alive(const ReachPtr &reach)
{
    return !reach->alive || reach->alive();
}

// A backslash and a double quotation mark are the only characters that can end a script's string early.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The click's tokens for a program brought to the front; a program started in the background gets none.
platform::Activation activationFor(const Opener::Reach &reach, bool activate)
{
    return activate && reach.takeActivation ? reach.takeActivation() : platform::Activation{};
}

// Arms the started check, then starts the request; the desktop's answer or the check fires the hand-off.
void startChecked(const ReachPtr &reach,
    const OncePtr &once,
    const std::string &appId,
    const std::function<void(platform::Launcher::Completion)> &start)
{
    reach->after(Opener::Timing::startedCheck, [reach, once, appId] {
        if (!once->pending() || !alive(reach)) {
            return;
        }
        // a running instance means the desktop is still busy handing over: its answer decides later
        const std::vector<std::string> running = reach->desktop.runningApps();
        if (std::find(running.begin(), running.end(), appId) == running.end()) {
            once->fire(failure(gantrix::ErrorKind::notHandedOff));
        }
    });
    try {
        start([once](const gantrix::Expected<void> &started) {
            once->fire(started ? gantrix::Expected<void>() : failure(started.error()));
        });
    } catch (...) {
        once->fire(gantrix::Error::fromCurrentException());
    }
}

void setTab(const ReachPtr &reach, const OncePtr &once, const gantrix::Url &link)
{
    if (!once->pending()) {
        return;
    }
    platform::AppleScript *runner = &reach->desktop.appleScript;
    std::string source = Opener::tabScript(link.absoluteString());
    reach->offMain(
        [runner, source = std::move(source)] {
            return runner->run(source);
        },
        [once](bool ok) {
            once->fire(ok ? gantrix::Expected<void>() : failure(gantrix::ErrorKind::notHandedOff));
        });
}

// Counts the application's windows until one more than before the press shows, at most `countsLeft` more times.
void waitForWindow(const ReachPtr &reach,
    const OncePtr &once,
    int pid,
    int before,
    const gantrix::Url &link,
    int countsLeft)
{
    if (!once->pending() || !alive(reach)) {
        return;
    }
    if (reach->desktop.accessibility.windowCount(pid) > before) {
        setTab(reach, once, link);
        return;
    }
    if (countsLeft <= 0) {
        once->fire(failure(gantrix::ErrorKind::notHandedOff));
        return;
    }
    reach->after(Opener::Timing::windowPause, [reach, once, pid, before, link, countsLeft] {
        waitForWindow(reach, once, pid, before, link, countsLeft - 1);
    });
}

// Reads the File menu and presses the item for the profile or the private window; the menu may not be built yet
// right after the start, so it is read again a few times before giving up.
void pressSafariItem(const ReachPtr &reach,
    int pid,
    const std::optional<std::string> &profile,
    bool privateWindow,
    int lookupsLeft,
    const OncePtr &once,
    const std::function<void(bool)> &pressed)
{
    if (!once->pending() || !alive(reach)) {
        return;
    }
    const std::vector<platform::MenuItem> items = reach->desktop.accessibility.menuItems(pid, Opener::Timing::fileMenu);
    std::vector<SafariMenu::Item> plain;
    plain.reserve(items.size());
    for (const platform::MenuItem &item : items) {
        plain.push_back({item.title, item.key, item.shift, item.depth});
    }
    if (const auto index = SafariMenu::pick(plain, profile, privateWindow)) {
        pressed(reach->desktop.accessibility.press(pid, items[*index]));
        return;
    }
    if (lookupsLeft <= 0) {
        pressed(false);
        return;
    }
    reach->after(Opener::Timing::menuPause, [reach, pid, profile, privateWindow, lookupsLeft, once, pressed] {
        pressSafariItem(reach, pid, profile, privateWindow, lookupsLeft - 1, once, pressed);
    });
}

void safariRoute(const ReachPtr &reach,
    const OncePtr &once,
    const platform::DesktopApp &app,
    const LaunchPlan::Safari &plan)
{
    if (!reach->accessGranted) {
        if (reach->needsAccess) {
            reach->needsAccess();
        }
        once->fire(failure(gantrix::ErrorKind::needsAccess));
        return;
    }
    reach->after(Opener::Timing::deadline, [once] {
        once->fire(failure(gantrix::ErrorKind::notHandedOff));
    });
    const std::string appId = app.id;
    // started without the link: it goes into the new window once that is open
    reach->desktop.launcher.open(app,
        {},
        true,
        activationFor(*reach, true),
        [reach, once, appId, plan](const gantrix::Expected<void> &started) {
            if (!once->pending() || !alive(reach)) {
                started.ignore();
                return;
            }
            if (!started) {
                once->fire(failure(started.error()));
                return;
            }
            const std::vector<int> pids = reach->desktop.pidsOf ? reach->desktop.pidsOf(appId) : std::vector<int>{};
            if (pids.empty()) {
                once->fire(failure(gantrix::ErrorKind::missing));
                return;
            }
            const int pid = pids.front();
            const int before = reach->desktop.accessibility.windowCount(pid);
            pressSafariItem(reach,
                pid,
                plan.profile,
                plan.privateWindow,
                Opener::Timing::menuLookups,
                once,
                [reach, once, pid, before, link = plan.url](bool pressed) {
                    if (!pressed) {
                        once->fire(failure(gantrix::ErrorKind::notHandedOff));
                        return;
                    }
                    waitForWindow(reach, once, pid, before, link, Opener::Timing::windowCounts);
                });
        });
}

} // namespace

gantrix::Error openError(gantrix::ErrorKind kind)
{
    assert(isOpenError(gantrix::Error{kind, {}}) && "not a hand-off's own failure");
    const int number = kind == gantrix::ErrorKind::missing ? 0 : kind == gantrix::ErrorKind::notHandedOff ? 1 : 2;
    return {kind, fmt::format("The operation couldn’t be completed. (Brantle.OpenError error {}.)", number)};
}

bool isOpenError(const gantrix::Error &error)
{
    return error.is(gantrix::ErrorKind::missing) || error.is(gantrix::ErrorKind::notHandedOff)
        || error.is(gantrix::ErrorKind::needsAccess);
}

namespace
{

// atomic: the last holder of a hand-off may let it go off the main thread
std::atomic<int> &unfinishedOnces()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace

Once::Once(Done done)
    : m_done(std::move(done))
{
    if (m_done) {
        ++unfinishedOnces();
    }
}

Once::~Once()
{
    if (m_done) {
        --unfinishedOnces();
    }
}

int Once::unfinished()
{
    return unfinishedOnces().load();
}

void Once::fire(const gantrix::Expected<void> &result)
{
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done) {
        --unfinishedOnces();
        done(result);
    } else {
        // the hand-off has already ended
        result.ignore();
    }
}

namespace Opener
{

void launch(const LaunchPlan &plan,
    const platform::DesktopApp &app,
    const std::shared_ptr<const Reach> &reach,
    Completion done)
{
    const auto once = std::make_shared<Once>(std::move(done));
    if (const auto *safari = std::get_if<LaunchPlan::Safari>(&plan.value)) {
        safariRoute(reach, once, app, *safari);
        return;
    }
    if (const auto *open = std::get_if<LaunchPlan::Open>(&plan.value)) {
        startChecked(reach, once, open->app, [&](platform::Launcher::Completion answer) {
            reach->desktop.launcher.open(app,
                {open->url.absoluteString()},
                open->activate,
                activationFor(*reach, open->activate),
                std::move(answer));
        });
        return;
    }
    const auto &start = std::get<LaunchPlan::Launch>(plan.value);
    // always a new instance: a running browser takes the switches and the link from it and passes them on
    startChecked(reach, once, start.app, [&](platform::Launcher::Completion answer) {
        reach->desktop.launcher.launch(app,
            start.arguments,
            start.activate,
            activationFor(*reach, start.activate),
            std::move(answer));
    });
}

void runScript(const std::string &path,
    const gantrix::Url &link,
    platform::Launcher &launcher,
    std::function<void(bool)> failed)
{
    launcher.runScript(path, link.absoluteString(), [failed = std::move(failed)](bool ok) {
        // a script that ran to a good end is not reported
        if (!ok && failed) {
            failed(false);
        }
    });
}

std::string tabScript(std::string_view link)
{
    // Safari's own identifier, whichever member of its family was started
    return "tell application id \"com.apple.Safari\" to set URL of current tab of front window to \"" + escaped(link)
        + "\"";
}

} // namespace Opener

} // namespace brantle
