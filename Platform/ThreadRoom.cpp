// ThreadRoom: whether this process can have threads now, asked before a library that needs them is used.
#include "Platform/ThreadRoom.h"

#include <vector>

#include <pthread.h>

namespace platform::ThreadRoom
{

namespace
{

void *nothing(void *)
{
    return nullptr;
}

} // namespace

bool available(int count)
{
    // all started before any ends: a library holds its threads together
    std::vector<pthread_t> started;
    bool had = true;
    for (int i = 0; i < count && had; ++i) {
        pthread_t thread{};
        had = ::pthread_create(&thread, nullptr, nothing, nullptr) == 0;
        if (had) {
            started.push_back(thread);
        }
    }
    for (const pthread_t thread : started) {
        ::pthread_join(thread, nullptr);
    }
    return had;
}

} // namespace platform::ThreadRoom
