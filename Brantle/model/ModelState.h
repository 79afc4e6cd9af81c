// What the model's parts read and publish through the central model, without knowing the model itself.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Brantle/model/DebugOptions.h"
#include "BrantleCore/AppInfo.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/LinkHistory.h"
#include "BrantleCore/Rule.h"
#include "GantrixKit/Log.h"

class QObject;

namespace gantrix
{
class AppContext;
}

namespace brantle
{

class ModelViews;

/// The central model as its parts see it: its fixed fields, its published state and the interface it shows. Reads
/// are const, so a part that only reads is given a const reference.
class ModelState
{
public:
    virtual ~ModelState() = default;

    // ---- Fixed fields ----

    /// The application context.
    virtual const gantrix::AppContext &context() const = 0;
    /// The check-run switches.
    virtual const DebugOptions &debug() const = 0;
    /// The program's own bundle identifier.
    virtual const std::string &selfID() const = 0;
    /// The program's own URL scheme.
    virtual const std::string &scheme() const = 0;
    /// The model's logger.
    virtual const gantrix::Log &log() const = 0;
    /// The key that the widget's pause and resume links must carry.
    virtual const std::string &widgetKey() const = 0;
    /// The folder under which browsers keep their data.
    virtual const std::filesystem::path &browserData() const = 0;
    /// The interface the model asks to show things; null until set.
    virtual ModelViews *views() const = 0;
    /// The object that lives exactly as long as the model: late completions and timers hold it weakly.
    virtual const QObject &lifetime() const = 0;

    // ---- Published state ----

    /// The user's settings.
    virtual const BrantleSettings &settings() const = 0;
    /// Applies `change` to a copy of the settings and stores it.
    virtual void editSettings(const std::function<void(BrantleSettings &)> &change) = 0;
    /// Installed applications that open web links.
    virtual const std::vector<AppInfo> &apps() const = 0;
    /// Stores and publishes the list.
    virtual void setApps(std::vector<AppInfo> apps) = 0;
    /// The last links and where each went.
    virtual const LinkHistory &history() const = 0;
    /// Stores and publishes the history.
    virtual void setHistory(LinkHistory history) = 0;
    /// The http and https handlers.
    virtual const DefaultStatus &status() const = 0;
    /// Stores and publishes the status.
    virtual void setStatus(DefaultStatus status) = 0;
    /// Per browser bundle identifier, why its profiles could not be read.
    virtual const std::map<std::string, std::string> &profileProblem() const = 0;
    /// Stores and publishes the problems.
    virtual void setProfileProblem(std::map<std::string, std::string> problems) = 0;
    /// Whether the program may use the Accessibility interface.
    virtual bool accessGranted() const = 0;
    /// Stores and publishes a draft rule for the rules editor.
    virtual void setDraftRule(std::optional<Rule> rule) = 0;
    /// Announces a change of state that views read through the parts.
    virtual void sendChangeNotice() = 0;
};

} // namespace brantle
