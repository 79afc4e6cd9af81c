// The built-in meeting presets (Zoom, Teams, Slack) and the rules they make.
#include "BrantleCore/Presets.h"

#include <algorithm>

namespace brantle::Presets
{

const std::vector<Preset> &all()
{
    static const std::vector<Preset> presets{
        {"zoom", "Zoom", {"us.zoom.xos"}, {HostPattern("zoom.us", true)}, {"/j/", "/s/", "/w/", "/my/", "/wc/join/"}},
        {"teams",
            "Microsoft Teams",
            {"com.microsoft.teams2", "com.microsoft.teams"},
            {HostPattern("teams.microsoft.com", false), HostPattern("teams.live.com", false)},
            {"/l/meetup-join/", "/meet/", "/l/meet/"}},
        {"slack",
            "Slack",
            {"com.tinyspeck.slackmacgap"},
            {HostPattern("slack.com", true)},
            {"/archives/", "/app_redirect", "/team/"}},
    };
    return presets;
}

std::vector<std::pair<Preset, std::string>> available(const std::set<std::string> &installed)
{
    std::vector<std::pair<Preset, std::string>> result;
    for (const auto &preset : all()) {
        const auto app = std::find_if(preset.apps.begin(), preset.apps.end(), [&](const std::string &id) {
            return installed.contains(id);
        });
        if (app != preset.apps.end()) {
            result.emplace_back(preset, *app);
        }
    }
    return result;
}

Rule rule(const Preset &preset, const std::string &app)
{
    Rule made;
    made.id = gantrix::Uuid::random();
    made.on = false;
    made.kind = LinkKind::web();
    made.hosts = preset.hosts;
    made.paths = preset.paths;
    made.contains.clear();
    made.sources.clear();
    made.keys = Keys{};
    made.fileTypes.clear();
    made.rewrite.reset();
    made.destination = Destination{Destination::Open{Target{app, std::nullopt, false, false}}};
    made.preset = preset.id;
    return made;
}

} // namespace brantle::Presets
