// The fallback choice of one kind of link: what it offers and what each choice stores.
#include "Brantle/model/FallbackChoice.h"

#include <algorithm>
#include <utility>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/WordsSettings.h"

namespace brantle
{

namespace FallbackChoice
{

Fallback current(const BrantleSettings &settings, const LinkKind &kind)
{
    const auto found = settings.fallbacks.find(kind.rawValue);
    return found == settings.fallbacks.end() ? Fallback{} : found->second;
}

std::vector<Browsers::Choice> appChoices(const std::vector<AppInfo> &apps)
{
    std::vector<Browsers::Choice> result;
    for (const AppInfo &app : apps) {
        result.push_back(Browsers::Choice{Target{app.id, std::nullopt, false, false}, app.name, app.name});
    }
    return result;
}

std::vector<Browsers::Choice> choices(const BrantleModel &model, const LinkKind &kind)
{
    if (kind == LinkKind::web()) {
        const BrowserPrefs &prefs = model.settings().browsers;
        return Browsers::choices(Browsers::visible(model.apps(), prefs), prefs);
    }
    // a kind without a scheme asks about a scheme nothing opens
    const auto probe = kind.scheme() ? kind.probeLink() : gantrix::Url::parse("x:x");
    return probe ? appChoices(model.catalog().appsOpening(*probe)) : std::vector<Browsers::Choice>{};
}

std::string targetLabel(const std::optional<Target> &target,
    const std::vector<Browsers::Choice> &choices,
    const std::string &notSet,
    const std::function<std::string(const std::string &)> &appName)
{
    if (!target) {
        return notSet;
    }
    const auto found = std::find_if(choices.begin(), choices.end(), [&target](const Browsers::Choice &choice) {
        return choice.target == *target;
    });
    return found != choices.end() ? found->label() : appName(target->app);
}

std::string notSetLabel(const BrantleModel &model, const LinkKind &kind)
{
    // web links with nothing set go to the browser the router falls back to: name it rather than a browser this
    // desktop never has
    if (kind == LinkKind::web()) {
        if (const auto net = model.catalog().safetyNets().find(kind.rawValue);
            net != model.catalog().safetyNets().end()) {
            return Words::safetyNetName(model.catalog().appName(net->second));
        }
    }
    return Words::safetyNetName(Words::theUsualApp());
}

std::string chipLabel(bool showPicker, bool isWeb)
{
    if (showPicker) {
        return Words::showThePicker();
    }
    return isWeb ? Words::openInFallback() : Words::openInOneApp();
}

BrantleSettings withShowPicker(BrantleSettings settings,
    const LinkKind &kind,
    bool showPicker,
    const std::vector<Browsers::Choice> &choices)
{
    Fallback next = current(settings, kind);
    next.showPicker = showPicker;
    if (!showPicker && !next.app && !choices.empty()) {
        next.app = choices.front().target;
    }
    settings.fallbacks[kind.rawValue] = next;
    return settings;
}

BrantleSettings withApp(BrantleSettings settings, const LinkKind &kind, std::optional<Target> app)
{
    Fallback next = current(settings, kind);
    next.app = std::move(app);
    settings.fallbacks[kind.rawValue] = next;
    return settings;
}

} // namespace FallbackChoice

} // namespace brantle
