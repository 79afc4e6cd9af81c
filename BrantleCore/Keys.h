// Keys: the modifier keys held at a click, as a bit set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/OptionSet.h"

namespace brantle
{

/// The modifier keys held at a click, a bit set: shift 1, control 2, option 4, command 8, fn 16.
struct Keys : gantrix::OptionSet<Keys> {
    using OptionSet::OptionSet;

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

    /// The symbols of the held keys in display order, joined without a separator.
    std::string symbolText() const;

    /// Reads the stored form, a JSON integer; throws gantrix::DecodingError otherwise (a boolean is no integer).
    static Keys fromJson(const nlohmann::json &json);
    /// The stored form: the raw value as a JSON integer.
    nlohmann::json toJson() const;

    bool operator==(const Keys &) const = default;
};

/// The keys of either set.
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
