#include "data/containers/ds_value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "data/containers/ds_gc_proxy.h"
#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/value_ops.h"

namespace {
double s_precision = 1e-8;

// The referent the collector is told about when a slot that held it is
// overwritten by undefined.
void NoticeDroppedReference(const RValue* old)
{
    switch (RValue_Kind(old)) {
    case VALUE_ARRAY:
        if (old->arr) GC_TouchGeneration(old->arr->holder);
        break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
        if (old->obj) GC_TouchGeneration(old->obj);
        break;
    default:
        break;
    }
}

// A comparison cannot throw through the C library's sort: the first error is
// kept and raised again after the sort.
struct SortState {
    DsSortCompare compare;
    void* context;
    std::exception_ptr error;
};

int CompareCatching(const void* a, const void* b, void* state)
{
    auto* sort = static_cast<SortState*>(state);
    if (sort->error) return 0;
    try {
        return sort->compare(a, b, sort->context);
    } catch (...) {
        sort->error = std::current_exception();
        return 0;
    }
}

int32_t CompareValues(const void* a, const void* b, void* direction)
{
    return DsValue_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b)) *
           *static_cast<const int32_t*>(direction);
}
}  // namespace

int32_t DsValue_MarkedIndex(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double d = v->real;
        if (!(d > -2147483649.0 && d < 2147483648.0)) return -1;
        return static_cast<int32_t>(d);
    }
    case VALUE_INT32:
        return v->i32;
    case VALUE_INT64:
        return static_cast<int32_t>(v->i64);
    case VALUE_REF:
        return Ref_Index(v);
    case VALUE_STRING: {
        double d = 0.0;
        const char* text = RValue_TextOrNull(v);
        if (text == nullptr || !String_ParseNumber(text, &d)) return -1;
        if (!(d > -2147483649.0 && d < 2147483648.0)) return -1;
        return static_cast<int32_t>(d);
    }
    default:
        return -1;
    }
}

double Ds_SetPrecision(double precision)
{
    s_precision = std::fabs(precision);
    return s_precision;
}

int32_t DsValue_Compare(const RValue* a, const RValue* b) { return RValue_Compare(a, b, s_precision, false); }

void DsValue_CopyRef(RValue* dst, const RValue* src) { RValue_CopyRef(dst, src); }

void DsValue_Store(RValue* slot, const RValue* value, DS_GCProxy* root)
{
    if (slot == value) return;
    DsRootScope scope(root, DsValue_NeedsProxy(value));
    // The new reference is taken before the old one is dropped: the value may
    // be a copy of what the slot holds, and dropping first could free it.
    RValue incoming;
    DsValue_CopyRef(&incoming, value);
    RValue old = *slot;
    RValue_Release(&old);
    if (RValue_Kind(value) == VALUE_UNDEFINED) NoticeDroppedReference(&old);
    *slot = incoming;
}

void DsValue_Clear(RValue* slot)
{
    RValue_Release(slot);
    RValue_InitUndefined(slot);
}

void DsValue_ReleaseRange(RValue* slots, int32_t count)
{
    if (slots == nullptr || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) RValue_Release(&slots[i]);
    std::memset(static_cast<void*>(slots), 0, sizeof(RValue) * static_cast<size_t>(count));
}

bool DsValue_GrowArray(RValue** items, int32_t* capacity, int64_t newCapacity, const char* file, int line)
{
    if (newCapacity <= *capacity) return true;
    // Slot counts stay within int32 so that every index computation does.
    constexpr int64_t kMaxSlots = 0x7FFFFFF0;
    if (newCapacity > kMaxSlots) {
        Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                    static_cast<unsigned long long>(newCapacity) * sizeof(RValue));
        return false;
    }
    void* grown = MemoryManager_Realloc(*items, sizeof(RValue) * static_cast<size_t>(newCapacity), file, line, true);
    if (grown == nullptr) return false;
    *items = static_cast<RValue*>(grown);
    *capacity = static_cast<int32_t>(newCapacity);
    return true;
}

void Ds_SortRaisingAfter(void* elements, size_t count, size_t size, DsSortCompare compare, void* context)
{
    if (elements == nullptr || count < 2) return;
    SortState state{compare, context, nullptr};
    qsort_r(elements, count, size, CompareCatching, &state);
    if (state.error) std::rethrow_exception(state.error);
}

void DsValue_Sort(RValue* values, int32_t count, int32_t direction)
{
    if (count < 2) return;
    Ds_SortRaisingAfter(values, static_cast<size_t>(count), sizeof(RValue), CompareValues, &direction);
}
