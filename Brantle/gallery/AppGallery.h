// The application's gallery groups: each lists its renders in a file of its own.
#pragma once

#include <vector>

#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

std::vector<Render> pickerRenders();
std::vector<Render> trayRenders();
std::vector<Render> settingsRenders();
std::vector<Render> browsersRenders();
std::vector<Render> rulesRenders();
std::vector<Render> onboardingRenders();

} // namespace gallery
