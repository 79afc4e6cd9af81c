// RuleBook: rule-list edits such as remembering a site, new rules from typed text, moves and removal.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BrantleCore/Rule.h"
#include "BrantleCore/Target.h"
#include "GantrixKit/Uuid.h"

namespace brantle
{

/// Edits of the rule list that need more than a plain list operation; each returns a new list or rule.
namespace RuleBook
{

/// Why `newRule` could not make a rule.
class NewRuleProblem : public std::runtime_error
{
public:
    /// The cases, in declared order.
    enum class Case {
        nothingToMatch,
        notASite,
    };

    /// The problem of one case, described in words.
    explicit NewRuleProblem(Case problem);

    /// Neither a site nor an application was given.
    static NewRuleProblem nothingToMatch() { return NewRuleProblem(Case::nothingToMatch); }
    /// The site text given is not a host name.
    static NewRuleProblem notASite() { return NewRuleProblem(Case::notASite); }

    /// Which case this is.
    Case problem() const { return m_problem; }

    /// Equal when the cases are equal.
    bool operator==(const NewRuleProblem &other) const { return m_problem == other.m_problem; }

private:
    Case m_problem;
};

/// The rules with the remembered site's rule pointed at `target` and switched on, or with such a rule appended.
std::vector<Rule> remember(std::string_view host, const Target &target, std::vector<Rule> rules);

/// A new web rule for a typed site and/or source application; throws NewRuleProblem when neither is usable.
Rule newRule(const std::optional<std::string> &site, const std::optional<std::string> &app, const Target &target);

/// The rules with those at `positions` moved, in order, before the row that stood at `destination`.
/// Positions outside the list are ignored.
std::vector<Rule> move(std::vector<Rule> rules, const std::set<std::size_t> &positions, std::size_t destination);

/// The rules less every rule whose identifier is `id`.
std::vector<Rule> remove(std::vector<Rule> rules, const gantrix::Uuid &id);

} // namespace RuleBook

} // namespace brantle
