#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace brantle
{

/// The modifier keys held at a click, a bit set: shift 1, control 2, option 4, command 8, fn 16.
struct Keys {
    std::int64_t rawValue = 0;

    static const Keys shift;
    static const Keys control;
    static const Keys option;
    static const Keys command;
    static const Keys fn;
    /// The five members in display order: fn, control, option, shift, command.
    static const std::array<Keys, 5> all;
    /// Each member with its symbol, in display order.
    static const std::array<std::pair<Keys, std::string_view>, 5> symbols;

    /// The keys among the platform's event modifier flags; every other flag is ignored.
    [[nodiscard]] static Keys fromEventFlags(std::uint64_t flags);
    /// The symbol of one member ("" for anything else).
    static std::string_view symbol(Keys member);

    /// True when no key is held.
    constexpr bool isEmpty() const { return rawValue == 0; }
    /// True when every key of `other` is held here.
    constexpr bool contains(Keys other) const { return (rawValue & other.rawValue) == other.rawValue; }
    /// The keys of both sets.
    constexpr Keys unionWith(Keys other) const { return Keys{rawValue | other.rawValue}; }
    /// The keys held in both sets.
    constexpr Keys intersection(Keys other) const { return Keys{rawValue & other.rawValue}; }
    /// Adds the keys of `other`.
    constexpr void insert(Keys other) { rawValue |= other.rawValue; }
    /// Removes the keys of `other`.
    constexpr void remove(Keys other) { rawValue &= ~other.rawValue; }

    /// The symbols of the held keys in display order, joined without a separator.
    std::string symbolText() const;

    /// Reads the stored form, a JSON integer; throws gantrix::DecodingError otherwise (a boolean is no integer).
    static Keys fromJson(const nlohmann::json &json);
    /// The stored form: the raw value as a JSON integer.
    nlohmann::json toJson() const;

    bool operator==(const Keys &) const = default;
};

/// The keys of either set.
constexpr Keys operator|(Keys a, Keys b)
{
    return a.unionWith(b);
}

/// The keys held in both sets.
constexpr Keys operator&(Keys a, Keys b)
{
    return a.intersection(b);
}

inline constexpr Keys Keys::shift{1};
inline constexpr Keys Keys::control{2};
inline constexpr Keys Keys::option{4};
inline constexpr Keys Keys::command{8};
inline constexpr Keys Keys::fn{16};
inline constexpr std::array<Keys, 5> Keys::all{Keys::fn, Keys::control, Keys::option, Keys::shift, Keys::command};
inline constexpr std::array<std::pair<Keys, std::string_view>, 5> Keys::symbols{{
    {Keys::fn, "fn"},
    {Keys::control, "\u2303"},
    {Keys::option, "\u2325"},
    {Keys::shift, "\u21E7"},
    {Keys::command, "\u2318"},
}};

} // namespace brantle
