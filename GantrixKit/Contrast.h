// Colour arithmetic on 0xRRGGBB colours: luminance, contrast ratio and blending.
#pragma once

#include <cstdint>

namespace gantrix
{

/// Colour arithmetic on 0xRRGGBB colours (the top byte is ignored on input and zero in results).
namespace Contrast
{

/// The relative luminance of a colour, from 0 (black) to 1 (white), with sRGB linearisation.
double luminance(std::uint32_t colour);
/// The contrast ratio of two colours, from 1 to 21; the order of the arguments does not matter.
double ratio(std::uint32_t a, std::uint32_t b);
/// x parts of `a` and 1 - x parts of `b`, channel by channel, rounded half away from zero; x = 1 gives `a`,
/// x = 0 gives `b`. A fraction outside 0 to 1 extrapolates, with each channel held within 0 to 255.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, double x);

} // namespace Contrast

} // namespace gantrix
