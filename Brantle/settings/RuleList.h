// The rules tab's logic apart from its widgets: search, saving an edited rule, presets, moves and undo.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/Decision.h"
#include "BrantleCore/Presets.h"
#include "BrantleCore/Rule.h"
#include "BrantleCore/WordsSentences.h"

namespace brantle
{
class BrantleModel;
} // namespace brantle

/// The rules tab's logic, apart from its widgets: search, saving an edited rule, presets, moves and undo.
namespace brantle::RuleList
{

/// The search text as a query: blanks and tabs trimmed from both ends (line breaks kept).
std::string query(std::string_view search);

/// The positions of the rules whose sentence contains `query` (localized, ignoring case); every position when the
/// query is empty.
std::vector<std::size_t> shown(const std::vector<Rule> &rules, std::string_view query, const Words::Names &names);

/// Whether the search field is offered: from 8 rules on. Below that its query goes with it (the tab clears it).
bool showsSearch(std::size_t ruleCount);

/// A new rule for the editor: web links, no conditions, to the picker.
Rule blankRule();
/// A copy under a new identifier, made from no preset.
Rule duplicated(const Rule &rule);

/// The rules after saving `rule`: in place of the rule with its id, else inserted at `at` (the end when none),
/// never past the end.
std::vector<Rule> saved(std::vector<Rule> rules, const Rule &rule, std::optional<std::size_t> at);

/// True when a rule made from the preset is on.
bool presetIsOn(const std::vector<Rule> &rules, const std::string &presetId);
/// The rules with the preset's switch set: its first rule flipped, or (switched on) a new rule for `app` before the
/// first rule that needs no held key.
std::vector<Rule> withPreset(std::vector<Rule> rules, const Presets::Preset &preset, const std::string &app, bool on);

/// The list-move offset of a row's move: one place up or down, or to the top or bottom when `toEnd`.
std::size_t moveOffset(std::size_t index, std::size_t count, bool up, bool toEnd);

/// The rules with a deleted rule back at `index` (the end when the list got shorter); none when a rule with its id
/// is in the list again.
std::optional<std::vector<Rule>> undoDelete(std::vector<Rule> rules, const Rule &deleted, std::size_t index);

/// True when the decided link says more than the typed text did (a rewrite or removed tracking).
bool showsOpensAs(std::string_view decided, std::string_view typed);

/// Why the tested link would go where it goes were `held` held; none when it is no link.
using TestWith = std::function<std::optional<Why>(const Keys &held)>;

/// The line saying that the first rule of `rules` that cannot fire in this session (`Rule::canFire`) would decide
/// the tested link with its keys held; none when no such rule would, and always where held keys are known.
std::optional<std::string> cantFireLine(const std::vector<Rule> &rules, bool heldKeysKnown, const TestWith &test);
/// The same for a link tested as the model would route it from `source`, in this session.
std::optional<std::string> cantFireLine(const BrantleModel &model, const std::string &link, const Source &source);

} // namespace brantle::RuleList
