// What the six data-structure containers share about the values they hold:
// the container kind numbers, the nested-structure marks carried in a stored
// value's kind word, the comparison precision and the rule by which a value
// is stored into a container slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/rvalue.h"

class DS_GCProxy;

// The kind numbers of the containers, as scripts pass them to ds_exists and as
// the collector proxy records them.
enum DsKind : int32_t {
    DS_KIND_DETACHED = -1,
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// High bits of a stored value's kind word: the value is the index of a map
// (or list) that belongs to the container holding it. The low 24 bits still
// name the value's kind.
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_BITS = DS_MARK_MAP | DS_MARK_LIST;
// The bits the map built-ins clear before they set their mark.
constexpr uint32_t DS_MARK_CLEAR_BITS = 0xF0000000u;

inline bool DsValue_IsMarked(const RValue* v) { return (v->kind & DS_MARK_BITS) != 0; }
inline void DsValue_StripMarks(RValue* v) { v->kind &= KIND_MASK; }

// Whether a value refers to something the collector must see (an array, an
// object or an accessor), so that its container needs a collector proxy.
inline bool DsValue_NeedsProxy(const RValue* v)
{
    uint32_t kind = RValue_Kind(v);
    return kind < 32 && ((KIND_COLLECTOR_NOTICE_MASK >> kind) & 1) != 0;
}

// The index a marked value names: a reference's index, a number as an int32.
// Values that hold no number give -1; nothing is raised.
int32_t DsValue_MarkedIndex(const RValue* v);

// --- Comparison precision ---

// Stores |precision| as the epsilon of every container comparison and returns it.
double Ds_SetPrecision(double precision);
// RValue_Compare with the container precision, as an equality test (never
// strict about arrays): -1, 0, 1, or -2 when the two do not compare.
int32_t DsValue_Compare(const RValue* a, const RValue* b);

// --- Storing ---

// Copies the payload of a string, array or object value with its reference:
// the string or array count goes up and the collector's write barrier records
// the reference from the current root.
void DsValue_CopyRef(RValue* dst, const RValue* src);

// Stores a value into a container slot: the slot's old content is released,
// the flags and the whole kind word (marks included) are copied and the
// payload is referenced. `root` (the container's proxy, or null) is the
// collector root while the value is written. The value may live anywhere,
// the slot itself included.
void DsValue_Store(RValue* slot, const RValue* value, DS_GCProxy* root);
// Releases a slot and leaves it undefined.
void DsValue_Clear(RValue* slot);
// Releases a range of slots and leaves them zero (the real 0).
void DsValue_ReleaseRange(RValue* slots, int32_t count);

// Grows a slot array to `newCapacity` slots, the new ones zero (the real 0).
// False, with the array unchanged, when the memory cannot be had (the memory
// manager's error has then been raised).
bool DsValue_GrowArray(RValue** items, int32_t* capacity, int64_t newCapacity, const char* file, int line);

// Sorts values in place with the container comparison; direction 1 ascending,
// -1 descending. Not stable. A comparison that raises an error stops the sort
// and the error is raised again once the values are back in a consistent state.
void DsValue_Sort(RValue* values, int32_t count, int32_t direction);

// The sort behind DsValue_Sort, for other elements: `count` elements of
// `size` bytes ordered by compare(a, b, context). The first error a
// comparison raises makes every later comparison answer "equal" and is raised
// again after the sort.
using DsSortCompare = int32_t (*)(const void* a, const void* b, void* context);
void Ds_SortRaisingAfter(void* elements, size_t count, size_t size, DsSortCompare compare, void* context);
