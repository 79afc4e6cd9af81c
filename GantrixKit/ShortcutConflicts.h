// Finds shortcuts bound to several actions or already taken by the system.
#pragma once

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "GantrixKit/Shortcut.h"

namespace gantrix
{

/// Why an action's shortcut cannot be used: other actions have it too, or the system uses it.
template<class Action>
struct ShortcutConflict {
    /// The other actions bound to the same shortcut, in ascending order.
    struct SameAs {
        std::vector<Action> actions;
        bool operator==(const SameAs &) const = default;
    };
    /// The system uses the shortcut itself.
    struct System {
        bool operator==(const System &) const = default;
    };

    std::variant<SameAs, System> value;

    /// The case name: "sameAs" or "system".
    std::string_view name() const { return value.index() == 0 ? "sameAs" : "system"; }

    bool operator==(const ShortcutConflict &) const = default;
};

/// The search for conflicts between bound shortcuts and the system's own.
namespace ShortcutConflicts
{

/// For each action with a conflict: `sameAs` the other actions bound to the same shortcut (key code and full raw
/// modifiers), which wins over `system` when the system set holds the shortcut. Actions without one get no entry.
template<class Action>
std::map<Action, ShortcutConflict<Action>> find(const std::map<Action, Shortcut> &bindings,
    const std::unordered_set<Shortcut> &system)
{
    std::map<Action, ShortcutConflict<Action>> conflicts;
    for (const auto &[action, shortcut] : bindings) {
        std::vector<Action> others;
        for (const auto &[other, otherShortcut] : bindings) {
            if (!(other == action) && otherShortcut == shortcut) {
                others.push_back(other);
            }
        }
        if (!others.empty()) {
            std::sort(others.begin(), others.end());
            conflicts.emplace(action, ShortcutConflict<Action>{typename ShortcutConflict<Action>::SameAs{others}});
        } else if (system.contains(shortcut)) {
            conflicts.emplace(action, ShortcutConflict<Action>{typename ShortcutConflict<Action>::System{}});
        }
    }
    return conflicts;
}

} // namespace ShortcutConflicts
} // namespace gantrix
