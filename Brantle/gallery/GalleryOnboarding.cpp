// The first-run window's pages in their named states.
#include "Brantle/gallery/AppGallery.h"

std::vector<gallery::Render> gallery::onboardingRenders()
{
    return {};
}
