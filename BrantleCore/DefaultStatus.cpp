// DefaultStatus: who handles web links now, and the safety net taking a kind when nothing else can.
#include "BrantleCore/DefaultStatus.h"

#include <algorithm>
#include <iterator>

#include "BrantleCore/Router.h"

namespace brantle
{

bool DefaultStatus::isBrantle() const
{
    return http && Router::isSelf(*http, selfID) && https && Router::isSelf(*https, selfID);
}

std::optional<std::string> DefaultStatus::other() const
{
    for (const auto *handler : {&http, &https}) {
        if (*handler && !Router::isSelf(**handler, selfID)) {
            return *handler;
        }
    }
    return std::nullopt;
}

namespace SafetyNet
{

std::optional<std::string> pick(const LinkKind & /*kind*/,
    const std::optional<std::string> &previous,
    const std::vector<std::string> &candidates,
    std::string_view selfID)
{
    // no browser is certain to exist on every desktop, so web links follow the rule of the other kinds
    std::vector<std::string> others;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(others), [&](const std::string &id) {
        return !Router::isSelf(id, selfID);
    });
    if (previous && std::find(others.begin(), others.end(), *previous) != others.end()) {
        return previous;
    }
    if (others.empty()) {
        return std::nullopt;
    }
    return others.front();
}

} // namespace SafetyNet

} // namespace brantle
