#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

std::vector<Render> glassControlRenders()
{
    return {};
}

} // namespace gallery
