// RuleBook: rule-list edits such as remembering a site, new rules from typed text, moves and removal.
#include "BrantleCore/RuleBook.h"

#include <algorithm>
#include <iterator>

#include "BrantleCore/HostPattern.h"
#include "BrantleCore/LinkKind.h"
#include "GantrixKit/Text.h"

namespace brantle::RuleBook
{

namespace
{

const char *describe(NewRuleProblem::Case problem)
{
    switch (problem) {
    case NewRuleProblem::Case::nothingToMatch:
        return "Neither a site nor an app was given, so the rule would have nothing to match.";
    case NewRuleProblem::Case::notASite:
        return "The site given is not a host name.";
    }
    return "";
}

// a rule made for one site alone and nothing else, so remembering again may take it over
bool isSiteRule(const Rule &rule, const HostPattern &site)
{
    return rule.kind == LinkKind::web() && rule.hosts.size() == 1 && rule.hosts.front().sameSite(site)
        && rule.sources.empty() && rule.keys.isEmpty() && rule.paths.empty() && rule.contains.empty()
        && !rule.rewrite.has_value() && !rule.preset.has_value();
}

Rule webRule(std::vector<HostPattern> hosts, std::vector<Source> sources, const Target &target)
{
    Rule rule;
    rule.id = gantrix::Uuid::random();
    rule.on = true;
    rule.kind = LinkKind::web();
    rule.hosts = std::move(hosts);
    rule.sources = std::move(sources);
    rule.destination = Destination{Destination::Open{target}};
    return rule;
}

std::string trimmedOrEmpty(const std::optional<std::string> &text)
{
    return text ? gantrix::Text::trimmed(*text, gantrix::Text::TrimSet::whitespacesAndNewlines) : std::string();
}

} // namespace

NewRuleProblem::NewRuleProblem(Case problem)
    : std::runtime_error(describe(problem))
    , m_problem(problem)
{
}

std::vector<Rule> remember(std::string_view host, const Target &target, std::vector<Rule> rules)
{
    HostPattern site = HostPattern::remembering(host);
    const auto found = std::find_if(rules.begin(), rules.end(), [&site](const Rule &rule) {
        return isSiteRule(rule, site);
    });
    if (found != rules.end()) {
        found->destination = Destination{Destination::Open{target}};
        found->on = true;
        return rules;
    }
    rules.push_back(webRule({std::move(site)}, {}, target));
    return rules;
}

Rule newRule(const std::optional<std::string> &site, const std::optional<std::string> &app, const Target &target)
{
    const std::string siteText = trimmedOrEmpty(site);
    const std::string appId = trimmedOrEmpty(app);
    std::vector<HostPattern> hosts;
    if (!siteText.empty()) {
        auto pattern = HostPattern::parse(siteText);
        if (!pattern) {
            throw NewRuleProblem::notASite();
        }
        hosts.push_back(std::move(*pattern));
    } else if (appId.empty()) {
        throw NewRuleProblem::nothingToMatch();
    }
    std::vector<Source> sources;
    if (!appId.empty()) {
        sources.push_back(Source{Source::App{appId}});
    }
    return webRule(std::move(hosts), std::move(sources), target);
}

std::vector<Rule> move(std::vector<Rule> rules, const std::set<std::size_t> &positions, std::size_t destination)
{
    // positions past the end name no row; they are left out rather than read out of bounds
    std::vector<std::size_t> moving;
    std::copy_if(positions.begin(), positions.end(), std::back_inserter(moving), [&rules](std::size_t position) {
        return position < rules.size();
    });
    if (moving.empty()) {
        return rules;
    }
    std::vector<Rule> moved;
    moved.reserve(moving.size());
    for (const std::size_t position : moving) {
        moved.push_back(std::move(rules[position]));
    }
    for (auto position = moving.rbegin(); position != moving.rend(); ++position) {
        rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(*position));
    }
    const auto before =
        static_cast<std::size_t>(std::count_if(moving.begin(), moving.end(), [destination](std::size_t p) {
            return p < destination;
        }));
    const std::size_t insertAt = std::min(destination - before, rules.size());
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(insertAt),
        std::make_move_iterator(moved.begin()),
        std::make_move_iterator(moved.end()));
    return rules;
}

std::vector<Rule> remove(std::vector<Rule> rules, const gantrix::Uuid &id)
{
    std::erase_if(rules, [&id](const Rule &rule) {
        return rule.id == id;
    });
    return rules;
}

} // namespace brantle::RuleBook
