// Stand-in of the global hot keys: registers none; the real piece replaces this file.
#include "Brantle/HotKeys.h"

#include <utility>

namespace brantle
{

HotKeys &HotKeys::shared()
{
    static HotKeys service;
    return service;
}

std::set<std::string> HotKeys::bind(const std::map<std::string, gantrix::Shortcut> &bindings,
    std::function<void(const std::string &name)> handler)
{
    m_bindings = bindings;
    m_handler = std::move(handler);
    std::set<std::string> refused;
    for (const auto &[name, shortcut] : bindings) {
        refused.insert(name);
    }
    return refused;
}

void HotKeys::press(const std::string &name) const
{
    if (m_handler && m_bindings.contains(name)) {
        m_handler(name);
    }
}

} // namespace brantle
