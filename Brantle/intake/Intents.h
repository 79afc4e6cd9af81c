// The scripting actions the running application offers, with the browser entities they can name.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Brantle/model/BrantleIntentError.h"
#include "GantrixKit/Url.h"

// The actions the running application offers to scripts (over the session bus and through the command line).
// Each reaches the application through `AppDelegate::shared()` and runs on the main thread; each returns its
// result or throws `BrantleIntentError`, which leaves settings, history and windows unchanged.

namespace brantle
{

/// A browser an action can name.
struct BrowserEntity {
    /// The browser's bundle identifier.
    std::string id;
    /// Its display name.
    std::string name;

    bool operator==(const BrowserEntity &) const = default;
};

/// The browsers the actions offer.
namespace BrowserQuery
{

/// The visible browsers in the settings' order; throws notReady without an application.
std::vector<BrowserEntity> allChoices();
/// The browsers among `allChoices` whose identifier is given, in the list's order, each once.
std::vector<BrowserEntity> entities(const std::vector<std::string> &ids);
/// Every browser of `allChoices`.
std::vector<BrowserEntity> suggestedEntities();

} // namespace BrowserQuery

/// "Open Link with Brantle": routes a web or mail link through the rules, or shows the picker for it.
struct OpenLinkIntent {
    gantrix::Url link;
    /// "Always show the picker": skips the rules.
    bool showPicker = false;

    /// How long the picker asked for while the application starts waits for the start to end.
    static constexpr std::chrono::seconds startPatience{10};
    /// What the action's caller hears: nothing once the link took its road or its picker shows, else the refusal.
    using Done = std::function<void(const std::optional<BrantleIntentError> &)>;

    /// Routes the link at once (never held back while the application starts), then `done` hears nothing. The
    /// picker asked for while the application starts is shown once the start has ended, `startPatience` at most:
    /// `stillAsked` is asked right before (false drops the action, `done` unheard), and `done` hears notReady when
    /// the start did not end in time or the program ends first. Throws notALink for a link that is no web or mail
    /// link (checked first) and notReady without an application, `done` unheard.
    void perform(Done done, std::function<bool()> stillAsked = {}) const;
};

/// "Where Will This Link Open": the one-sentence answer, nothing opened.
struct WhereWillItOpenIntent {
    gantrix::Url link;

    /// The explanation of the decision for the link's absolute text as the rule tester reads it, and on a second
    /// line the rule that would decide with keys held that this session cannot read, if any; throws notReady
    /// without an application, and notALink only when the tester gives no answer.
    std::string perform() const;
};

/// "Pause or Resume Brantle".
struct PauseIntent {
    /// True pauses, false resumes.
    bool pause = true;

    /// Stores the setting and saves it before returning; throws notReady, or notSaved (the change undone).
    void perform() const;
};

/// "Open the Link on the Clipboard": what the clipboard hot key does, for a desktop that binds keys to commands.
struct OpenClipboardIntent {
    /// The activation token of the click that asked; empty for none.
    std::string token;

    /// Reads the clipboard and routes its web or mail link; `done` then hears nothing, or noClipboardLink when the
    /// clipboard gave none (beeped and listed in the history). Throws notReady at once, `done` unheard.
    void perform(std::function<void(const std::optional<BrantleIntentError> &)> done) const;
};

/// "New Rule": links from a site, an application or both open in a browser (and profile).
struct NewRuleIntent {
    std::optional<std::string> site;
    std::optional<std::string> fromApp;
    BrowserEntity browser;
    std::optional<std::string> profile;

    /// Adds the rule, saves it and returns its summary; throws the model's new-rule errors, notReady or notSaved
    /// (the rule not added).
    std::string perform() const;
};

} // namespace brantle
