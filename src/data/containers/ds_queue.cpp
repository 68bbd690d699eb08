#include "data/containers/ds_queue.h"

#include <cstring>

#include "data/containers/ds_gc_proxy.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kQueueFile = "data/containers/ds_queue";
constexpr int32_t kGrowth = 16;
// The head must be past this many slots before the live slots move back.
constexpr int32_t kCompactAfter = 16;
}  // namespace

CDS_Queue::CDS_Queue() { Clear(); }

CDS_Queue::~CDS_Queue()
{
    Clear();
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_allocated = 0;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    RValue aside = *value;
    if (m_tail >= m_capacity) {
        // The slot array survives a clear, so growing may only need the
        // capacity back.
        int64_t wanted = int64_t{m_tail} + kGrowth;
        if (wanted > m_allocated && !DsValue_GrowArray(&m_items, &m_allocated, wanted, kQueueFile, __LINE__)) return;
        m_capacity = static_cast<int32_t>(wanted);
    }
    DsProxy_EnsureFor(&m_proxy, DS_KIND_QUEUE, this, &aside);
    DsValue_Store(&m_items[m_tail], &aside, m_proxy);
    ++m_tail;
}

bool CDS_Queue::Dequeue(RValue* out)
{
    if (m_head == m_tail) return false;
    RValue taken = m_items[m_head];
    std::memset(static_cast<void*>(&m_items[m_head]), 0, sizeof(RValue));
    ++m_head;
    if (m_head > kCompactAfter && m_head > m_tail / 2) {
        int32_t live = m_tail - m_head;
        std::memmove(static_cast<void*>(m_items), &m_items[m_head], sizeof(RValue) * static_cast<size_t>(live));
        std::memset(static_cast<void*>(&m_items[live]), 0, sizeof(RValue) * static_cast<size_t>(m_tail - live));
        m_tail = live;
        m_head = 0;
    }
    RValue_Release(out);
    *out = taken;
    return true;
}

RValue* CDS_Queue::Head() const { return m_head == m_tail ? nullptr : &m_items[m_head]; }

RValue* CDS_Queue::Tail() const { return m_head == m_tail ? nullptr : &m_items[m_tail - 1]; }

void CDS_Queue::CopyFrom(const CDS_Queue* source)
{
    if (source == this) return;
    Clear();
    if (source == nullptr) return;
    if (source->m_capacity > m_allocated &&
        !DsValue_GrowArray(&m_items, &m_allocated, source->m_capacity, kQueueFile, __LINE__))
        return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_QUEUE, this);
    DsRootScope root(m_proxy, true);
    for (int32_t i = source->m_head; i < source->m_tail; ++i) DsValue_CopyRef(&m_items[i], &source->m_items[i]);
    m_capacity = source->m_capacity;
    m_head = source->m_head;
    m_tail = source->m_tail;
}

void CDS_Queue::Clear()
{
    for (int32_t i = 0; i < m_allocated; ++i) DsValue_Clear(&m_items[i]);
    m_head = 0;
    m_tail = 0;
    m_capacity = 0;
    DsProxy_Release(&m_proxy);
}

void CDS_Queue::QueueValuesForMark() const
{
    for (int32_t i = m_head; i < m_tail; ++i) RValue_QueueForMark(&m_items[i]);
}
