#include "BrantleForward/Forward.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BrantleForward/Programs.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"

namespace brantle::forward
{

namespace
{

struct CFree {
    void operator()(char *text) const { std::free(text); }
};
struct GFree {
    void operator()(gchar *text) const { g_free(text); }
};

// "scheme:" as RFC 3986 writes it: a letter, then letters, digits, "+", "-" or ".".
bool hasScheme(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !g_ascii_isalpha(text.front())) {
        return false;
    }
    for (const char c : text.substr(1, colon - 1)) {
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') {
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
        if (g_ascii_isalnum(c) || marks.find(c) != std::string_view::npos) {
            continue;
        }
        if (c != '%' || i + 2 >= text.size() || !g_ascii_isxdigit(text[i + 1]) || !g_ascii_isxdigit(text[i + 2])) {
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

// The file:// link of an existing file: its resolved path, escaped as a URL path.
std::optional<std::string> fileLink(const std::string &path)
{
    const std::unique_ptr<char, CFree> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) {
        return std::nullopt;
    }
    const std::unique_ptr<gchar, GFree> escaped(g_uri_escape_string(resolved.get(), "!$&'()*+,;=:@/", FALSE));
    return "file://" + std::string(escaped.get());
}

std::map<std::string, std::string> environment()
{
    std::map<std::string, std::string> values;
    for (const char *name :
        {"GANTRIX_TEST_DESKTOP", "GANTRIX_TEST_BUS_NAME", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (const char *value = std::getenv(name)) {
            values.emplace(name, value);
        }
    }
    return values;
}

// Replaces this process with the application beside this program, same arguments and environment, so that links
// given on its first start still come from whoever started this process.
int becomeApplication(char **argv)
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) {
        std::fprintf(stderr, "brantle: cannot find where this program is\n");
        return 1;
    }
    self.resize(static_cast<std::size_t>(length));
    std::string application = programs::beside(self, programs::application);
    argv[0] = application.data();
    ::execv(application.c_str(), argv);
    std::fprintf(stderr, "brantle: cannot start %s: %s\n", application.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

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
            // the application reads a text that names a file and is no valid link as that file
            if (!isUriText(argument) || exists(pathIn(folder, argument))) {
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
    if (!handed || !address) {
        return becomeApplication(argv);
    }
    const auto outcome = platform::InstanceClient::forward(*address,
        *handed,
        platform::InstanceClient::replyDeadline,
        platform::InstanceClient::Activation::fromEnvironment(values));
    using Result = platform::InstanceClient::Outcome::Result;
    switch (outcome.result) {
    case Result::handed:
        return 0;
    case Result::failed:
        std::fprintf(stderr, "brantle: the running Brantle did not take the links: %s\n", outcome.error.c_str());
        return 1;
    case Result::notRunning:
        break;
    }
    return becomeApplication(argv);
}

} // namespace brantle::forward
