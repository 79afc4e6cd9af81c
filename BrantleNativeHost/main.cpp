// brantle-native-host: the browsers' native-messaging host of the Brantle extension. A browser starts it and
// writes messages naming links to its input; each web or mail link is handed to Brantle. It answers nothing.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gio/gdesktopappinfo.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <unistd.h>

#include "BrantleCore/WordsCommands.h"
#include "BrantleNativeHost/HostDefaults.h"
#include "BrantleNativeHost/HostManifest.h"
#include "BrantleNativeHost/NativeMessaging.h"
#include "BrantleShare/AppHandOff.h"
#include "BrantleShare/HandOff.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/StoreFolders.h"
#include "GantrixKit/Text.h"
#include "Platform/ThreadRoom.h"

// BrantleNativeHost/Resources/Info.json, compiled in.
extern const char *const hostInfoJson;

namespace
{

namespace fs = std::filesystem;
using namespace brantle;

std::size_t readInput(char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

// Hands each message's link over. A message passed over and a link that did not arrive are said on the error
// output (which browsers keep in their log) and make the exit status 1, since the browser expects no answer on the
// output; reading goes on with the next message, so one bad message never costs the good ones after it. Input that
// ends inside a message ends the host with status 1 too.
int serve()
{
    NativeMessaging::FrameReader reader(readInput);
    int status = 0;
    const auto passOver = [&status](std::string_view why) {
        std::cerr << "brantle-native-host: " << Words::hostPassedOver(gantrix::Text::printable(why)) << '\n';
        status = 1;
    };
    while (const auto frame = reader.next()) {
        if (frame->refused) {
            passOver(Words::hostMessageTooLong(static_cast<long long>(NativeMessaging::maxMessage)));
            continue;
        }
        const auto link = NativeMessaging::readLink(frame->bytes);
        if (const auto *why = std::get_if<NativeMessaging::Dropped>(&link)) {
            passOver(NativeMessaging::describe(*why));
            continue;
        }
        const auto url = HandOff::makeOpenURL(std::get<std::string>(link), "extension");
        if (!url) {
            passOver(Words::hostCannotHandOver());
            continue;
        }
        std::string error;
        if (!AppHandOff::open(*url, &error)) {
            // the bus's words may carry a terminal's control sequences
            std::cerr << "brantle-native-host: "
                      << Words::linkNotReached(HandOff::appName, gantrix::Text::printable(error)) << '\n';
            status = 1;
        }
    }
    if (reader.truncated()) {
        std::cerr << "brantle-native-host: " << Words::hostInputEnded() << '\n';
        status = 1;
    }
    return status;
}

fs::path homeFolder()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const passwd *entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

// True when the desktop has the entry `id`, in any of the folders it looks for applications in.
bool hasEntry(std::string_view id)
{
    GDesktopAppInfo *app = g_desktop_app_info_new(std::string(id).c_str());
    if (app == nullptr) {
        return false;
    }
    g_object_unref(app);
    return true;
}

int installManifests(const std::vector<std::string_view> &options)
{
    bool keepExisting = false;
    for (const std::string_view option : options) {
        if (option == "--keep-existing") {
            keepExisting = true;
            continue;
        }
        std::cerr << "brantle-native-host: " << Words::hostUnknownOption(gantrix::Text::printable(option)) << '\n'
                  << Words::hostUsage(HandOff::appName);
        return 2;
    }
    // GIO's look at the desktop entries runs on a thread of its own and ends the process when it cannot have one
    if (!platform::ThreadRoom::available(1)) {
        std::cerr << "brantle-native-host: " << Words::hostCannotRun() << '\n';
        return 1;
    }
    // the extension Brantle ships always, then those the build names for others
    const HostManifest::Allowed allowed = HostManifest::merged(HostManifest::shipped(),
        HostManifest::Allowed{brantle::hostDefaultChromiumOrigins(), brantle::hostDefaultFirefoxExtensions()});
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "brantle-native-host: " << Words::hostWhereUnknown(ec.message()) << '\n';
        return 1;
    }
    const auto targets = HostManifest::folders(homeFolder(), gantrix::StoreFolders::applicationSupport(), hasEntry);
    const auto outcome = HostManifest::install(targets, self, allowed, keepExisting);
    for (const auto &file : outcome.written) {
        std::cout << Words::hostWrote(gantrix::Text::printable(file.string())) << '\n';
    }
    for (const auto &failure : outcome.failures) {
        std::cerr << "brantle-native-host: " << Words::hostCouldNotWrite(gantrix::Text::printable(failure)) << '\n';
    }
    // the application's start asks for what is missing: nothing missing, or no browser yet, is no failure
    if (keepExisting) {
        return outcome.failures.empty() ? 0 : 1;
    }
    if (outcome.written.empty() && outcome.failures.empty()) {
        std::cerr << "brantle-native-host: " << Words::hostNoBrowser() << '\n';
        return 1;
    }
    return outcome.failures.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(hostInfoJson));
    // browsers pass their own arguments (the extension's origin, the manifest's path): only our options count
    if (argc >= 2 && std::string_view(argv[1]) == "--install-manifests") {
        return installManifests(std::vector<std::string_view>(argv + 2, argv + argc));
    }
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << Words::hostUsage(HandOff::appName);
        return 0;
    }
    brantle::AppHandOff::settleSessionBus();
    return serve();
}
