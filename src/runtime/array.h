// Script arrays: values of kind 2 whose payload is an RValueArray record. The
// record lives inside a collectable holder (GCArrayThing); value counts only
// serve copy-on-write.
#pragma once

#include <cstdint>

#include "runtime/object_base.h"
#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"

class GCArrayThing;

struct RValueArray {
    GCArrayThing* holder;
    RValue* items;    // capacity cells, or null while the array never had storage
    int64_t owner;    // owner token of the code that may write in place; 0 = none
    int32_t count;    // copy-on-write reference count
    uint8_t flags;    // ARRAY_FLAG_*
    int32_t length;
    int32_t capacity;
};

constexpr uint8_t ARRAY_FLAG_IMMUTABLE = 0x1;
constexpr uint8_t ARRAY_FLAG_GROW_BY_HALF = 0x2;

// The index of an access that indexes nothing.
constexpr int32_t ARRAY_NO_INDEX = static_cast<int32_t>(0x80000000u);

// The collectable holder of one array record. Its elements die with it.
class GCArrayThing : public KVObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;
    bool Mark(uint32_t* bitmap, int32_t slotCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCThreadRecord* record) override;

    RValueArray* Array() { return &m_array; }
    // Releases every element and empties the array (the storage stays).
    void ReleaseElements();

private:
    RValueArray m_array;
};

RValueArray* Array_Create();
RValue* Array_PrepareWrite(RValue* value, int32_t index);
RValue* Array_PrepareWriteRooted(RValue* value, int32_t index);
RValue* Array_CheckIndex(RValue* value, int32_t index);
RValue* Array_GetElementOrNull(RValue* value, int32_t index);
RValueArray* Array_CopyRange(RValueArray* source, int64_t ownerToken, int32_t start, int32_t count);
constexpr int32_t ARRAY_COPY_ALL = 0x7FFFFFFF;

inline RValue* Array_ElementAt(RValueArray* array, int32_t index) { return &array->items[index]; }
inline int32_t Array_Length(const RValueArray* array) { return array->length; }

// Makes room for element `index`: the length becomes index + 1 when it was
// shorter, and the storage grows (by half when the array is being filled in
// order or asked for it) to cover it. `line` names the caller in the memory
// manager's records.
void Array_GrowToCover(RValueArray* array, int32_t index, int line);

// The common case of Variable_AssignIndexed, inline: element `index` (not
// negative) of the array a cell holds, when this code may write the array in
// place (not immutable, not shared for copy-on-write), the value is neither
// counted nor undefined and the element holds nothing counted (so no
// accessor either). Such a store has nothing to tell the collector and runs
// no setter, so it is a plain copy, with the owner stamp and the growth the
// general path gives. False, with nothing changed, in every other case.
inline bool Array_WritePlainElement(RValue* cell, const RValue* value, int32_t index)
{
    if (index < 0 || RValue_Kind(cell) != VALUE_ARRAY || cell->arr == nullptr) return false;
    const uint32_t kind = RValue_Kind(value);
    if (RValue_IsCountedKind(kind) || kind == VALUE_UNDEFINED) return false;
    RValueArray* array = cell->arr;
    if (array->flags & ARRAY_FLAG_IMMUTABLE) return false;
    if (g_ArrayCopyOnWrite && array->owner != g_CurrentOwnerToken && array->count != 1) return false;
    // Storage past the capacity comes zeroed: only cells within it can hold
    // a counted value.
    if (index < array->capacity && RValue_IsCounted(&array->items[index])) return false;
    const RValue element = *value;  // the value may lie in the storage that grows
    if (array->owner == 0) array->owner = g_CurrentOwnerToken;
    if (index >= array->length) Array_GrowToCover(array, index, 1275);
    array->items[index] = element;
    return true;
}

// Writes one element of an array value; `context` is the self of accessor
// setters. A negative index fills the pending index error.
void Array_SetAt(RValue* arrayValue, const RValue* element, KVObjectBase* context, int32_t index);
// Assigns a variable (index ARRAY_NO_INDEX), or one element of the array it
// holds, making it an array when it is none.
void Variable_AssignIndexed(RValue* cell, const RValue* value, KVObjectBase* context, int32_t index);
// The element access of the variable interface: reads a variable or an
// element into `out` (read mode), or hands out a pointer value to an element
// cell (reference mode; with grow, writing past the end extends the array).
// False, with the pending index error filled, when the element is missing.
bool Array_WriteSlot(RValue* out, RValue* cell, KVObjectBase* container, int32_t index, bool referenceMode,
                     bool grow);

// The out-of-range index the element routines met, reported afterwards by the
// variable interface.
struct ArrayIndexError {
    bool set;
    int32_t index;
    int32_t zero;
    int32_t length;
    int32_t minusOne;
};
const ArrayIndexError& Array_PendingIndexError();
void Array_SetPendingIndexError(int32_t index, int32_t length);
void Array_ClearPendingIndexError();

// Set by the callers of the element access: the object whose variable holds
// the array (the global object when none), and the holder of the array whose
// element was last handed out by reference.
struct ArrayAccessContext {
    KVObjectBase* container;
    GCArrayThing* lastElementHolder;
};
ArrayAccessContext& Array_AccessContext();

// Stamp carried by the element pointers of reference mode; the array
// built-ins that take them check and advance it.
extern uint32_t g_ArrayReferenceStamp;

// Engine-side helpers: a new array value (release first) and appending.
void RValue_SetNewArray(RValue* v);
void Array_Push(RValue* arrayValue, const RValue* element);
