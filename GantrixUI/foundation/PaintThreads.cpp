// PaintThreads: the toolkit's painting on one helper thread.
#include "GantrixUI/foundation/PaintThreads.h"

#include <QThreadPool>

namespace gantrix::PaintThreads
{

void limit()
{
    // Qt splits each large fill and image draw over the shared pool, waking a thread per core and waiting for the
    // last of them: for windows this small that costs more than it saves at every frame of a motion, and on a busy
    // machine each frame waits for every woken thread to be scheduled. Nothing else of ours runs on that pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace gantrix::PaintThreads
