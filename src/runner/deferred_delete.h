// Engine objects whose deletion may wait: a frame that has time left before
// its start works the queues off inside its wait, the display code does the
// same while it waits, and the end of each cycle of the restart loop deletes
// whatever is still queued. Deleting a large object (a texture, a big
// buffer) thus never lands in the middle of a frame's work.
//
// 30 queues, worked in order; each is a singly linked list of objects with a
// back link, oldest first.
#pragma once

#include <cstdint>

class CDeferredDelete {
public:
    CDeferredDelete() = default;
    virtual ~CDeferredDelete() = default;
    CDeferredDelete(const CDeferredDelete&) = delete;
    CDeferredDelete& operator=(const CDeferredDelete&) = delete;

    // The links of the queue the object waits in (none while not queued).
    CDeferredDelete* m_pDeferNext = nullptr;
    CDeferredDelete* m_pDeferBack = nullptr;
};

constexpr int32_t DEFERRED_DELETE_LIST_COUNT = 30;

// Queues the object at the end of list `list` (0..29; others are taken as
// the last list). The queue owns the object from then on.
void Run_QueueDeferredDelete(int32_t list, CDeferredDelete* object);
// Deletes queued objects, list by list, until the budget (microseconds) is
// used up; the clock is read after every 8th deletion within a list, so the
// budget may be overrun by up to 7 deletions. Returns the budget left (0 or
// more).
int64_t Run_DrainDeferredDeletes(int64_t budget);
// Deletes everything still queued (the end of a cycle of the restart loop).
void Run_DeleteAllDeferred();
// Objects waiting in one list, or in all lists for -1.
int32_t Run_DeferredDeleteCount(int32_t list);
