// The browsers and extras tabs and the add-profile sheet in their named states.
#include "Brantle/gallery/AppGallery.h"

std::vector<gallery::Render> gallery::browsersRenders()
{
    return {};
}
