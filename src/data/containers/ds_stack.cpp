#include "data/containers/ds_stack.h"

#include <cstring>

#include "data/containers/ds_gc_proxy.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kStackFile = "data/containers/ds_stack";
constexpr int32_t kGrowth = 16;
}  // namespace

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value)
{
    RValue aside = *value;
    if (m_count >= m_capacity &&
        !DsValue_GrowArray(&m_items, &m_capacity, int64_t{m_count} + kGrowth, kStackFile, __LINE__))
        return;
    DsProxy_EnsureFor(&m_proxy, DS_KIND_STACK, this, &aside);
    DsValue_Store(&m_items[m_count], &aside, m_proxy);
    ++m_count;
}

bool CDS_Stack::Pop(RValue* out)
{
    if (m_count == 0) return false;
    --m_count;
    RValue taken = m_items[m_count];
    std::memset(static_cast<void*>(&m_items[m_count]), 0, sizeof(RValue));
    RValue_Release(out);
    *out = taken;
    return true;
}

RValue* CDS_Stack::Top() const { return m_count == 0 ? nullptr : &m_items[m_count - 1]; }

void CDS_Stack::CopyFrom(const CDS_Stack* source)
{
    if (source == this) return;
    Clear();
    if (source == nullptr) return;
    if (!DsValue_GrowArray(&m_items, &m_capacity, source->m_capacity, kStackFile, __LINE__)) return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_STACK, this);
    DsRootScope root(m_proxy, true);
    for (int32_t i = 0; i < source->m_count; ++i) DsValue_CopyRef(&m_items[i], &source->m_items[i]);
    m_count = source->m_count;
}

void CDS_Stack::Clear()
{
    DsValue_ReleaseRange(m_items, m_count);
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
    DsProxy_Release(&m_proxy);
}

void CDS_Stack::QueueValuesForMark() const
{
    for (int32_t i = 0; i < m_count; ++i) RValue_QueueForMark(&m_items[i]);
}
