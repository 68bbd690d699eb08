#include "runtime/array.h"

#include <algorithm>
#include <climits>

#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_thread.h"
#include "runtime/memory_manager.h"
#include "runtime/property.h"
#include "runtime/runtime_settings.h"

uint32_t g_ArrayReferenceStamp = 0;

namespace {
constexpr const char* kCodeMain = "Files/Code/Code_Main";

// The object an array is being stored into: the top of the root stack, or
// none for a local or the script stack (no barrier needed there).
KVObjectBase* BarrierContainer() { return GC_PeekRoot(); }

void ResizeStorage(RValueArray* array, int32_t capacity, int line)
{
    void* items = array->items;
    MemoryManager_ReallocPtr(&items, static_cast<size_t>(capacity) * sizeof(RValue), kCodeMain, line);
    array->items = static_cast<RValue*>(items);
    array->capacity = capacity;
}

ArrayIndexError s_indexError{false, 0, 0, 0, -1};
ArrayAccessContext s_accessContext{nullptr, nullptr};

// A new array in the value, owned by the current token; the value's old
// content is released.
void MakeArray(RValue* value, KVObjectBase* container)
{
    RValue_Release(value);
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    value->arr = Array_Create();
    value->arr->owner = g_CurrentOwnerToken;
    GC_WriteBarrier(container, value->arr->holder);
}

// Writes one element, growing the array as needed.
void WriteElement(RValueArray* array, const RValue* value, KVObjectBase* context, int32_t index)
{
    if (array->flags & ARRAY_FLAG_IMMUTABLE) Error_Raise("Unable to write to immutable array");
    if (index < 0) {
        Array_SetPendingIndexError(index, array->length);
        return;
    }
    if (index >= array->length) {
        // A value taken from this array's own storage moves with it.
        const auto start = reinterpret_cast<uintptr_t>(array->items);
        const auto address = reinterpret_cast<uintptr_t>(value);
        const bool inside = start != 0 && address >= start && address < start + array->capacity * sizeof(RValue);
        Array_GrowToCover(array, index, 1275);
        if (inside) value = array->items + (address - start) / sizeof(RValue);
    }
    GC_PushRoot(array->holder);
    Property_WriteCell(&array->items[index], value, context, ARRAY_NO_INDEX);
    GC_PopRoot();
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

// An array written one past its end is being filled element by element, as
// is one that asked for it (array_push): those grow by half, so filling stays
// linear; a write further out sizes the storage to cover it exactly.
void Array_GrowToCover(RValueArray* array, int32_t index, int line)
{
    if (index < array->length) return;
    const bool appending = index == array->length;
    array->length = index + 1;
    if (array->capacity >= array->length) return;
    int32_t capacity = array->length;
    if (appending || (array->flags & ARRAY_FLAG_GROW_BY_HALF)) {
        int64_t half = static_cast<int64_t>(array->capacity) * 3 / 2;
        if (half > capacity) capacity = static_cast<int32_t>(std::min<int64_t>(half, INT32_MAX));
    }
    ResizeStorage(array, capacity, line);
}

GCArrayThing::GCArrayThing() : KVObjectBase(0, VALUE_UNSET), m_array()
{
    m_array.holder = this;
    Register();
    m_kind = OBJECT_KIND_ARRAY_HOLDER;
}

GCArrayThing::~GCArrayThing()
{
    ReleaseElements();
    MemoryManager_Free(m_array.items);
    m_array.items = nullptr;
    m_array.capacity = 0;
}

void GCArrayThing::ReleaseElements()
{
    for (int32_t i = 0; i < m_array.length; ++i) {
        RValue_Release(&m_array.items[i]);
        RValue_InitUndefined(&m_array.items[i]);
    }
    m_array.length = 0;
}

bool GCArrayThing::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!KVObjectBase::Mark(bitmap, slotCount)) return false;
    if (static_cast<uint32_t>(std::max(m_array.length, 0)) > GC_ScanChunk()) {
        GC_ScanLater(this, GC_SCAN_ARRAY);
        return true;
    }
    for (int32_t i = 0; i < m_array.length; ++i) RValue_QueueForMark(&m_array.items[i]);
    return true;
}

void GCArrayThing::Free(bool keepMap)
{
    ReleaseMap(keepMap);
    m_prototype = nullptr;
    delete this;
}

void GCArrayThing::ThreadFree(bool keepMap, GCThreadRecord* record)
{
    FreeVariables(keepMap, record);
    for (int32_t i = 0; i < m_array.length; ++i) {
        RValue* element = &m_array.items[i];
        uint32_t kind = RValue_Kind(element);
        if (record != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
            // The cell is part of the storage, so it stays with the holder,
            // which is deleted only after the main thread released it.
            record->deferred.Push(element, 0);
            continue;
        }
        RValue_Release(element);
        RValue_InitUndefined(element);
    }
    m_array.length = 0;
    if (record != nullptr) record->PushHolder(this);
    else delete this;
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
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) MakeArray(value, BarrierContainer());
    else CopyOnWrite(value);
    RValueArray* array = value->arr;
    if (array->flags & ARRAY_FLAG_IMMUTABLE) Error_Raise("Unable to write to immutable array");
    if (index < 0) return nullptr;
    Array_GrowToCover(array, index, 1418);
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

void Array_SetAt(RValue* arrayValue, const RValue* element, KVObjectBase* context, int32_t index)
{
    if (RValue_Kind(arrayValue) != VALUE_ARRAY || arrayValue->arr == nullptr) {
        Error_Raise("trying to index a variable which is not an array");
        return;
    }
    WriteElement(arrayValue->arr, element, context, index);
}

void Variable_AssignIndexed(RValue* cell, const RValue* value, KVObjectBase* context, int32_t index)
{
    if (Array_WritePlainElement(cell, value, index)) return;
    if (index == ARRAY_NO_INDEX) {
        if (RValue_Kind(cell) != VALUE_ARRAY || Property_IsAccessor(cell)) Property_WriteCell(cell, value, context, index);
        else RValue_Assign(cell, value);
        return;
    }
    if (Property_IsAccessor(cell)) {
        Property_WriteCell(cell, value, context, index);
        return;
    }
    // Assigning a variable's own value into an element of it: keep the value
    // while the variable turns into an array.
    RValue aside;
    RValue_InitUndefined(&aside);
    if (value == cell) {
        RValue_Assign(&aside, value);
        value = &aside;
    }
    if (RValue_Kind(cell) != VALUE_ARRAY || cell->arr == nullptr) MakeArray(cell, BarrierContainer());
    else CopyOnWrite(cell);
    if (cell->arr->owner == 0) cell->arr->owner = g_CurrentOwnerToken;
    WriteElement(cell->arr, value, context, index);
    RValue_Release(&aside);
}

bool Array_WriteSlot(RValue* out, RValue* cell, KVObjectBase* container, int32_t index, bool referenceMode, bool grow)
{
    // Without a container the cell is a local: no object references what
    // is stored into it.
    KVObjectBase* barrierContainer = container;
    if (index == ARRAY_NO_INDEX) {
        if (Property_IsAccessor(cell)) {
            Property_ReadCell(out, cell, container, ARRAY_NO_INDEX);
            return true;
        }
        if (g_ArrayCopyOnWrite && RValue_Kind(cell) == VALUE_ARRAY && cell->arr && cell->arr->owner == 0)
            cell->arr->owner = g_CurrentOwnerToken;
        if (out != cell) RValue_Assign(out, cell);
        return true;
    }
    if (RValue_Kind(cell) != VALUE_ARRAY) {
        if (!referenceMode) {
            if (!Property_IsAccessor(cell)) Error_Raise("trying to index a variable which is not an array");
            Property_ReadCell(out, cell, container, index);
            return true;
        }
        MakeArray(cell, barrierContainer);
    }
    RValueArray* array = cell->arr;
    if (array != nullptr && array->owner == 0) array->owner = g_CurrentOwnerToken;
    if (index >= 0 && array != nullptr) {
        if (referenceMode) {
            // Copied before it grows: the other holders keep the old length.
            if (g_ArrayCopyOnWrite && array->owner != g_CurrentOwnerToken) {
                array = Array_CopyRange(array, g_CurrentOwnerToken, 0, ARRAY_COPY_ALL);
                cell->arr = array;
                GC_WriteBarrier(barrierContainer, array->holder);
            }
            if (grow) Array_GrowToCover(array, index, 1184);
        }
        if (index < array->length) {
            RValue* element = &array->items[index];
            if (!referenceMode) {
                Property_ReadCell(out, element, container, ARRAY_NO_INDEX);
                s_accessContext.lastElementHolder = nullptr;
                return true;
            }
            if (RValue_Kind(element) != VALUE_ARRAY) MakeArray(element, array->holder);
            RValue_Release(out);
            out->ptr = element;
            out->flags = g_ArrayReferenceStamp;
            out->kind = VALUE_PTR;
            s_accessContext.lastElementHolder = array->holder;
            return true;
        }
    }
    Array_SetPendingIndexError(index, array != nullptr ? array->length : 0);
    RValue_SetReal(out, 0.0);
    return false;
}

const ArrayIndexError& Array_PendingIndexError() { return s_indexError; }

void Array_SetPendingIndexError(int32_t index, int32_t length) { s_indexError = {true, index, 0, length, -1}; }

void Array_ClearPendingIndexError() { s_indexError = {false, 0, 0, 0, -1}; }

ArrayAccessContext& Array_AccessContext() { return s_accessContext; }

void RValue_SetNewArray(RValue* v) { MakeArray(v, BarrierContainer()); }

void Array_Push(RValue* arrayValue, const RValue* element)
{
    int32_t index = RValue_Kind(arrayValue) == VALUE_ARRAY && arrayValue->arr ? arrayValue->arr->length : 0;
    RValue* cell = Array_PrepareWrite(arrayValue, index);
    if (cell == nullptr) return;
    // The array now references the element: its holder is the container of
    // the write barrier.
    GCRootScope root(arrayValue->arr->holder);
    RValue_Assign(cell, element);
}
