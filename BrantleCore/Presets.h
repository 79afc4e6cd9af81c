// The built-in meeting presets (Zoom, Teams, Slack) and the rules they make.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BrantleCore/HostPattern.h"
#include "BrantleCore/Rule.h"

namespace brantle::Presets
{

/// A meeting service whose links can go to its own application.
struct Preset {
    /// Kept in the `preset` field of a rule made from it.
    std::string id;
    /// The service's display name.
    std::string name;
    /// Bundle identifiers of the service's application, most wanted first.
    std::vector<std::string> apps;
    /// The service's web hosts.
    std::vector<HostPattern> hosts;
    /// Path prefixes of meeting links on those hosts.
    std::vector<std::string> paths;

    bool operator==(const Preset &) const = default;
};

/// The built-in presets, in order: zoom, teams, slack.
const std::vector<Preset> &all();

/// Each preset with its first installed application, in the order of `all`; presets with none are left out.
std::vector<std::pair<Preset, std::string>> available(const std::set<std::string> &installed);

/// A new rule, switched off, that sends the preset's meeting links to `app`.
[[nodiscard]] Rule rule(const Preset &preset, const std::string &app);

} // namespace brantle::Presets
