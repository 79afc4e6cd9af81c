#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "GantrixKit/Shortcut.h"

namespace brantle
{

/// The global hot keys of the process. Today it keeps the bindings but registers none, so every name is refused.
class HotKeys final
{
public:
    /// The one service of the process.
    static HotKeys &shared();
    /// Replaces the bindings; returns the names that could not be registered (all of them here).
    std::set<std::string> bind(const std::map<std::string, gantrix::Shortcut> &bindings,
        std::function<void(const std::string &name)> handler);
    /// The bindings last asked for.
    const std::map<std::string, gantrix::Shortcut> &bindings() const { return m_bindings; }
    /// Runs the handler as if the hot key of `name` was pressed (tests).
    void press(const std::string &name) const;

private:
    std::map<std::string, gantrix::Shortcut> m_bindings;
    std::function<void(const std::string &)> m_handler;
};

} // namespace brantle
