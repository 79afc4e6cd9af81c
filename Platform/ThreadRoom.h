// ThreadRoom: whether this process can have threads now, asked before a library that needs them is used.
#pragma once

namespace platform::ThreadRoom
{

/// True when this process could start `count` more threads at once just now (each is started, then ended at once).
/// GIO's bus client and Qt's end the process, or wait forever, when a thread of theirs cannot be had (a process
/// limit reached): a program asks this first and says in its own words that it cannot run.
bool available(int count);

} // namespace platform::ThreadRoom
