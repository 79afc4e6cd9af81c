// LaunchPlan: how a link is opened in a chosen application, and the targets refused.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "BrantleCore/KnownBrowser.h"
#include "BrantleCore/Target.h"
#include "GantrixKit/Url.h"

namespace brantle
{

/// How a link is opened in a chosen application.
struct LaunchPlan {
    /// Open the link with the application, as the desktop would.
    struct Open {
        gantrix::Url url;
        std::string app;
        /// The application comes to the front.
        bool activate = true;
        bool operator==(const Open &) const = default;
    };
    /// Start the application with these arguments; the last one is the link's full text, one element.
    struct Launch {
        std::string app;
        std::vector<std::string> arguments;
        /// The application comes to the front.
        bool activate = true;
        bool operator==(const Launch &) const = default;
    };
    /// Open the link in a Safari-family browser in a profile (its name as the File menu shows it) or a private
    /// window.
    struct Safari {
        gantrix::Url url;
        std::optional<std::string> profile;
        bool privateWindow = false;
        bool operator==(const Safari &) const = default;
    };

    std::variant<Open, Launch, Safari> value;

    /// The case name: "open", "launch" or "safari".
    std::string_view name() const;
    /// The arguments of a launch plan; nothing for the other cases.
    std::optional<std::vector<std::string>> debugArgs() const;

    bool operator==(const LaunchPlan &) const = default;
};

/// A target that no plan can hand a link to safely; `what()` says why, for the log.
class LaunchRefused final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Why a profile may not be handed to a browser.
enum class ProfileRefusal {
    nulCharacter, ///< no argument can hold it
    leavesDataFolder, ///< a ".." step, or a Chromium folder name with "/": it leads out of the browser's folders
    readAsOption, ///< a Firefox profile name starting with "-", which the browser would read as an option
};

/// Turns a target and a link into a launch plan by the known-browser table.
namespace Launch
{

/// Why `profile` may not be used with a browser of `family`; none when it may. The one rule for a profile typed,
/// stored or handed to a launch: a Chromium profile is a folder name inside the data folder, a Firefox profile a
/// name or a full path.
[[nodiscard]] std::optional<ProfileRefusal> profileRefusal(std::string_view profile, BrowserFamily family);

/// The plan for opening `url` with `target`; `isolate` is the root folder of isolated browser data. A link
/// without a scheme is never passed as an argument: it gets an open plan. Throws `LaunchRefused` for a profile
/// `profileRefusal` refuses, before it reaches the browser's command line.
[[nodiscard]] LaunchPlan plan(const Target &target, const gantrix::Url &url, const std::optional<std::string> &isolate);

} // namespace Launch

} // namespace brantle
