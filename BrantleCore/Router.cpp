// The router: pause, bounce, rules in order, then the kind's fallback, for one incoming link.
#include "BrantleCore/Router.h"

#include <variant>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Rule.h"
#include "GantrixKit/LinkCleaner.h"

namespace brantle::Router
{

namespace
{

constexpr std::string_view debugSuffix = ".debug";

bool isAvoided(const std::string &app, const std::optional<std::string> &avoid)
{
    return avoid.has_value() && app == *avoid;
}

// the application the link was handed to sends it back, named or not: a sandboxed browser reaches us unnamed, and
// counting it out would let a browser that bounces links loop
bool canBounce(const Source &source, const std::string &app)
{
    if (std::holds_alternative<Source::Unknown>(source.value)) {
        return true;
    }
    const auto *sender = std::get_if<Source::App>(&source.value);
    return sender != nullptr && sender->bundleId == app;
}

Fallback fallbackFor(const BrantleSettings &settings, const LinkKind &kind)
{
    const auto found = settings.fallbacks.find(kind.rawValue);
    if (found == settings.fallbacks.end()) {
        return Fallback{true, std::nullopt};
    }
    return found->second;
}

} // namespace

bool isSelf(std::string_view id, std::string_view selfID)
{
    std::string_view base = selfID;
    if (base.ends_with(debugSuffix)) {
        base.remove_suffix(debugSuffix.size());
    }
    return id == selfID || id == base
        || (id.size() == base.size() + debugSuffix.size() && id.starts_with(base) && id.ends_with(debugSuffix));
}

std::optional<Target>
usableTarget(const std::optional<Target> &target, const std::optional<std::string> &avoid, const Context &context)
{
    if (!target.has_value() || isSelf(target->app, context.selfID) || isAvoided(target->app, avoid)
        || !context.installed.contains(target->app)) {
        return std::nullopt;
    }
    return target;
}

Destination fallbackDestination(const std::optional<std::string> &avoid,
    const Context &context,
    const Fallback &fallback,
    const LinkKind &kind)
{
    if (auto target = usableTarget(fallback.app, avoid, context)) {
        return Destination{Destination::Open{std::move(*target)}};
    }
    const auto net = context.safetyNet.find(kind.rawValue);
    if (net != context.safetyNet.end()) {
        // the safety net opens plainly: no profile, no private window, in front
        if (auto target = usableTarget(Target{net->second, std::nullopt, false, false}, avoid, context)) {
            return Destination{Destination::Open{std::move(*target)}};
        }
    }
    return Destination{Destination::Nowhere{}};
}

Decision decide(const Request &request, const BrantleSettings &settings, const Context &context, const HandOffLog &log)
{
    const LinkKind kind = request.kind();
    const gantrix::Url link =
        settings.cleanTracking && kind == LinkKind::web() ? gantrix::LinkCleaner::clean(request.url) : request.url;
    const Fallback fallback = fallbackFor(settings, kind);

    if (context.paused) {
        return Decision{link, fallbackDestination(std::nullopt, context, fallback, kind), Why{Why::Paused{}}};
    }

    if (auto app = log.bouncedFrom(link.absoluteString(), context.now); app && canBounce(request.source, *app)) {
        // a chain that held only the sender ends nowhere: offering the link again could send it round once more
        Destination destination = fallbackDestination(app, context, fallback, kind);
        return Decision{link, std::move(destination), Why{Why::Bounced{std::move(*app)}}};
    }

    const Rule::Probe probe{Request{link, request.source, request.keys}};
    for (const Rule &rule : settings.rules) {
        if (std::holds_alternative<Destination::Nowhere>(rule.destination.value) || !rule.matches(probe)) {
            // a rule sending links nowhere does not decide: later rules and the fallback still may
            continue;
        }
        const gantrix::Url ruleLink = rule.rewrite ? rule.rewrite->apply(link) : link;
        if (const auto *open = std::get_if<Destination::Open>(&rule.destination.value)) {
            const std::string &app = open->target.app;
            if (isSelf(app, context.selfID) || !context.installed.contains(app)) {
                return Decision{ruleLink,
                    fallbackDestination(std::nullopt, context, fallback, kind),
                    Why{Why::MissingTarget{rule.id}}};
            }
        }
        return Decision{ruleLink, rule.destination, Why{Why::Rule{rule.id}}};
    }

    if (fallback.showPicker) {
        return Decision{link, Destination{Destination::Picker{}}, Why{Why::Fallback{}}};
    }
    return Decision{link, fallbackDestination(std::nullopt, context, fallback, kind), Why{Why::Fallback{}}};
}

} // namespace brantle::Router
