// Loaded into a program under test (LD_PRELOAD): holds the thread that takes the compositor's answers to frames for
// a moment as it lets go of an answered frame, until the program's main thread lets go of a frame of its own or the
// moment ends. A window that closes while its last frame is answered then meets that answer nearly every time, where
// without the hold the two meet once in hundreds of closes. What the program does is unchanged, only slower to hear
// of its frames.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client-core.h>

namespace
{

// longer than a frame of any output, shorter than the toolkit's wait before it counts a frame as lost (100 ms);
// FRAME_ANSWER_HOLD_MS sets another, for a compositor that answers later than a program waits
std::chrono::milliseconds holdFor()
{
    const char *given = std::getenv("FRAME_ANSWER_HOLD_MS");
    const long ms = given != nullptr ? std::strtol(given, nullptr, 10) : 0;
    return std::chrono::milliseconds(ms > 0 && ms <= 10000 ? ms : 50);
}

const std::chrono::milliseconds hold = holdFor();

std::mutex mutex;
std::condition_variable released;
unsigned long mainReleases = 0;

bool isFrameAnswer(wl_proxy *proxy)
{
    const char *kind = wl_proxy_get_class(proxy);
    return kind != nullptr && std::strcmp(kind, "wl_callback") == 0;
}

} // namespace

extern "C" void wl_proxy_destroy(wl_proxy *proxy)
{
    using Destroy = void (*)(wl_proxy *);
    static const auto destroy = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
    if (proxy != nullptr && isFrameAnswer(proxy)) {
        std::unique_lock lock(mutex);
        if (::gettid() == ::getpid()) {
            ++mainReleases;
            released.notify_all();
        } else {
            const unsigned long seen = mainReleases;
            released.wait_for(lock, hold, [seen] {
                return mainReleases != seen;
            });
        }
    }
    destroy(proxy);
}
