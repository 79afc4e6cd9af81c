// Turns a target and a link into a launch plan, with the Chromium and Firefox command-line arguments.
#include "BrantleCore/LaunchPlan.h"

#include <algorithm>
#include <filesystem>

#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsActions.h"

namespace brantle
{

namespace
{

void refuseProfile(const std::string &profile, BrowserFamily family)
{
    if (const auto refusal = Launch::profileRefusal(profile, family)) {
        throw LaunchRefused("the profile \"" + profile + "\" was not used: " + Words::profileRefusal(*refusal));
    }
}

std::vector<std::string>
chromiumArguments(const Target &target, const KnownBrowser &row, const std::optional<std::string> &isolate)
{
    std::vector<std::string> arguments;
    if (isolate) {
        arguments.push_back("--user-data-dir=" + *isolate + "/" + target.app);
        arguments.emplace_back("--no-first-run");
        arguments.emplace_back("--no-default-browser-check");
    }
    // a browser without a data folder has no profiles to pick; the name and its switch are one argument, so the
    // name is never read as a switch of its own
    if (target.profile && row.dataFolder) {
        refuseProfile(*target.profile, BrowserFamily::chromium);
        arguments.push_back("--profile-directory=" + *target.profile);
    }
    if (target.privateWindow) {
        arguments.push_back(row.privateFlag.value_or("--incognito"));
    }
    return arguments;
}

std::vector<std::string>
firefoxArguments(const Target &target, const KnownBrowser &row, const std::optional<std::string> &isolate)
{
    std::vector<std::string> arguments;
    if (isolate) {
        // the isolated profile replaces the target's own
        arguments.emplace_back("-profile");
        arguments.push_back(*isolate + "/" + target.app);
        arguments.emplace_back("-no-remote");
    } else if (target.profile) {
        refuseProfile(*target.profile, BrowserFamily::firefox);
        // a full path was read from the browser's files; anything else is a name
        const bool path = target.profile->starts_with('/');
        arguments.emplace_back(path ? "-profile" : "-P");
        arguments.push_back(*target.profile);
    }
    if (target.privateWindow) {
        arguments.push_back(row.privateFlag.value_or("-private-window"));
    }
    return arguments;
}

} // namespace

std::string_view LaunchPlan::name() const
{
    switch (value.index()) {
    case 0:
        return "open";
    case 1:
        return "launch";
    default:
        return "safari";
    }
}

std::optional<std::vector<std::string>> LaunchPlan::debugArgs() const
{
    if (const auto *launch = std::get_if<Launch>(&value)) {
        return launch->arguments;
    }
    return std::nullopt;
}

namespace Launch
{

std::optional<ProfileRefusal> profileRefusal(std::string_view profile, BrowserFamily family)
{
    if (profile.find('\0') != std::string_view::npos) {
        return ProfileRefusal::nulCharacter;
    }
    // a Chromium profile is one folder inside the data folder; no profile of any family climbs out of a folder
    const std::filesystem::path path{std::string(profile)};
    if ((family == BrowserFamily::chromium && profile.find('/') != std::string_view::npos)
        || std::any_of(path.begin(), path.end(), [](const std::filesystem::path &step) {
               return step == "..";
           })) {
        return ProfileRefusal::leavesDataFolder;
    }
    // a full path is handed over in its path form; a name follows its switch as an argument of its own
    if (family == BrowserFamily::firefox && profile.starts_with('-')) {
        return ProfileRefusal::readAsOption;
    }
    return std::nullopt;
}

LaunchPlan plan(const Target &target, const gantrix::Url &url, const std::optional<std::string> &isolate)
{
    const bool activate = !target.background;
    const LaunchPlan open{LaunchPlan::Open{url, target.app, activate}};
    const auto &table = Browsers::known();
    const auto row = table.find(target.app);
    if (row == table.end()) {
        return open;
    }
    std::vector<std::string> arguments;
    switch (row->second.family) {
    case BrowserFamily::chromium:
        arguments = chromiumArguments(target, row->second, isolate);
        break;
    case BrowserFamily::firefox:
        arguments = firefoxArguments(target, row->second, isolate);
        break;
    case BrowserFamily::safari:
        if (target.profile || target.privateWindow) {
            return LaunchPlan{LaunchPlan::Safari{url, target.profile, target.privateWindow}};
        }
        return open;
    case BrowserFamily::other:
        return open;
    }
    // a link that starts with a scheme can never be read as a switch; anything else is only ever opened
    if (arguments.empty() || url.scheme().empty()) {
        return open;
    }
    arguments.push_back(url.absoluteString());
    return LaunchPlan{LaunchPlan::Launch{target.app, std::move(arguments), activate}};
}

} // namespace Launch

} // namespace brantle
