// Sorting and shuffling script arrays in place.
//
// The sort never trusts its comparison: a script comparator may answer
// inconsistently (a < b and b < a), change the array while it runs, or raise
// an error. The elements are ordered through an index merge sort that only
// ever touches positions inside the array, and the order is applied to the
// array once, after the last comparison; an error leaves the array as it was,
// and an array whose length the comparator changed is left as the comparator
// left it.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/rvalue.h"

class CInstance;
struct RValueArray;

// Negative: a goes before b; positive: after; 0: either.
using ArrayCompare = std::function<int32_t(const RValue* a, const RValue* b)>;

// Sorts the whole array. Equal elements keep their order.
void Array_SortElements(RValueArray* array, const ArrayCompare& compare);

// The built-in orders: the runtime's value comparison with the epsilon,
// ascending or descending; a pair it cannot order counts as less ascending
// and as greater descending.
int32_t Array_CompareAscending(const RValue* a, const RValue* b);
int32_t Array_CompareDescending(const RValue* a, const RValue* b);

// --- The comparator stack ---

// What a script comparator runs with. array_sort pushes one for its sort and
// pops it when the sort ends (also by an error), so that a comparator may
// itself sort.
struct ArraySortContext {
    RValue function;  // a counted copy of the callable
    CInstance* self;
    CInstance* other;
};
void ArraySort_PushContext(const RValue* function, CInstance* self, CInstance* other);
void ArraySort_PopContext();
// The innermost sort's context; null outside every sort.
const ArraySortContext* ArraySort_CurrentContext();
int32_t ArraySort_Depth();
// Calls the innermost sort's function with counted copies of the two
// elements and converts what it returns to a 32-bit integer.
int32_t ArraySort_CallComparator(const RValue* a, const RValue* b);

// --- Shuffling ---

// 8 x count transpositions of the elements first .. first + count - 1, each
// between two positions drawn from the engine generator (i, then j).
void Array_ShuffleInterval(RValueArray* array, int32_t first, int32_t count);
