#include "data/containers/ds_gc_proxy.h"

#include <algorithm>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"

DS_GCProxy::DS_GCProxy(int32_t containerKind, void* container)
    : KVObjectBase(0, VALUE_UNSET), m_containerKind(containerKind), m_container(container)
{
    m_kind = OBJECT_KIND_CONTAINER;
    Register();
    GCObjectContainer_Add(this);
}

DS_GCProxy::~DS_GCProxy() = default;

namespace {

// A large map or list has its values queued a chunk at a time across
// collector steps. A map's entries stay in their bucket for life, so a walk
// by bucket misses none that were there when it started; a list's values
// move on an insert, a delete or a reorder, which restart the walk
// (GC_ChildrenMoved), as does a new item array.
bool QueueChunk(KVObjectBase* object, uint32_t* next, uint32_t limit)
{
    auto* proxy = static_cast<DS_GCProxy*>(object);
    DsMutexGuard lock;
    if (proxy->m_container == nullptr) return true;
    if (proxy->m_containerKind == DS_KIND_MAP) {
        const DsHashTable* table = static_cast<const CDS_Map*>(proxy->m_container)->m_table;
        const auto buckets = static_cast<uint32_t>(table->mask) + 1;
        uint32_t bucket = *next;
        uint32_t queued = 0;
        for (; bucket < buckets && queued < limit; ++bucket) {
            for (const DsHashNode* node = table->buckets[bucket].first; node; node = node->next, ++queued) {
                RValue_QueueForMark(&node->entry->key);
                RValue_QueueForMark(&node->entry->value);
            }
        }
        *next = bucket;
        return bucket >= buckets;
    }
    if (proxy->m_containerKind == DS_KIND_LIST) {
        const auto* list = static_cast<const CDS_List*>(proxy->m_container);
        const auto count = static_cast<uint32_t>(std::max(list->m_count, 0));
        const uint32_t end = limit >= count - std::min(*next, count) ? count : *next + limit;
        for (uint32_t i = *next; i < end; ++i) RValue_QueueForMark(&list->m_items[i]);
        *next = std::max(end, *next);
        return end >= count;
    }
    proxy->QueueContainerValues();
    return true;
}

const void* ChunkStorage(KVObjectBase* object)
{
    auto* proxy = static_cast<DS_GCProxy*>(object);
    DsMutexGuard lock;
    if (proxy->m_container == nullptr) return nullptr;
    if (proxy->m_containerKind == DS_KIND_MAP) return static_cast<const CDS_Map*>(proxy->m_container)->m_table->buckets;
    if (proxy->m_containerKind == DS_KIND_LIST) return static_cast<const CDS_List*>(proxy->m_container)->m_items;
    return nullptr;
}

const GCChildScanner kChunkScanner{QueueChunk, ChunkStorage};

// Values of the container, counted for choosing between a whole and a
// chunked walk.
uint32_t ValueCount(const DS_GCProxy* proxy)
{
    if (proxy->m_container == nullptr) return 0;
    if (proxy->m_containerKind == DS_KIND_MAP)
        return static_cast<uint32_t>(static_cast<const CDS_Map*>(proxy->m_container)->Size());
    if (proxy->m_containerKind == DS_KIND_LIST)
        return static_cast<uint32_t>(std::max(static_cast<const CDS_List*>(proxy->m_container)->m_count, 0));
    return 0;
}

}  // namespace

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!KVObjectBase::Mark(bitmap, slotCount)) return false;
    uint32_t count = 0;
    {
        DsMutexGuard lock;
        count = ValueCount(this);
    }
    if (count > GC_ScanChunk()) GC_ScanLaterWith(this, &kChunkScanner);
    else QueueContainerValues();
    return true;
}

void DS_GCProxy::QueueContainerValues() const
{
    if (m_container == nullptr) return;
    // Other threads add to maps and lists (under "DsMutex") while the
    // collector marks on the main thread.
    DsMutexGuard lock;
    switch (m_containerKind) {
    case DS_KIND_MAP: static_cast<const CDS_Map*>(m_container)->QueueValuesForMark(); break;
    case DS_KIND_LIST: static_cast<const CDS_List*>(m_container)->QueueValuesForMark(); break;
    case DS_KIND_STACK: static_cast<const CDS_Stack*>(m_container)->QueueValuesForMark(); break;
    case DS_KIND_QUEUE: static_cast<const CDS_Queue*>(m_container)->QueueValuesForMark(); break;
    case DS_KIND_GRID: static_cast<const CDS_Grid*>(m_container)->QueueValuesForMark(); break;
    case DS_KIND_PRIORITY: static_cast<const CDS_Priority*>(m_container)->QueueValuesForMark(); break;
    default: break;
    }
}

void DS_GCProxy::Free(bool keepMap)
{
    FreeVariables(keepMap, nullptr);
    delete this;
}

void DS_GCProxy::ThreadFree(bool keepMap, GCThreadRecord* record)
{
    FreeVariables(keepMap, record);
    delete this;
}

void DS_GCProxy::Detach()
{
    m_containerKind = DS_KIND_DETACHED;
    m_container = nullptr;
    GCObjectContainer_Remove(this);
}

void DsProxy_Ensure(DS_GCProxy** proxy, int32_t containerKind, void* container)
{
    if (*proxy == nullptr) *proxy = new DS_GCProxy(containerKind, container);
}

void DsProxy_EnsureFor(DS_GCProxy** proxy, int32_t containerKind, void* container, const RValue* value)
{
    if (*proxy == nullptr && DsValue_NeedsProxy(value)) *proxy = new DS_GCProxy(containerKind, container);
}

void DsProxy_Release(DS_GCProxy** proxy)
{
    if (*proxy == nullptr) return;
    (*proxy)->Detach();
    *proxy = nullptr;
}

DsRootScope::DsRootScope(DS_GCProxy* proxy, bool needed) : m_pushed(proxy != nullptr && needed)
{
    if (m_pushed) GC_PushRoot(proxy);
}

DsRootScope::~DsRootScope()
{
    if (m_pushed) GC_PopRoots(1);
}
