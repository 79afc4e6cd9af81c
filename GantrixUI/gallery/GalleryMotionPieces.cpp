#include "GantrixUI/gallery/Gallery.h"

namespace gallery
{

std::vector<Render> motionPieceRenders()
{
    return {};
}

} // namespace gallery
