// The clipboard read once, off the main thread: data control on Wayland, a window of its own that takes the focus
// where there is none, a bounded read of its own on X11; Qt's own clipboard only where there is no display server.
#include "Platform/ClipboardReader.h"

#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "Platform/DataControlClipboard.h"
#include "Platform/FocusedClipboard.h"
#include "Platform/MainQueue.h"
#include "Platform/PlatformError.h"
#include "Platform/WindowSystem.h"
#include "Platform/X11Clipboard.h"

namespace platform::ClipboardReader
{

namespace
{

// a clipboard owner answers in milliseconds; one that takes longer is stuck
constexpr std::chrono::milliseconds dataControlBudget{2000};
// showing a window and giving it the focus takes a compositor a few frames, a loaded one longer
constexpr std::chrono::milliseconds focusBudget{3000};

using Outcome = ClipboardRead::Outcome;

ClipboardRead unreadable(std::string why)
{
    return ClipboardRead{Outcome::unreadable, {}, std::move(why)};
}

// What Qt's clipboard holds now, where no display server holds one (Qt's own, in this process).
ClipboardRead fromQt()
{
    const QClipboard *board = QGuiApplication::clipboard();
    if (board == nullptr) {
        return unreadable("there is no display to read a clipboard from");
    }
    const QMimeData *data = board->mimeData(QClipboard::Clipboard);
    if (data == nullptr || data->formats().isEmpty()) {
        return ClipboardRead{Outcome::empty, {}, {}};
    }
    if (data->hasText()) {
        return ClipboardRead{Outcome::text, data->text().left(ClipboardText::maxBytes).toStdString(), {}};
    }
    if (data->hasUrls() && !data->urls().isEmpty()) {
        return ClipboardRead{Outcome::text, data->urls().front().toString().toStdString(), {}};
    }
    return ClipboardRead{Outcome::noText, {}, {}};
}

// The read under way and everyone waiting for it; touched on the main thread only.
struct Shared {
    bool reading = false;
    std::vector<std::function<void(ClipboardRead)>> waiting;
};

Shared &shared()
{
    static Shared instance;
    return instance;
}

// Ends the read under way: everyone who asked while it ran gets its answer, and the next call reads again.
void answerAll(const ClipboardRead &read)
{
    Shared &state = shared();
    const std::vector<std::function<void(ClipboardRead)>> waiting = std::exchange(state.waiting, {});
    state.reading = false;
    for (const auto &done : waiting) {
        // one caller's failure costs the others nothing
        try {
            done(read);
        } catch (const std::exception &error) {
            platformLog().error("a clipboard read's answer failed: {}", error.what());
        }
    }
}

// Reads the clipboard once for everyone waiting, off the main thread where it can block.
void start(const std::string &token)
{
    const std::string display = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    // Qt's own read of the X11 clipboard takes all an owner hands over, however much and however long
    const std::optional<std::string> x11 = QGuiApplication::platformName() == QLatin1String("xcb")
        ? std::optional(qEnvironmentVariable("DISPLAY").toStdString())
        : std::nullopt;
    if (display.empty() && !WindowSystem::wayland() && !x11) {
        answerAll(fromQt());
        return;
    }
    const bool wayland = WindowSystem::wayland();
    // the compositor, the X server and the owner are waited for on a thread of its own, so the windows stay alive
    // meanwhile, and an owner that is this program answers from the main thread
    std::thread reader;
    try {
        reader = std::thread([display, x11, wayland, token] {
            std::optional<ClipboardRead> read;
            try {
                read = DataControlClipboard::read(display, dataControlBudget);
                if (!read && x11) {
                    // Qt's read would wait on the main thread for an owner that may never answer
                    read = X11Clipboard::read(*x11, dataControlBudget)
                               .value_or(unreadable("the X server took no connection to read the clipboard on"));
                } else if (!read && wayland) {
                    // so would Qt's read with the focus: a window of its own takes it here instead
                    read = FocusedClipboard::read(display, token, focusBudget, dataControlBudget);
                }
            } catch (const std::exception &error) {
                read = unreadable(error.what());
            }
            MainQueue::post([read = std::move(read)] {
                answerAll(read ? *read : fromQt());
            });
        });
    } catch (const std::system_error &error) {
        // no thread to wait on: answered at once rather than never
        answerAll(unreadable(std::string("no thread to read the clipboard on: ") + error.what()));
        return;
    }
    reader.detach();
}

} // namespace

void read(const std::string &token, std::function<void(ClipboardRead)> done)
{
    Shared &state = shared();
    state.waiting.push_back(std::move(done));
    // one read at a time on one connection: a call made while it runs takes its answer, however many come
    if (state.reading) {
        return;
    }
    state.reading = true;
    start(token);
}

} // namespace platform::ClipboardReader
