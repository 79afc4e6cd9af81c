// BusFailure: what a caller of the running instance says when the bus or its library answers a call with an error.
#include "BrantleCore/BusFailure.h"

#include <algorithm>
#include <array>

#include "BrantleCore/WordsCommands.h"

namespace brantle::BusFailure
{

namespace
{

// the names under which the bus daemon, libdbus, GIO and QtDBus give their own errors
constexpr std::array<std::string_view, 3> libraryPrefixes{"org.freedesktop.DBus.Error.",
    "org.gtk.GDBus.",
    "org.qtproject.QtDBus.Error."};

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> cases)
{
    return std::find(cases.begin(), cases.end(), name) != cases.end();
}

// What went wrong, as a caller tells it.
enum class Failure {
    tooBusy,
    noAnswer,
    notRunning,
    busRefused,
    callFailed
};

std::optional<Failure> failureOf(std::string_view name, From from)
{
    const bool library = std::any_of(libraryPrefixes.begin(), libraryPrefixes.end(), [name](std::string_view prefix) {
        return name.starts_with(prefix);
    });
    if (!library) {
        return std::nullopt;
    }
    if (from == From::instance) {
        // the instance names its own errors so too (a call too large, an action that failed); the library there
        // answers a call it could not hand to any method in words that repeat the call
        return isOneOf(name,
                   {"org.freedesktop.DBus.Error.UnknownMethod",
                       "org.freedesktop.DBus.Error.UnknownInterface",
                       "org.freedesktop.DBus.Error.InvalidArgs",
                       "org.freedesktop.DBus.Error.InvalidSignature"})
            ? std::optional(Failure::callFailed)
            : std::nullopt;
    }
    if (name == "org.freedesktop.DBus.Error.LimitsExceeded") {
        // the bus refuses a call to a queue a flood has filled
        return Failure::tooBusy;
    }
    if (isOneOf(name,
            {"org.freedesktop.DBus.Error.NoReply",
                "org.freedesktop.DBus.Error.Timeout",
                "org.freedesktop.DBus.Error.TimedOut"})) {
        return Failure::noAnswer;
    }
    if (isOneOf(name, {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner"})) {
        return Failure::notRunning;
    }
    if (isOneOf(name, {"org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.DBus.Error.Disconnected"})) {
        return Failure::busRefused;
    }
    return Failure::callFailed;
}

} // namespace

std::optional<std::string> sentence(std::string_view name, From from, std::string_view app)
{
    const auto failure = failureOf(name, from);
    if (!failure) {
        return std::nullopt;
    }
    switch (*failure) {
    case Failure::tooBusy:
        return Words::cliTooBusy(app);
    case Failure::noAnswer:
        return Words::cliNoAnswer(app);
    case Failure::notRunning:
        return Words::cliNotRunning(app);
    case Failure::busRefused:
        return Words::cliBusRefused(app);
    case Failure::callFailed:
        break;
    }
    return Words::cliCallFailed(app);
}

std::optional<std::string> reason(std::string_view name, From from)
{
    const auto failure = failureOf(name, from);
    if (!failure) {
        return std::nullopt;
    }
    switch (*failure) {
    case Failure::tooBusy:
        return Words::cliTooBusyReason();
    case Failure::noAnswer:
        return Words::cliNoAnswerReason();
    case Failure::notRunning:
        return Words::handOffNotRunning();
    case Failure::busRefused:
        return Words::cliBusRefusedReason();
    case Failure::callFailed:
        break;
    }
    return Words::cliCallFailedReason();
}

} // namespace brantle::BusFailure
