// The kit's animation timings: curves, timed animations, springs and their reduced-motion forms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gantrix
{

/// The kit's animation timings: curves, timed animations, springs and their reduced-motion forms.
namespace MotionSpec
{

/// An animation curve: a cubic timing curve through two inner control points, or a standard curve.
struct Curve {
    /// A cubic timing curve from (0, 0) to (1, 1) with the inner control points (x1, y1) and (x2, y2).
    struct Bezier {
        double x1 = 0;
        double y1 = 0;
        double x2 = 1;
        double y2 = 1;
        bool operator==(const Bezier &) const = default;
    };
    /// The standard ease-out curve.
    struct EaseOut {
        bool operator==(const EaseOut &) const = default;
    };
    /// The standard ease-in curve.
    struct EaseIn {
        bool operator==(const EaseIn &) const = default;
    };
    /// The standard ease-in-out curve.
    struct EaseInOut {
        bool operator==(const EaseInOut &) const = default;
    };

    std::variant<Bezier, EaseOut, EaseIn, EaseInOut> value = EaseInOut{};

    /// A cubic timing curve.
    static constexpr Curve bezier(double x1, double y1, double x2, double y2) { return {Bezier{x1, y1, x2, y2}}; }
    /// The standard ease-out curve.
    static constexpr Curve easeOut() { return {EaseOut{}}; }
    /// The standard ease-in curve.
    static constexpr Curve easeIn() { return {EaseIn{}}; }
    /// The standard ease-in-out curve.
    static constexpr Curve easeInOut() { return {EaseInOut{}}; }

    /// The case name: "bezier", "easeOut", "easeIn" or "easeInOut".
    std::string_view name() const;

    bool operator==(const Curve &) const = default;
};

/// A timed animation: a duration in seconds along a curve.
struct Timing {
    double duration = 0;
    Curve curve;
    bool operator==(const Timing &) const = default;
};

/// A spring: the period of its undamped oscillation in seconds and its damping fraction (1 is critical).
struct Spring {
    double response = 0;
    double damping = 1;

    /// The spring constant for a mass of 1: (2 pi / response) squared.
    double stiffness() const;
    /// The damping coefficient for a mass of 1: 4 pi x damping / response.
    double dampingCoefficient() const;
    /// The text form "spring(<response>, <damping>)", each number written as the shortest exact decimal.
    std::string description() const;

    bool operator==(const Spring &) const = default;
};

inline constexpr Timing press{0.12, Curve::easeOut()};
inline constexpr Timing quick{0.18, Curve::easeOut()};
inline constexpr Timing standard{0.28, Curve::easeInOut()};
inline constexpr Timing enter{0.32, Curve::bezier(0.16, 1.0, 0.3, 1.0)};
inline constexpr Timing exit{0.2, Curve::easeIn()};
inline constexpr Timing count{0.6, Curve::easeOut()};
inline constexpr Timing focal{0.7, Curve::easeOut()};
inline constexpr Timing crossfade{0.8, Curve::easeInOut()};

inline constexpr Spring snappy{0.35, 0.8};
inline constexpr Spring fill{0.7, 0.8};
inline constexpr Spring pop{0.3, 0.72};
inline constexpr Spring settle{0.42, 0.78};
inline constexpr Spring collapse{0.36, 0.9};

/// The eight timings, in declared order.
inline constexpr std::array<Timing, 8> timings{press, quick, standard, enter, exit, count, focal, crossfade};
/// The five springs, in declared order.
inline constexpr std::array<Spring, 5> springs{snappy, fill, pop, settle, collapse};

/// The reduced-motion form of a timing: at most 0.15 s ease-in-out; absent (no animation) for `count`.
std::optional<Timing> reduced(const Timing &timing);
/// The reduced-motion form of a spring: 0.15 s ease-in-out; absent (no animation) for `fill`.
std::optional<Timing> reduced(const Spring &spring);
/// The delay in seconds before the item at `position` appears: 0.03 s per item, from 0 up to 0.18 s.
double staggerDelay(std::int64_t position);

} // namespace MotionSpec

} // namespace gantrix
