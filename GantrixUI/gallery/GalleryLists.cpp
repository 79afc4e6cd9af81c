#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

std::vector<Render> listRenders()
{
    return {};
}

} // namespace gallery
