// Picker choices and rule operations: what the picker offers, a picked choice, the rule tester and new rules.
#include "Brantle/model/PickerChoices.h"

#include <algorithm>

#include <QPointer>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/model/LinkRoad.h"
#include "Brantle/model/ModelState.h"
#include "Brantle/model/ModelViews.h"
#include "Brantle/model/PickerRequest.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/LaunchPlan.h"
#include "BrantleCore/RuleBook.h"
#include "BrantleCore/TypedLink.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/Text.h"

namespace brantle
{

namespace
{

std::string trimmedText(std::string_view text)
{
    return gantrix::Text::trimmed(text, gantrix::Text::TrimSet::whitespacesAndNewlines);
}

// an absent or blank text means "not given"
std::optional<std::string> given(const std::optional<std::string> &text)
{
    if (!text) {
        return std::nullopt;
    }
    // Blank and absent texts count alike, for example "  " gives none while " a.com " gives
    // "a.com".
    std::string trimmed = trimmedText(*text);
    return trimmed.empty() ? std::nullopt : std::optional(std::move(trimmed));
}

} // namespace

// Only references are stored, so the model, catalogue and road must outlive these choices.
PickerChoices::PickerChoices(ModelState &state, const AppCatalog &catalog, LinkRoad &road)
    : m_model(state)
    , m_catalog(catalog)
    , m_road(road)
{
}

std::vector<Browsers::Choice> PickerChoices::choices(const gantrix::Url &link) const
{
    return m_catalog.choicesFor(link);
}

void PickerChoices::choose(const Target &target,
    const PickerRequest &request,
    bool remember,
    platform::Activation activation)
{
    std::optional<gantrix::Uuid> remembered;
    const auto host = request.url.host();
    // Only a web link with a host can be remembered; otherwise the pick is still delivered below,
    // just without a rule.
    if (remember && LinkKind::of(request.url) == LinkKind::web() && host) {
        // a rule made from the picker never remembers a private window or a background opening
        const Target kept{target.app, target.profile, false, false};
        m_model.editSettings([&](BrantleSettings &settings) {
            settings.rules = RuleBook::remember(*host, kept, std::move(settings.rules));
        });
        const HostPattern site = HostPattern::remembering(*host);
        const Destination opening{Destination::Open{kept}};
        const auto &rules = m_model.settings().rules;
        // The id is looked up again after the edit by searching from the end for a single-host
        // rule with this site pattern and the same opening, so of several such rules the last in
        // the list supplies the id.
        const auto found = std::find_if(rules.rbegin(), rules.rend(), [&](const Rule &rule) {
            return rule.hosts.size() == 1 && rule.hosts.front() == site && rule.destination == opening;
        });
        if (found != rules.rend()) {
            remembered = found->id;
        }
    }

    // The delivered decision uses the full target, so private window and background opening still
    // apply to this one pick even though the stored rule drops them.
    const Decision decision{request.url, Destination{Destination::Open{target}}, Why{Why::Picked{}}};
    m_road.deliverPicked(decision, request.request, std::move(activation));

    // The link is delivered before the history notes the remembered rule; the history is copied,
    // changed and set back as a whole value.
    if (remembered) {
        LinkHistory history = m_model.history();
        history.noteRemembered(*remembered);
        m_model.setHistory(std::move(history));
    }
}

std::optional<std::pair<Decision, std::string>>
PickerChoices::test(std::string_view text, const Source &source, const Keys &keys) const
{
    // Builds fresh naming functions on each call, so names reflect the current applications and
    // profiles.
    return test(text, source, keys, names());
}

std::optional<std::pair<Decision, std::string>>
PickerChoices::test(std::string_view text, const Source &source, const Keys &keys, const Words::Names &naming) const
{
    const auto url = TypedLink::read(text);
    // Text that TypedLink cannot read as a link gives none rather than a decision.
    if (!url) {
        return std::nullopt;
    }
    const Request request{*url, source, keys};
    // an empty hand-off log: a test never counts as a bounce
    const Decision decision = Router::decide(request,
        m_model.settings(),
        m_road.routerContext(std::chrono::system_clock::now()),
        HandOffLog{});
    // The explanation is worded against the current rules, so a rule the decision cites is named
    // as the settings hold it.
    std::string explanation = Words::why(decision.why, decision.destination, m_model.settings().rules, naming);
    return std::pair{decision, std::move(explanation)};
}

std::string PickerChoices::newRule(const std::optional<std::string> &site,
    const std::optional<std::string> &fromApp,
    const std::string &browser,
    const std::optional<std::string> &profile)
{
    // The browser must match an application id exactly; names are not accepted here.
    const auto app = std::find_if(m_model.apps().begin(), m_model.apps().end(), [&browser](const AppInfo &info) {
        return info.id == browser;
    });
    if (app == m_model.apps().end()) {
        throw BrantleIntentError::noBrowser();
    }

    std::optional<std::string> profileId;
    // A typed profile matches a known profile by case-folded name or exact id, for example "work"
    // finds a profile named "Work", and the stored value is always the profile's id.
    if (const auto typed = given(profile)) {
        const auto &lists = m_model.settings().browsers.profiles;
        const auto list = lists.find(app->id);
        if (list != lists.end()) {
            // hidden profiles count: the picker hides them, a rule may still name them
            const auto match = std::find_if(list->second.begin(), list->second.end(), [&typed](const Profile &known) {
                return gantrix::Text::caseFolded(known.name) == gantrix::Text::caseFolded(*typed) || known.id == *typed;
            });
            if (match != list->second.end()) {
                profileId = match->id;
            }
        }
        // Both a browser with no profile list and a list with no match end here as noProfile.
        if (!profileId) {
            throw BrantleIntentError::noProfile(m_catalog.appName(app->id), *typed);
        }
        // a rule never stores a profile its launch would refuse
        if (const auto refusal = Launch::profileRefusal(*profileId, Browsers::family(app->id))) {
            throw BrantleIntentError::profileRefused(m_catalog.appName(app->id), *profileId, *refusal);
        }
    }

    std::optional<std::string> sourceApp;
    // A given source application must be found by the catalogue, else noApp is thrown before
    // anything is stored.
    if (const auto typed = given(fromApp)) {
        sourceApp = m_catalog.findApp(*typed);
        if (!sourceApp) {
            throw BrantleIntentError::noApp(*typed);
        }
    }

    const Target target{app->id, profileId, false, false};
    Rule rule;
    try {
        rule = RuleBook::newRule(site, sourceApp, target);
    } catch (const RuleBook::NewRuleProblem &problem) {
        if (problem.problem() == RuleBook::NewRuleProblem::Case::nothingToMatch) {
            throw BrantleIntentError::nothingToMatch();
        }
        throw BrantleIntentError::notASite();
    }
    // The rule is appended last, after every validation has passed, so a throw above leaves the
    // settings untouched.
    m_model.editSettings([&rule](BrantleSettings &settings) {
        settings.rules.push_back(rule);
    });
    return Words::ruleSentence(rule, printableNames());
}

Words::Names PickerChoices::printableNames() const
{
    Words::Names names = this->names();
    // The original functions are moved into the wrappers, so each name is looked up first, then
    // made printable.
    names.app = [app = std::move(names.app)](const std::string &id) {
        return gantrix::Text::printable(app(id));
    };
    names.profile = [profile = std::move(names.profile)](const std::string &app, const std::string &id) {
        return gantrix::Text::printable(profile(app, id));
    };
    return names;
}

Words::Names PickerChoices::names() const
{
    // Shared copies let the returned functions outlive this call; application names from the model
    // win, since catalogue names are only added for ids not already present.
    auto table = std::make_shared<std::map<std::string, std::string>>();
    for (const AppInfo &app : m_model.apps()) {
        table->emplace(app.id, app.name);
    }
    for (const std::string &id : m_catalog.installed()) {
        if (!table->contains(id)) {
            table->emplace(id, m_catalog.appName(id));
        }
    }
    auto profiles =
        std::make_shared<const std::map<std::string, std::vector<Profile>>>(m_model.settings().browsers.profiles);
    // Guards the catalogue call: once the model's lifetime object is gone, an unknown id is
    // returned as it stands instead of reaching the catalogue.
    const QPointer<const QObject> self(&m_model.lifetime());

    Words::Names names;
    names.app = [table, self, catalog = &m_catalog](const std::string &id) {
        if (const auto found = table->find(id); found != table->end()) {
            return found->second;
        }
        return self ? catalog->nameOnDisk(id) : id;
    };
    // An unknown browser or profile falls back to the profile id itself.
    names.profile = [profiles](const std::string &app, const std::string &profile) {
        if (const auto list = profiles->find(app); list != profiles->end()) {
            for (const Profile &known : list->second) {
                if (known.id == profile) {
                    return known.name;
                }
            }
        }
        return profile;
    };
    names.product = m_model.context().product().name;
    return names;
}

void PickerChoices::makeRule(const LinkHistory::Entry &entry)
{
    // A link that does not parse or has no host drafts nothing and opens no window.
    const auto url = gantrix::Url::parse(entry.link);
    const auto host = url ? url->host() : std::nullopt;
    if (!host) {
        return;
    }
    // The draft gets a fresh random id, is switched on, matches only this host as a web link and
    // sends it to the picker.
    Rule draft;
    draft.id = gantrix::Uuid::random();
    draft.on = true;
    draft.kind = LinkKind::web();
    draft.hosts = {HostPattern::remembering(*host)};
    draft.destination = Destination{Destination::Picker{}};
    m_model.setDraftRule(std::move(draft));
    // Without views the draft is still stored, only the settings window is not opened.
    if (m_model.views() != nullptr) {
        m_model.views()->openSettings();
    }
}

} // namespace brantle
