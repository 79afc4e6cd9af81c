// The rules tab and the rule editor in their named states.
#include "Brantle/gallery/AppGallery.h"

std::vector<gallery::Render> gallery::rulesRenders()
{
    return {};
}
