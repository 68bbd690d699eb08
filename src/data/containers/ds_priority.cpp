#include "data/containers/ds_priority.h"

#include <cstring>

#include "data/containers/ds_gc_proxy.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kPriorityFile = "data/containers/ds_priority";
constexpr int32_t kGrowth = 16;
}  // namespace

CDS_Priority::CDS_Priority() { Clear(); }

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    RValue valueAside = *value;
    RValue priorityAside = *priority;
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
        int64_t grown = int64_t{m_count} + kGrowth;
        if (!DsValue_GrowArray(&m_values, &m_valueCapacity, grown, kPriorityFile, __LINE__)) return;
        if (!DsValue_GrowArray(&m_priorities, &m_priorityCapacity, grown, kPriorityFile, __LINE__)) return;
    }
    DsProxy_EnsureFor(&m_proxy, DS_KIND_PRIORITY, this, &valueAside);
    DsProxy_EnsureFor(&m_proxy, DS_KIND_PRIORITY, this, &priorityAside);
    DsValue_Store(&m_values[m_count], &valueAside, m_proxy);
    DsValue_Store(&m_priorities[m_count], &priorityAside, m_proxy);
    ++m_count;
}

int32_t CDS_Priority::FindValueIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (DsValue_Compare(&m_values[i], value) == 0) return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    int32_t i = FindValueIndex(value);
    if (i < 0) return;
    DsProxy_EnsureFor(&m_proxy, DS_KIND_PRIORITY, this, priority);
    DsValue_Store(&m_priorities[i], priority, m_proxy);
}

RValue* CDS_Priority::FindPriority(const RValue* value) const
{
    int32_t i = FindValueIndex(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

int32_t CDS_Priority::FindBest(int32_t sign) const
{
    if (m_count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int32_t order = DsValue_Compare(&m_priorities[i], &m_priorities[best]);
        if (sign > 0 ? order > 0 : order < 0) best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMax() const
{
    int32_t i = FindBest(1);
    return i < 0 ? nullptr : &m_values[i];
}

RValue* CDS_Priority::FindMin() const
{
    int32_t i = FindBest(-1);
    return i < 0 ? nullptr : &m_values[i];
}

void CDS_Priority::RemoveAt(int32_t index)
{
    RValue_Release(&m_values[index]);
    RValue_Release(&m_priorities[index]);
    int32_t last = m_count - 1;
    m_values[index] = m_values[last];
    m_priorities[index] = m_priorities[last];
    std::memset(static_cast<void*>(&m_values[last]), 0, sizeof(RValue));
    std::memset(static_cast<void*>(&m_priorities[last]), 0, sizeof(RValue));
    m_count = last;
}

void CDS_Priority::TakeBest(int32_t sign, RValue* result)
{
    RValue_Release(result);
    RValue_InitReal(result, 0.0);
    int32_t i = FindBest(sign);
    if (i < 0) return;
    DsValue_Store(result, &m_values[i], nullptr);
    RemoveAt(i);
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    int32_t i = FindValueIndex(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::CopyFrom(const CDS_Priority* source)
{
    if (source == this) return;
    Clear();
    if (source == nullptr) return;
    if (!DsValue_GrowArray(&m_values, &m_valueCapacity, source->m_valueCapacity, kPriorityFile, __LINE__)) return;
    if (!DsValue_GrowArray(&m_priorities, &m_priorityCapacity, source->m_priorityCapacity, kPriorityFile, __LINE__))
        return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_PRIORITY, this);
    DsRootScope root(m_proxy, true);
    for (int32_t i = 0; i < source->m_count; ++i) {
        DsValue_CopyRef(&m_values[i], &source->m_values[i]);
        DsValue_CopyRef(&m_priorities[i], &source->m_priorities[i]);
    }
    m_count = source->m_count;
}

void CDS_Priority::Clear()
{
    m_count = 0;
    DsValue_ReleaseRange(m_values, m_valueCapacity);
    DsValue_ReleaseRange(m_priorities, m_priorityCapacity);
    MemoryManager_Free(m_values);
    MemoryManager_Free(m_priorities);
    m_values = nullptr;
    m_priorities = nullptr;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
    DsProxy_Release(&m_proxy);
}

void CDS_Priority::QueueValuesForMark() const
{
    for (int32_t i = 0; i < m_count; ++i) {
        RValue_QueueForMark(&m_values[i]);
        RValue_QueueForMark(&m_priorities[i]);
    }
}
