// The array built-ins that search (array_contains, array_contains_ext,
// array_get_index), reorder (array_reverse(_ext), array_shuffle(_ext),
// array_sort) and treat arrays as sets (array_unique(_ext), array_union,
// array_intersection). Searches compare values with the runtime comparison
// and the epsilon; the set built-ins identify elements by their 64-bit value
// hash, so the real 1 and the int32 1 are different elements there.
#pragma once

#include "runtime/builtin_signature.h"

void F_ArraySort(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayShuffle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayShuffleExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGetIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayContains(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayContainsExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayUnique(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayUniqueExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayReverse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayReverseExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayUnion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayIntersection(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
