#include "data/containers/ds_gc_proxy.h"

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

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!KVObjectBase::Mark(bitmap, slotCount)) return false;
    QueueContainerValues();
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
