// Colour arithmetic on 0xRRGGBB colours: luminance, contrast ratio and blending.
#include "GantrixKit/Contrast.h"

#include <algorithm>
#include <cmath>

namespace gantrix::Contrast
{
namespace
{

double channel(std::uint32_t colour, int shift)
{
    return static_cast<double>((colour >> shift) & 0xFF);
}

double linear(double value)
{
    const double s = value / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(std::uint32_t colour)
{
    return 0.2126 * linear(channel(colour, 16)) + 0.7152 * linear(channel(colour, 8))
        + 0.0722 * linear(channel(colour, 0));
}

double ratio(std::uint32_t a, std::uint32_t b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

std::uint32_t blend(std::uint32_t a, std::uint32_t b, double x)
{
    // a fraction that is no number blends nothing of `a`
    const double fraction = std::isnan(x) ? 0.0 : x;
    std::uint32_t result = 0;
    for (const int shift : {16, 8, 0}) {
        const double value = std::round(fraction * channel(a, shift) + (1 - fraction) * channel(b, shift));
        // held within a byte so that no channel spills into its neighbour
        result |= static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0)) << shift;
    }
    return result;
}

} // namespace gantrix::Contrast
