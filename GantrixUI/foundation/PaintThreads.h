// PaintThreads: how many threads the toolkit's painting may spread over.
#pragma once

namespace gantrix::PaintThreads
{

/// Lets the toolkit's raster painting use one helper thread rather than one per core. Call once, after the
/// application object is made and before the first window shows.
void limit();

} // namespace gantrix::PaintThreads
