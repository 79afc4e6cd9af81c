// The picker at the pointer in their named states.
#include "Brantle/gallery/AppGallery.h"

std::vector<gallery::Render> gallery::pickerRenders()
{
    return {};
}
