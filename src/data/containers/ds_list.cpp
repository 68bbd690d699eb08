#include "data/containers/ds_list.h"

#include <cstring>

#include "data/containers/ds_gc_proxy.h"
#include "data/containers/ds_tables.h"
#include "data/maths/random.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kListFile = "data/containers/ds_list";
constexpr int32_t kGrowth = 16;
constexpr int32_t kSteadyGrowthFrom = 128;
}  // namespace

CDS_List::~CDS_List()
{
    Clear();
    MemoryManager_Free(m_items);
    m_items = nullptr;
}

bool CDS_List::GrowTo(int64_t capacity)
{
    return DsValue_GrowArray(&m_items, &m_capacity, capacity, kListFile, __LINE__);
}

void CDS_List::Add(const RValue* value)
{
    // The value may be one of this list's own items: keep a bitwise copy, the
    // item itself keeps its payload alive while the array moves.
    RValue aside = *value;
    if (m_count >= m_capacity &&
        !GrowTo(int64_t{m_count} + (m_capacity < kSteadyGrowthFrom ? kGrowth : m_capacity / 8)))
        return;
    DsProxy_EnsureFor(&m_proxy, DS_KIND_LIST, this, &aside);
    DsValue_Store(&m_items[m_count], &aside, m_proxy);
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_count) return;
    RValue aside = *value;
    if (m_count >= m_capacity && !GrowTo(int64_t{m_count} + kGrowth)) return;
    std::memmove(static_cast<void*>(&m_items[index + 1]), &m_items[index],
                 sizeof(RValue) * static_cast<size_t>(m_count - index));
    // The slot's old bits now live one place up; it owns nothing.
    RValue_InitUnset(&m_items[index]);
    ++m_count;
    GC_ChildrenMoved(m_proxy);
    DsProxy_EnsureFor(&m_proxy, DS_KIND_LIST, this, &aside);
    DsValue_Store(&m_items[index], &aside, m_proxy);
}

bool CDS_List::Set(int32_t index, const RValue* value, RValue* previous)
{
    if (index < 0) {
        Error_Raise("DS_LIST index is negative (%d)\n", index);
        return false;
    }
    RValue aside = *value;
    if (index >= m_count) {
        int64_t count = int64_t{index} + 1;
        if (count >= m_capacity && !GrowTo(count + kGrowth)) return false;
        m_count = static_cast<int32_t>(count);
    }
    if (previous) DsValue_Store(previous, &m_items[index], nullptr);
    DsProxy_EnsureFor(&m_proxy, DS_KIND_LIST, this, &aside);
    DsValue_Store(&m_items[index], &aside, m_proxy);
    return true;
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index < 0 || index >= m_count) {
        Error_Raise("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
        return;
    }
    DsProxy_EnsureFor(&m_proxy, DS_KIND_LIST, this, value);
    DsValue_Store(&m_items[index], value, m_proxy);
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count) return;
    RValue_Release(&m_items[index]);
    std::memmove(static_cast<void*>(&m_items[index]), &m_items[index + 1],
                 sizeof(RValue) * static_cast<size_t>(m_count - index - 1));
    --m_count;
    std::memset(static_cast<void*>(&m_items[m_count]), 0, sizeof(RValue));
    GC_ChildrenMoved(m_proxy);
}

RValue* CDS_List::GetItem(int32_t index) const
{
    return (index >= 0 && index < m_count) ? &m_items[index] : nullptr;
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (DsValue_Compare(&m_items[i], value) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending)
{
    DsValue_Sort(m_items, m_count, ascending ? 1 : -1);
    GC_ChildrenMoved(m_proxy);
}

void CDS_List::Shuffle()
{
    if (m_count <= 0) return;
    for (int32_t i = 0; i < m_count * 8; ++i) {
        auto a = static_cast<int32_t>(Random_IntBelow(m_count));
        auto b = static_cast<int32_t>(Random_IntBelow(m_count));
        RValue swap = m_items[a];
        m_items[a] = m_items[b];
        m_items[b] = swap;
    }
    GC_ChildrenMoved(m_proxy);
}

void CDS_List::ReleaseItems() { DsValue_ReleaseRange(m_items, m_capacity); }

void CDS_List::CopyFrom(const CDS_List* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    ReleaseItems();
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    m_count = 0;
    if (!GrowTo(source->m_capacity)) return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_LIST, this);
    DsRootScope root(m_proxy, true);
    for (int32_t i = 0; i < source->m_count; ++i) DsValue_CopyRef(&m_items[i], &source->m_items[i]);
    m_count = source->m_count;
}

void CDS_List::Clear()
{
    {
        DsCascadeScope cascade(&m_destroyMark);
        for (int32_t i = 0; i < m_count; ++i) {
            RValue* item = &m_items[i];
            if (DsValue_IsMarked(item)) Ds_DestroyMarked(item);
            DsValue_StripMarks(item);
            DsValue_Clear(item);
        }
        ReleaseItems();
        m_count = 0;
    }
    DsProxy_Release(&m_proxy);
}

void CDS_List::QueueValuesForMark() const
{
    for (int32_t i = 0; i < m_count; ++i) RValue_QueueForMark(&m_items[i]);
}
