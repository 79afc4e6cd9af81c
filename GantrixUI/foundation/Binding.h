// Binding: a two-way get and set binding to a value the host owns.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace gantrix
{

/// A two-way binding to a value the host owns: the control reads it with `get` and writes user changes with `set`.
/// A host that changes the value from elsewhere calls the control's `refresh()`.
template<class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T &)> set;

    /// A binding to a value of its own, starting at `initial` (tests, galleries and hosts without a model).
    static Binding held(T initial)
    {
        auto value = std::make_shared<T>(std::move(initial));
        return Binding{[value] {
                           return *value;
                       },
            [value](const T &next) {
                *value = next;
            }};
    }

    /// A binding to a variable that outlives it.
    static Binding to(T &value)
    {
        return Binding{[&value] {
                           return value;
                       },
            [&value](const T &next) {
                value = next;
            }};
    }
};

} // namespace gantrix
