// The link forwarder: hands plain command-line links to the running instance, else starts or becomes the app.
#include "BrantleForward/Forward.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "BrantleForward/ColdStart.h"
#include "BrantleForward/Programs.h"
#include "BrantleForward/SessionBus.h"
#include "BrantleForward/StartTurn.h"
#include "GantrixKit/Printable.h"
#include "Platform/InstanceAddress.h"

namespace brantle::forward
{

namespace
{

// How long a start may take to take the links: as long as a running instance may take to answer.
constexpr std::chrono::milliseconds startDeadline = platform::InstanceClient::replyDeadline;

struct CFree {
    void operator()(char *text) const { std::free(text); }
};

// Character classes of ASCII, whatever the locale.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isAlnum(char c)
{
    return isAlpha(c) || isDigit(c);
}
bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "scheme:" as RFC 3986 writes it: a letter, then letters, digits, "+", "-" or ".".
bool hasScheme(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text.front())) {
        return false;
    }
    for (const char c : text.substr(1, colon - 1)) {
        if (!isAlnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// A scheme the application reads as its own, whichever is configured: "brantle", any case, and every word after it.
bool isOwnScheme(std::string_view text)
{
    constexpr std::string_view own = "brantle";
    if (text.size() < own.size()) {
        return false;
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != own[i]) {
            return false;
        }
    }
    return true;
}

// Only characters a URI holds unescaped, each "%" starting an escape: text the application also reads as a link.
bool isUriText(std::string_view text)
{
    constexpr std::string_view marks = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isAlnum(c) || marks.find(c) != std::string_view::npos) {
            continue;
        }
        if (c != '%' || i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
            return false;
        }
        i += 2;
    }
    return true;
}

std::string pathIn(const std::string &folder, const std::string &argument)
{
    return argument.starts_with('/') ? argument : folder + "/" + argument;
}

bool exists(const std::string &path)
{
    struct stat status {
    };
    return ::stat(path.c_str(), &status) == 0;
}

// The file:// link of an existing file: its resolved path with every byte a URL path cannot hold escaped.
std::optional<std::string> fileLink(const std::string &path)
{
    const std::unique_ptr<char, CFree> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) {
        return std::nullopt;
    }
    constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
    constexpr char hex[] = "0123456789ABCDEF";
    std::string link = "file://";
    for (const char c : std::string_view(resolved.get())) {
        if (isAlnum(c) || kept.find(c) != std::string_view::npos) {
            link.push_back(c);
        } else {
            link.push_back('%');
            link.push_back(hex[static_cast<unsigned char>(c) >> 4]);
            link.push_back(hex[static_cast<unsigned char>(c) & 15]);
        }
    }
    return link;
}

// Only what the bus can carry as it is, and what real tokens are made of.
bool isPlainText(std::string_view text)
{
    for (const char c : text) {
        if (c < ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

std::map<std::string, std::string> environment()
{
    std::map<std::string, std::string> values;
    for (const char *name : {"GANTRIX_TEST_DESKTOP",
             "GANTRIX_TEST_BUS_NAME",
             "HOME",
             "XDG_STATE_HOME",
             "XDG_ACTIVATION_TOKEN",
             "DESKTOP_STARTUP_ID",
             "DBUS_SESSION_BUS_ADDRESS",
             "XDG_RUNTIME_DIR",
             "TMPDIR"}) {
        if (const char *value = std::getenv(name)) {
            values.emplace(name, value);
        }
    }
    return values;
}

// The application beside this program; none (said why) when this program cannot tell where it is.
std::optional<std::string> applicationFile()
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) {
        std::fprintf(stderr, "brantle: cannot find where this program is\n");
        return std::nullopt;
    }
    self.resize(static_cast<std::size_t>(length));
    return programs::beside(self, programs::application);
}

// Replaces this process with the application beside this program, same arguments and environment, so that links
// given on its first start still come from whoever started this process.
int becomeApplication(char **argv)
{
    auto application = applicationFile();
    if (!application) {
        return 1;
    }
    argv[0] = application->data();
    // the quit signals held since this program's start stay held across the exec, until the application has
    // caught them: it owns the links from its first instruction
    ::execv(application->c_str(), argv);
    const int why = errno;
    std::fprintf(stderr,
        "brantle: cannot start %s: %s\n",
        gantrix::Text::printable(*application).c_str(),
        std::strerror(why));
    return 1;
}

// Starts the application for the links detached from whoever runs this program and ends once it took them, as a
// hand-off to a running instance does: a terminal gets its prompt back, a script goes on. `asked`: no instance
// answered just now.
int startApplication(char **argv, const std::map<std::string, std::string> &values, bool asked)
{
    const auto application = applicationFile();
    if (!application) {
        return 1;
    }
    const auto at = [&values](const char *name) {
        const auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
    const auto log = programs::backgroundLog(at("XDG_STATE_HOME"), at("HOME"), BRANTLE_APP_ID);
    return ColdStart::startDetached(*application, argv, log.value_or(std::string()), asked, startDeadline);
}

} // namespace

void holdQuitSignals()
{
    sigset_t quit;
    sigemptyset(&quit);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&quit, number);
    }
    ::sigprocmask(SIG_BLOCK, &quit, nullptr);
}

std::optional<std::vector<std::string>> links(const std::vector<std::string> &arguments, const std::string &folder)
{
    if (arguments.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> found;
    for (const std::string &argument : arguments) {
        if (argument.empty() || argument.starts_with('-')) {
            return std::nullopt;
        }
        if (hasScheme(argument)) {
            // the application reads a text that names a file and is no valid link as that file; a command among
            // other texts is judged there, which names the one that means nothing while the others go
            if (!isUriText(argument) || exists(pathIn(folder, argument))
                || (arguments.size() > 1 && isOwnScheme(argument))) {
                return std::nullopt;
            }
            found.push_back(argument);
            continue;
        }
        // a bare word may be an action
        if (argument.find('/') == std::string::npos) {
            return std::nullopt;
        }
        auto link = fileLink(pathIn(folder, argument));
        if (!link) {
            return std::nullopt;
        }
        found.push_back(std::move(*link));
    }
    return found;
}

int run(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) {
        return becomeApplication(argv);
    }
    folder.resize(std::strlen(folder.c_str()));
    const auto handed = links(arguments, folder);
    const auto values = environment();
    const auto address = platform::InstanceAddress::forApp(BRANTLE_APP_ID, values);
    const auto socket = SessionBus::socketAddress(values);
    const auto activation = SessionBus::Activation::fromEnvironment(values);
    // anything but links is the application's, in this process
    if (!handed) {
        return becomeApplication(argv);
    }
    // links this program cannot hand over itself are the application's, which reaches the bus through GIO
    if (!address || !socket || !isPlainText(activation.token) || !isPlainText(activation.startupId)) {
        return startApplication(argv, values, false);
    }
    using Clock = StartTurn::Clock;
    const auto deadline = Clock::now() + platform::InstanceClient::replyDeadline;
    using Result = platform::InstanceClient::Outcome::Result;
    // the instance's own door first: no flood queued in the bus stands between it and a click
    if (const auto direct =
            SessionBus::openAtDoor(values, *address, *handed, activation, platform::InstanceClient::replyDeadline)) {
        if (direct->result == Result::handed) {
            return 0;
        }
        if (direct->result == Result::failed) {
            std::fprintf(stderr,
                "brantle: the running Brantle did not take the links: %s\n",
                gantrix::Text::printable(direct->error).c_str());
            return 1;
        }
    }
    // looked for only once no instance answered: a click to a running one costs nothing more
    std::optional<StartTurn> turn;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto outcome =
            SessionBus::open(*socket, *address, *handed, activation, std::max(left, std::chrono::milliseconds(1)));
        switch (outcome.result) {
        case Result::handed:
            return 0;
        case Result::failed:
            // the bus's words, which whoever answered wrote, as a terminal may show them
            std::fprintf(stderr,
                "brantle: the running Brantle did not take the links: %s\n",
                gantrix::Text::printable(outcome.error).c_str());
            return 1;
        case Result::notRunning:
            break;
        }
        if (!turn) {
            turn.emplace(address->busName, values);
        }
        // asked again with the turn held: a start that ended as it was taken has left its instance behind
        if (turn->held()) {
            break;
        }
        // taken, it is asked again with the turn held; freed, another forwarder's start has ended and its instance
        // takes these links
        if (turn->await(deadline) == StartTurn::Waited::none) {
            // no turn in time: this one goes on, and the bus name decides which start becomes the instance
            break;
        }
    }
    return startApplication(argv, values, true);
}

} // namespace brantle::forward
