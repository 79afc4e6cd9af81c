// The settings window's shell and its general, other-links and about tabs in their named states.
#include "Brantle/gallery/AppGallery.h"

std::vector<gallery::Render> gallery::settingsRenders()
{
    return {};
}
