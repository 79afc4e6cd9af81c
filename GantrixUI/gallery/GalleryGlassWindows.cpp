#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

std::vector<Render> glassWindowRenders()
{
    return {};
}

} // namespace gallery
