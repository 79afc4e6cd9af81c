#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

std::vector<Render> taskFlowRenders()
{
    return {};
}

} // namespace gallery
