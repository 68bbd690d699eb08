#include "runtime/array.h"

#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/runtime_settings.h"

namespace {
constexpr const char* kCodeMain = "Files/Code/Code_Main";

KVObjectBase* BarrierContainer()
{
    KVObjectBase* root = GC_PeekRoot();
    return root ? root : GC_GlobalObject();
}

void ResizeStorage(RValueArray* array, int32_t capacity, int line)
{
    void* items = array->items;
    MemoryManager_ReallocPtr(&items, static_cast<size_t>(capacity) * sizeof(RValue), kCodeMain, line);
    array->items = static_cast<RValue*>(items);
    array->capacity = capacity;
}

// Makes room for element `index`, growing by half when the array asks for it.
void GrowToCover(RValueArray* array, int32_t index, int line)
{
    if (index < array->length) return;
    array->length = index + 1;
    if (array->capacity >= array->length) return;
    int32_t capacity = array->length;
    if (array->flags & ARRAY_FLAG_GROW_BY_HALF) {
        int64_t half = static_cast<int64_t>(array->capacity) * 3 / 2;
        if (half > capacity) capacity = static_cast<int32_t>(half);
    }
    ResizeStorage(array, capacity, line);
}

// Copies a shared array before it is written in place.
void CopyOnWrite(RValue* value)
{
    RValueArray* source = value->arr;
    if (!g_ArrayCopyOnWrite || source->owner == g_CurrentOwnerToken || source->count == 1) return;
    RValueArray* copy = Array_CopyRange(source, g_CurrentOwnerToken, 0, ARRAY_COPY_ALL);
    value->arr = copy;
    GC_WriteBarrier(BarrierContainer(), copy->holder);
}
}  // namespace

GCArrayThing::GCArrayThing() : KVObjectBase(OBJECT_KIND_ARRAY_HOLDER), m_array()
{
    m_array.holder = this;
}

GCArrayThing::~GCArrayThing()
{
    for (int32_t i = 0; i < m_array.length; ++i) RValue_Release(&m_array.items[i]);
    MemoryManager_Free(m_array.items);
}

RValueArray* Array_Create()
{
    auto* holder = new GCArrayThing();
    RValueArray* array = holder->Array();
    if (g_ArrayCopyOnWrite) {
        array->count = 1;
        array->owner = 0;
    }
    return array;
}

RValue* Array_PrepareWrite(RValue* value, int32_t index)
{
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) {
        RValue_Release(value);
        value->flags = 0;
        value->kind = VALUE_ARRAY;
        value->arr = Array_Create();
        value->arr->owner = g_CurrentOwnerToken;
        GC_WriteBarrier(BarrierContainer(), value->arr->holder);
    } else {
        CopyOnWrite(value);
    }
    RValueArray* array = value->arr;
    if (array->flags & ARRAY_FLAG_IMMUTABLE) Error_Raise("Unable to write to immutable array");
    if (index < 0) return nullptr;
    GrowToCover(array, index, 1418);
    return &array->items[index];
}

RValue* Array_PrepareWriteRooted(RValue* value, int32_t index)
{
    RValue* cell = Array_PrepareWrite(value, index);
    GC_PushRoot(value->arr->holder);
    return cell;
}

RValue* Array_CheckIndex(RValue* value, int32_t index)
{
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) {
        Error_Raise("trying to index variable that is not an array");
        return value;
    }
    RValueArray* array = value->arr;
    if (index < 0 || index >= array->length) {
        Error_Raise("index out of bounds request %d maximum size is %d", index, array->length);
        return nullptr;
    }
    return &array->items[index];
}

RValue* Array_GetElementOrNull(RValue* value, int32_t index)
{
    if (RValue_Kind(value) == VALUE_ARRAY && value->arr) {
        RValueArray* array = value->arr;
        if (index >= 0 && index < array->length) return &array->items[index];
        return nullptr;
    }
    if (RValue_Kind(value) == VALUE_UNSET) Error_Raise("ARRAY argument is unset");
    return nullptr;
}

RValueArray* Array_CopyRange(RValueArray* source, int64_t ownerToken, int32_t start, int32_t count)
{
    if (!source) return nullptr;
    if (count == ARRAY_COPY_ALL) count = source->length;
    // Never read past the source, whatever the caller asked for.
    if (start < 0) start = 0;
    if (start > source->length) start = source->length;
    if (count < 0) count = 0;
    if (count > source->length - start) count = source->length - start;

    RValueArray* copy = Array_Create();
    copy->owner = ownerToken;
    copy->flags = source->flags & ~ARRAY_FLAG_IMMUTABLE;
    if (count > 0) ResizeStorage(copy, count, 925);
    copy->length = count;
    GC_PushRoot(copy->holder);
    for (int32_t i = 0; i < count; ++i) {
        RValue_InitUndefined(&copy->items[i]);
        RValue_Copy(&copy->items[i], &source->items[start + i]);
    }
    GC_PopRoot();
    if (g_ArrayCopyOnWrite) --source->count;
    return copy;
}

void RValue_SetNewArray(RValue* v)
{
    RValue_Release(v);
    v->flags = 0;
    v->kind = VALUE_ARRAY;
    v->arr = Array_Create();
    v->arr->owner = g_CurrentOwnerToken;
    GC_WriteBarrier(BarrierContainer(), v->arr->holder);
}

void Array_Push(RValue* arrayValue, const RValue* element)
{
    int32_t index = RValue_Kind(arrayValue) == VALUE_ARRAY && arrayValue->arr ? arrayValue->arr->length : 0;
    RValue* cell = Array_PrepareWrite(arrayValue, index);
    if (cell) RValue_Assign(cell, element);
}
