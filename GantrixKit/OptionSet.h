// OptionSet: the shared base of named-bit set types over a raw 64-bit value.
#pragma once

#include <cstdint>

namespace gantrix
{

/// A set of named bits over a raw 64-bit value, the shared shape of the option-set types: `Derived` inherits from
/// it, names its members as constants and inherits the constructors. Bits without a name are kept in the raw value
/// and in equality.
template<class Derived>
struct OptionSet {
    std::int64_t rawValue = 0;

    constexpr OptionSet() = default;
    /// The set with exactly these bits.
    constexpr OptionSet(std::int64_t raw)
        : rawValue(raw)
    {
    }

    /// True when no bit is set.
    constexpr bool isEmpty() const { return rawValue == 0; }
    /// True when every bit of `other` is set here.
    constexpr bool contains(Derived other) const { return (rawValue & other.rawValue) == other.rawValue; }
    /// The bits of both.
    constexpr Derived unionWith(Derived other) const { return Derived{rawValue | other.rawValue}; }
    /// The bits set in both.
    constexpr Derived intersection(Derived other) const { return Derived{rawValue & other.rawValue}; }
    /// Sets the bits of `other`.
    constexpr void insert(Derived other) { rawValue |= other.rawValue; }
    /// Clears the bits of `other`.
    constexpr void remove(Derived other) { rawValue &= ~other.rawValue; }

    friend constexpr Derived operator|(Derived a, Derived b) { return a.unionWith(b); }
    friend constexpr Derived operator&(Derived a, Derived b) { return a.intersection(b); }

    bool operator==(const OptionSet &) const = default;
};

} // namespace gantrix
