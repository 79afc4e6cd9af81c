// The rule editor's logic apart from its widgets: rule to texts and back, save checks and offered targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/Browsers.h"
#include "BrantleCore/Keys.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/Source.h"
#include "BrantleCore/Target.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/Url.h"

/// The rule editor's logic, apart from its widgets: the rule as texts and back, the save check, the offered targets
/// and the source and key conditions.
namespace brantle::RuleEditing
{

/// What the editor's destination choice offers.
enum class DestKind {
    open = 0,
    picker = 1,
    script = 2,
};

/// The parts of a rule the editor keeps as typed text, and its destination choice.
struct Fields {
    std::string hosts;
    std::string paths;
    std::string types;
    std::string find;
    std::string replace;
    DestKind destKind = DestKind::open;

    bool operator==(const Fields &) const = default;
};

/// The texts and choice that show `rule`: hosts as "*.host" with subdomains, lists joined by ", ", nowhere as the
/// picker.
Fields fill(const Rule &rule);

/// The target a rule opens when none was chosen: the first offered target's app, else `fallbackApp` (empty when
/// no browser is installed: the rule then opens nothing and cannot be saved), with no profile and both switches
/// off.
Target defaultTarget(const std::vector<Browsers::Choice> &targets, std::string_view fallbackApp);

/// The rule the editor's state stands for: hosts and paths only for web rules, file types only for file rules, a
/// rewrite only when Find is not empty, and the destination of the chosen kind.
Rule makeRule(const Rule &rule,
    const Fields &fields,
    const std::vector<Browsers::Choice> &targets,
    std::string_view fallbackApp);

/// Whether a built rule may be saved: a script needs a full path (the file itself may come later), an open
/// destination an app, a rewrite a pattern that compiles.
bool canSave(const Rule &rule);

/// True when Find holds a pattern that does not compile (the Replace row then says so).
bool badPattern(const Fields &fields);

/// The extension the offered apps of a file rule are asked about: the first listed type, else "txt".
std::string probeExtension(std::string_view types);

/// The link the offered apps of a kind other than web are asked about: "/tmp/x.<ext>" for files (never created),
/// "<scheme>:x" for the others.
gantrix::Url probeLink(const LinkKind &kind, std::string_view types);

// ---- The target row ----

/// The target reduced to its app and profile.
Target reduced(const Target &target);
/// The offered targets reduced, with the current one last when it is not among them.
std::vector<Target> targetOptions(const Target &current, const std::vector<Browsers::Choice> &targets);
/// The option's label: the offered entry's title (a profile as "App, Profile"), else the app's display name.
std::string optionLabel(const Target &option, const std::vector<Browsers::Choice> &targets, const Words::Names &names);
/// The current target moved to the chosen option's app and profile, keeping both switches.
Target chooseOption(const Target &current, const Target &option);
/// True when the Safari note belongs under the private-window switch.
bool safariNoteApplies(const Target &target);

// ---- Sources and keys ----

/// The list with `source` appended, unless an equal one is there.
std::vector<Source> addSource(std::vector<Source> sources, const Source &source);
/// The list without every entry equal to `source`.
std::vector<Source> removeSource(std::vector<Source> sources, const Source &source);
/// `keys` with `key` cleared when it was shown held, else set.
Keys toggleKey(Keys keys, Keys key, bool held);
/// True for a source this desktop can report: nothing here hands links over from another device.
bool reportedHere(const Source &source);
/// True for a key this desktop can report held: it never sees Fn.
bool reportedHere(Keys key);
/// The routes the add menu offers: those this desktop reports.
std::vector<Source> offeredRoutes();
/// The keys of `order` the row offers: those this desktop reports, and any other `held` has, so a stored rule's
/// key can still be cleared.
std::vector<Keys> offeredKeys(const std::vector<Keys> &order, Keys held);

/// A running application as the "Open now" list sees it.
struct RunningApp {
    int pid = 0;
    std::optional<std::string> id;
    std::optional<std::string> name;
    /// An application the desktop shows (not a background or helper process).
    bool regular = true;

    bool operator==(const RunningApp &) const = default;
};

/// The applications offered under "Open now": regular, with an identifier, not this application; ordered by name
/// code point by code point after canonical normalisation (no name first), keeping the given order among equals.
std::vector<RunningApp> offeredRunning(std::vector<RunningApp> apps, std::string_view selfID);

} // namespace brantle::RuleEditing
