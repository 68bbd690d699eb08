#include "runner/deferred_delete.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace {

struct Queue {
    CDeferredDelete* head = nullptr;
    CDeferredDelete* tail = nullptr;
};

Queue s_queues[DEFERRED_DELETE_LIST_COUNT];

// Takes the head off its queue; the next object becomes the head and loses
// its back link.
CDeferredDelete* PopHead(Queue& queue)
{
    CDeferredDelete* object = queue.head;
    queue.head = object->m_pDeferNext;
    if (queue.head != nullptr) queue.head->m_pDeferBack = nullptr;
    else queue.tail = nullptr;
    object->m_pDeferNext = nullptr;
    return object;
}

}  // namespace

void Run_QueueDeferredDelete(int32_t list, CDeferredDelete* object)
{
    if (object == nullptr) return;
    list = std::clamp(list, 0, DEFERRED_DELETE_LIST_COUNT - 1);
    Queue& queue = s_queues[list];
    object->m_pDeferNext = nullptr;
    object->m_pDeferBack = queue.tail;
    if (queue.tail != nullptr) queue.tail->m_pDeferNext = object;
    else queue.head = object;
    queue.tail = object;
}

int64_t Run_DrainDeferredDeletes(int64_t budget)
{
    const int64_t start = Timing_GetMicroseconds();
    int64_t used = 0;
    bool outOfTime = false;
    for (Queue& queue : s_queues) {
        int32_t deleted = 0;
        while (queue.head != nullptr) {
            delete PopHead(queue);
            // Reading the clock costs more than most deletions.
            if (++deleted % 8 != 0) continue;
            used = Timing_GetMicroseconds() - start;
            if (used > budget) {
                outOfTime = true;
                break;
            }
        }
        if (outOfTime) break;
    }
    used = Timing_GetMicroseconds() - start;
    return std::max<int64_t>(0, budget - used);
}

void Run_DeleteAllDeferred()
{
    for (Queue& queue : s_queues)
        while (queue.head != nullptr) delete PopHead(queue);
}

int32_t Run_DeferredDeleteCount(int32_t list)
{
    int32_t count = 0;
    for (int32_t k = 0; k < DEFERRED_DELETE_LIST_COUNT; ++k) {
        if (list >= 0 && k != list) continue;
        for (CDeferredDelete* o = s_queues[k].head; o != nullptr; o = o->m_pDeferNext) ++count;
    }
    return count;
}
