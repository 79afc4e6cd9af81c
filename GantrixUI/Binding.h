#pragma once

#include <functional>
#include <utility>

namespace gantrix
{

/// A value the host owns, read and written through the host's own functions (a two-way binding).
template<typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    /// A binding to a variable that outlives it.
    static Binding to(T &value)
    {
        return {[&value] {
                    return value;
                },
            [&value](T next) {
                value = std::move(next);
            }};
    }

    /// The value now.
    T operator()() const { return get(); }
};

} // namespace gantrix
