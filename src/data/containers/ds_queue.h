// The ds_queue container: first in, first out. The queue holds the slots from
// head to tail - 1; once more than half of the used slots lie before the
// head (and more than 16), the live slots move back to the front.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"

class CDS_Queue {
public:
    CDS_Queue();
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // Moves the head value into `out` (released first); false, and `out`
    // untouched, when the queue is empty.
    bool Dequeue(RValue* out);
    // The head and the last slot, null when empty.
    RValue* Head() const;
    RValue* Tail() const;
    int32_t GetSize() const { return m_tail - m_head; }
    bool Empty() const { return m_head == m_tail; }
    // Takes the source's head, tail, capacity and slots; null clears.
    void CopyFrom(const CDS_Queue* source);
    // Empties the queue; the slot array is kept for reuse.
    void Clear();

    void QueueValuesForMark() const;

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_proxy = nullptr;

private:
    int32_t m_allocated = 0;  // slots in m_items; the capacity drops to 0 on clear
};
