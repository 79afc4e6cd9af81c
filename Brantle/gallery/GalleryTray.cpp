// The tray icon's panel and its notices in their named states.
#include "Brantle/gallery/AppGallery.h"

std::vector<gallery::Render> gallery::trayRenders()
{
    return {};
}
