// The rules tab's logic apart from its widgets: search, saving an edited rule, presets, moves and undo.
#include "Brantle/settings/RuleList.h"

#include <algorithm>
#include <utility>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/WordsRules.h"
#include "GantrixKit/Text.h"
#include "GantrixKit/Uuid.h"
#include "Platform/HeldKeys.h"

namespace brantle::RuleList
{

std::string query(std::string_view search)
{
    // Only the trim set's characters are removed, and only at both ends; inner spacing stays part
    // of the query.
    return gantrix::Text::trimmed(search, gantrix::Text::TrimSet::whitespaces);
}

// Positions index the full list, not the filtered one. For example, five rules with matches in the
// second and fourth give {1, 3}.
std::vector<std::size_t> shown(const std::vector<Rule> &rules, std::string_view query, const Words::Names &names)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (query.empty()
            || gantrix::Text::localizedCaseInsensitiveContains(Words::ruleSentence(rules[i], names), query)) {
            positions.push_back(i);
        }
    }
    return positions;
}

bool showsSearch(std::size_t ruleCount)
{
    // 7 rules give false and 8 give true.
    return ruleCount >= 8;
}

Rule blankRule()
{
    Rule rule;
    // Every other field keeps the value that default construction gives it.
    rule.destination = Destination{Destination::Picker{}};
    return rule;
}

Rule duplicated(const Rule &rule)
{
    Rule copy = rule;
    // A fresh id makes saving the copy insert it instead of replacing the original. Dropping the
    // preset link means the preset's switch never finds the copy.
    copy.id = gantrix::Uuid::random();
    copy.preset.reset();
    return copy;
}

std::vector<Rule> saved(std::vector<Rule> rules, const Rule &rule, std::optional<std::size_t> at)
{
    const auto same = std::find_if(rules.begin(), rules.end(), [&](const Rule &r) {
        return r.id == rule.id;
    });
    // A rule with the same id is replaced where it stands, and `at` is ignored.
    if (same != rules.end()) {
        *same = rule;
        return rules;
    }
    // Clamped: at = 10 with 3 rules inserts at 3, the end.
    const std::size_t place = std::min(at.value_or(rules.size()), rules.size());
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(place), rule);
    return rules;
}

bool presetIsOn(const std::vector<Rule> &rules, const std::string &presetId)
{
    return std::any_of(rules.begin(), rules.end(), [&](const Rule &rule) {
        return rule.preset == presetId && rule.on;
    });
}

std::vector<Rule> withPreset(std::vector<Rule> rules, const Presets::Preset &preset, const std::string &app, bool on)
{
    const auto existing = std::find_if(rules.begin(), rules.end(), [&](const Rule &rule) {
        return rule.preset == preset.id;
    });
    // Only the first rule made from the preset is switched. Any later ones keep their state.
    if (existing != rules.end()) {
        existing->on = on;
        return rules;
    }
    // Switching off a preset that has no rule leaves the list unchanged.
    if (!on) {
        return rules;
    }
    Rule rule = Presets::rule(preset, app);
    rule.on = true;
    // above the first rule that takes links without a held key, so the catch-all below cannot shadow it
    const auto before = std::find_if(rules.begin(), rules.end(), [](const Rule &r) {
        return r.keys.isEmpty();
    });
    rules.insert(before, std::move(rule));
    return rules;
}

std::size_t moveOffset(std::size_t index, std::size_t count, bool up, bool toEnd)
{
    // Up: index 3 gives 2, index 0 stays 0, and toEnd gives 0. Down: index 3 gives 5, and toEnd
    // gives count.
    if (up) {
        return toEnd || index == 0 ? 0 : index - 1;
    }
    return toEnd ? count : index + 2;
}

std::optional<std::vector<Rule>> undoDelete(std::vector<Rule> rules, const Rule &deleted, std::size_t index)
{
    const bool back = std::any_of(rules.begin(), rules.end(), [&](const Rule &rule) {
        return rule.id == deleted.id;
    });
    // Undo pressed after the rule is back, by an earlier undo or otherwise, adds no second copy.
    if (back) {
        return std::nullopt;
    }
    // Clamped for a list that shrank since the delete: index 6 with 4 rules left appends at 4.
    const std::size_t place = std::min(index, rules.size());
    rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(place), deleted);
    return rules;
}

bool showsOpensAs(std::string_view decided, std::string_view typed)
{
    const std::string trimmed = gantrix::Text::trimmed(typed, gantrix::Text::TrimSet::whitespaces);
    return decided != trimmed && decided != "https://" + trimmed;
}

std::optional<std::string> cantFireLine(const std::vector<Rule> &rules, bool heldKeysKnown, const TestWith &test)
{
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule &rule = rules[i];
        // Skips rules that are off and rules that can fire in this session.
        if (!rule.on || rule.canFire(heldKeysKnown)) {
            continue;
        }
        // Each rule is tested as if exactly its own keys were held.
        const std::optional<Why> why = test(rule.keys);
        if (!why) {
            // No answer means the text is no link, so the scan stops at once instead of trying
            // later rules.
            return std::nullopt;
        }
        // a rule whose app is gone still decides: the test says so the same way
        const auto *decided = std::get_if<Why::Rule>(&why->value);
        const auto *missing = std::get_if<Why::MissingTarget>(&why->value);
        // The line is given only when the answer names this rule, either as deciding or as missing
        // its target. An answer naming another rule moves on to the next candidate.
        if ((decided != nullptr && decided->id == rule.id) || (missing != nullptr && missing->id == rule.id)) {
            // The rule's number is 1-based: index 0 reads as rule 1.
            return Words::keyRuleWouldDecide(Words::heldKeys(rule.keys), static_cast<long long>(i + 1));
        }
    }
    return std::nullopt;
}

std::optional<std::string> cantFireLine(const BrantleModel &model, const std::string &link, const Source &source)
{
    // Whether held keys are known comes from the platform. Each test routes the link from `source`
    // through the model's choices, and keeps only the reason.
    return cantFireLine(model.settings().rules, platform::HeldKeys::readable(), [&](const Keys &held) {
        const auto result = model.choices().test(link, source, held);
        return result ? std::optional(result->first.why) : std::nullopt;
    });
}

} // namespace brantle::RuleList
