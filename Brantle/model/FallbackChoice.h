// What a kind of link does when no rule matches: the fallback choices offered and the records written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/Fallback.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Target.h"

namespace brantle
{

class BrantleModel;

/// What a kind of link does when no rule matches it: the values the fallback choice shows and the records it writes.
namespace FallbackChoice
{

/// The stored fallback of `kind`; the picker with no application when the record has none.
Fallback current(const BrantleSettings &settings, const LinkKind &kind);
/// One choice per application, each naming the application alone (no profile, no private window, in front).
std::vector<Browsers::Choice> appChoices(const std::vector<AppInfo> &apps);
/// What the application menu offers for `kind`: the visible browsers and their shown profiles in the user's order
/// for web links; else the applications that open a link of the kind's scheme ("x" for a kind without one).
std::vector<Browsers::Choice> choices(const BrantleModel &model, const LinkKind &kind);
/// The text of a target: `notSet` for none; the label of the choice with exactly that target; else the application's
/// name from `appName`.
std::string targetLabel(const std::optional<Target> &target,
    const std::vector<Browsers::Choice> &choices,
    const std::string &notSet,
    const std::function<std::string(const std::string &)> &appName);
/// "Not set (…)" naming where an unset kind goes: for web links the browser the router falls back to (when it knows
/// one), for other kinds the application the kind had before.
std::string notSetLabel(const BrantleModel &model, const LinkKind &kind);
/// The label of a chip: "Show the picker", else "Open in 1 browser" (web) or "Open in 1 app".
std::string chipLabel(bool showPicker, bool isWeb);
/// The record after choosing between the picker and one application: the stored application is kept; going to one
/// application without one stores the first choice (or none when nothing is offered).
BrantleSettings withShowPicker(BrantleSettings settings,
    const LinkKind &kind,
    bool showPicker,
    const std::vector<Browsers::Choice> &choices);
/// The record after choosing an application (none: not set); the chip stays where it was.
BrantleSettings withApp(BrantleSettings settings, const LinkKind &kind, std::optional<Target> app);

} // namespace FallbackChoice

} // namespace brantle
