// The router: decides where one incoming link goes and why; keeps no state.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "BrantleCore/Decision.h"
#include "BrantleCore/Destination.h"
#include "BrantleCore/Fallback.h"
#include "BrantleCore/HandOffLog.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Target.h"
#include "GantrixKit/Date.h"

namespace brantle
{

struct BrantleSettings;
struct Request;

/// Decides, for one incoming link, where it goes and why; keeps no state.
namespace Router
{

/// What the router needs besides the request and the settings: facts only the application knows.
struct Context {
    /// Bundle identifiers of the applications that may receive links.
    std::set<std::string> installed;
    /// This application's own bundle identifier.
    std::string selfID;
    /// Routing is paused: every link goes straight down the fallback chain.
    bool paused = false;
    /// Link-kind raw value to the application that takes that kind when its fallback cannot.
    std::map<std::string, std::string> safetyNet;
    /// The time of the decision.
    gantrix::Date now{};

    bool operator==(const Context &) const = default;
};

/// The decision for one request: pause, bounce, rules in order, then the kind's fallback.
Decision decide(const Request &request, const BrantleSettings &settings, const Context &context, const HandOffLog &log);

/// True when `id` is this application: `selfID`, or its twin with or without one trailing ".debug".
bool isSelf(std::string_view id, std::string_view selfID);

/// The target when it is installed, not this application and not `avoid`; nothing otherwise.
std::optional<Target>
usableTarget(const std::optional<Target> &target, const std::optional<std::string> &avoid, const Context &context);

/// The kind's fallback application when usable, else its safety-net application, else nowhere.
Destination fallbackDestination(const std::optional<std::string> &avoid,
    const Context &context,
    const Fallback &fallback,
    const LinkKind &kind);

} // namespace Router

} // namespace brantle
