// The kit's animation timings and springs, their reduced-motion forms and stagger delays.
#include "GantrixKit/MotionSpec.h"

#include <algorithm>
#include <charconv>
#include <numbers>

namespace gantrix::MotionSpec
{
namespace
{

// Reduced timings are capped at this length, and every reduced spring gets exactly this length.
constexpr double reducedDuration = 0.15;
constexpr double staggerStep = 0.03;
// Positions are clamped to 0 through this count, so the longest stagger is 6 × 0.03 = 0.18 s.
constexpr std::int64_t staggerItems = 6;

// The shortest decimal that reads back as the same number, with a fractional part ("1.0", "0.35").
std::string numberText(double value)
{
    // Sixty-four characters is more than the shortest round-trip form of a double needs.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // If the conversion fails the text starts empty, and the check below then makes it ".0".
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    // A '.', an exponent or the 'n' of "inf" or "nan" means the text already reads as a floating
    // value; for example 1.0 prints as "1" and becomes "1.0", while 0.35 stays as it is.
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace

std::string_view Curve::name() const
{
    static constexpr std::array<std::string_view, 4> names{"bezier", "easeOut", "easeIn", "easeInOut"};
    // The array must follow the variant's alternative order: Bezier 0, EaseOut 1, EaseIn 2,
    // EaseInOut 3.
    return names[value.index()];
}

double Spring::stiffness() const
{
    // The angular frequency is ω = 2π / response; for snappy (0.35) ω ≈ 17.95, so k ≈ 322.3.
    const double angular = 2 * std::numbers::pi / response;
    return angular * angular;
}

double Spring::dampingCoefficient() const
{
    // This is 2ζω; for snappy, 4π × 0.8 / 0.35 ≈ 28.72.
    return 4 * std::numbers::pi * damping / response;
}

std::string Spring::description() const
{
    return "spring(" + numberText(response) + ", " + numberText(damping) + ")";
}

std::optional<Timing> reduced(const Timing &timing)
{
    // The comparison is by value, so any Timing equal to 0.6 s ease-out also gets no animation;
    // otherwise standard (0.28) gives 0.15 ease-in-out, and press (0.12) keeps 0.12 but switches
    // to ease-in-out.
    if (timing == count) {
        return std::nullopt;
    }
    return Timing{std::min(timing.duration, reducedDuration), Curve::easeInOut()};
}

std::optional<Timing> reduced(const Spring &spring)
{
    // Equality is by response and damping, so any spring of 0.7 and 0.8 is treated as fill.
    if (spring == fill) {
        return std::nullopt;
    }
    return Timing{reducedDuration, Curve::easeInOut()};
}

double staggerDelay(std::int64_t position)
{
    // For example, −3 gives 0, 2 gives 0.06 and 10 is clamped to 6, giving 0.18.
    return static_cast<double>(std::clamp<std::int64_t>(position, 0, staggerItems)) * staggerStep;
}

} // namespace gantrix::MotionSpec
