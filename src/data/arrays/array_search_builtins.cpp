#include "data/arrays/array_search_builtins.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/arrays/array_functions.h"
#include "data/arrays/array_sort.h"
#include "data/types/padded_args.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/runtime_settings.h"
#include "runtime/value_ops.h"

namespace {

bool Equal(const RValue* a, const RValue* b) { return RValue_Compare(a, b, g_CompareEpsilon, false) == COMPARE_EQUAL; }

// Reads the array (argument 0) and the range at rangeArg; false after an
// error or the bounds warning.
bool Select(const char* name, int argc, RValue* args, bool writable, int rangeArg, RValueArray** array,
            ArrayRange* range)
{
    if (!Array_ReadArgument(args, 0, writable, array)) return false;
    *range = Array_RangeFromArgs(*array ? (*array)->length : 0, argc, args, rangeArg);
    if (!range->inBounds) {
        Array_WarnBounds(name);
        return false;
    }
    return true;
}

RValue* At(RValueArray* array, const ArrayRange& range, int32_t k)
{
    return &array->items[range.start + k * range.step];
}

// The first occurrences of each hash among the selected elements, in order.
std::vector<RValue*> FirstOccurrences(RValueArray* array, const ArrayRange& range)
{
    std::vector<RValue*> unique;
    std::unordered_set<uint64_t> seen;
    seen.reserve(static_cast<size_t>(range.count));
    for (int32_t k = 0; k < range.count; ++k) {
        RValue* element = At(array, range, k);
        if (seen.insert(RValue_Hash(element)).second) unique.push_back(element);
    }
    return unique;
}

// Fills a new result array with counted copies of the values, last first.
void SetArrayOf(RValue* result, const std::vector<RValue*>& values)
{
    RValueArray* out = Array_NewValue(result, static_cast<int32_t>(values.size()));
    for (auto i = static_cast<int32_t>(values.size()) - 1; i >= 0; --i)
        Array_StoreElement(out, i, values[static_cast<size_t>(i)]);
}

// Every argument must be an array; false after the reader's error.
bool AllArrays(int argc, RValue* args)
{
    for (int i = 0; i < argc; ++i) {
        RValueArray* array = nullptr;
        if (!Array_ReadArgument(args, i, false, &array)) return false;
    }
    return true;
}

int32_t LengthOf(const RValue* value) { return value->arr ? value->arr->length : 0; }

}  // namespace

// --- Searching ---

BUILTIN(F_ArrayContains)
{
    RValue_SetBool(result, false);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_contains", argc, args, false, 2, &array, &range)) return;
    PaddedArgs<2> a(argc, args);
    for (int32_t k = 0; k < range.count; ++k) {
        if (Equal(At(array, range, k), &a[1])) {
            RValue_SetBool(result, true);
            return;
        }
    }
}

BUILTIN(F_ArrayGetIndex)
{
    RValue_SetReal(result, -1);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_get_index", argc, args, false, 2, &array, &range)) return;
    PaddedArgs<2> a(argc, args);
    for (int32_t k = 0; k < range.count; ++k) {
        if (Equal(At(array, range, k), &a[1])) {
            RValue_SetReal(result, range.start + k * range.step);
            return;
        }
    }
}

BUILTIN(F_ArrayContainsExt)
{
    RValue_SetBool(result, false);
    PaddedArgs<2> a(argc, args);
    RValueArray* array = nullptr;
    RValueArray* values = nullptr;
    if (!Array_ReadArgument(a.get(), 0, false, &array)) return;
    if (!Array_ReadArgument(a.get(), 1, false, &values)) return;
    int32_t valueCount = values ? values->length : 0;
    if (valueCount == 0) {
        RValue_SetBool(result, true);
        return;
    }
    bool all = argc > 2 && KVGB(args, 2);
    ArrayRange range = Array_RangeFromArgs(array ? array->length : 0, argc, args, 3);
    if (!range.inBounds) {
        Array_WarnBounds("array_contains_ext");
        return;
    }
    int32_t matching = 0;
    for (int32_t k = 0; k < range.count; ++k) {
        const RValue* element = At(array, range, k);
        bool found = false;
        for (int32_t v = 0; v < valueCount && !found; ++v) found = Equal(element, &values->items[v]);
        if (!found) continue;
        if (!all) {
            RValue_SetBool(result, true);
            return;
        }
        ++matching;
    }
    RValue_SetBool(result, all && matching == valueCount);
}

// --- Reordering ---

BUILTIN(F_ArrayReverse)
{
    Array_NewValue(result, 0);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_reverse", argc, args, false, 1, &array, &range)) return;
    std::vector<RValue*> reversed;
    reversed.reserve(static_cast<size_t>(range.count));
    for (int32_t k = range.count - 1; k >= 0; --k) reversed.push_back(At(array, range, k));
    SetArrayOf(result, reversed);
}

BUILTIN(F_ArrayReverseExt)
{
    RValue_SetReal(result, 0);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_reverse_ext", argc, args, true, 1, &array, &range)) return;
    for (int32_t k = 0; k < range.count / 2; ++k)
        std::swap(*At(array, range, k), *At(array, range, range.count - 1 - k));
    RValue_SetReal(result, range.count);
}

BUILTIN(F_ArrayShuffle)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_shuffle", argc, args, false, 1, &array, &range)) return;
    RValueArray* shuffled = Array_NewValue(result, range.count);
    int32_t first = range.Lowest();
    for (int32_t i = range.count - 1; i >= 0; --i) Array_StoreElement(shuffled, i, &array->items[first + i]);
    Array_ShuffleInterval(shuffled, 0, range.count);
}

BUILTIN(F_ArrayShuffleExt)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_shuffle_ext", argc, args, true, 1, &array, &range)) return;
    Array_ShuffleInterval(array, range.Lowest(), range.count);
}

BUILTIN(F_ArraySort)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array)) return;
    if (args[1].kind == VALUE_BOOL) {
        Array_SortElements(array, args[1].real != 0.0 ? Array_CompareAscending : Array_CompareDescending);
        return;
    }
    const RValue* function = Arg_GetCallable(args, 1, self, other);
    if (function == nullptr) return;
    ArraySort_PushContext(function, self, other);
    try {
        Array_SortElements(array, ArraySort_CallComparator);
    } catch (...) {
        ArraySort_PopContext();
        throw;
    }
    ArraySort_PopContext();
}

// --- Sets ---

BUILTIN(F_ArrayUnique)
{
    Array_NewValue(result, 0);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_unique", argc, args, false, 1, &array, &range)) return;
    SetArrayOf(result, FirstOccurrences(array, range));
}

BUILTIN(F_ArrayUniqueExt)
{
    RValue_SetReal(result, 0);
    RValueArray* array = nullptr;
    ArrayRange range;
    if (!Select("array_unique_ext", argc, args, true, 1, &array, &range)) return;
    std::vector<RValue*> unique = FirstOccurrences(array, range);
    // Counted copies first: writing back overwrites cells that later
    // first occurrences may still be read from.
    std::vector<RValue> copies(unique.size());
    for (size_t i = 0; i < unique.size(); ++i) RValue_CopyRef(&copies[i], unique[i]);
    for (size_t i = 0; i < copies.size(); ++i) {
        Array_StoreElement(array, range.start + static_cast<int32_t>(i) * range.step, &copies[i]);
        RValue_Release(&copies[i]);
    }
    RValue_SetReal(result, static_cast<double>(unique.size()));
}

BUILTIN(F_ArrayUnion)
{
    Array_NewValue(result, 0);
    if (argc < 2) {
        Error_Raise("array_union :: needs at least 2 arguments to operate on");
        return;
    }
    if (!AllArrays(argc, args)) return;
    std::vector<RValue*> values;
    std::unordered_set<uint64_t> seen;
    for (int i = 0; i < argc; ++i) {
        for (int32_t k = 0; k < LengthOf(&args[i]); ++k) {
            RValue* element = &args[i].arr->items[k];
            if (seen.insert(RValue_Hash(element)).second) values.push_back(element);
        }
    }
    SetArrayOf(result, values);
}

BUILTIN(F_ArrayIntersection)
{
    Array_NewValue(result, 0);
    if (argc < 2) {
        Error_Raise("array_intersection :: needs at least 2 arguments to operate on");
        return;
    }
    if (!AllArrays(argc, args)) return;
    // Each hash carries the number of the last argument, counted from 1, in
    // which it was found in every argument so far.
    std::unordered_map<uint64_t, int32_t> marks;
    for (int k = 1; k < argc; ++k) {
        for (int32_t i = 0; i < LengthOf(&args[k]); ++i) {
            uint64_t hash = RValue_Hash(&args[k].arr->items[i]);
            if (k == 1) {
                marks[hash] = 1;
                continue;
            }
            auto found = marks.find(hash);
            if (found != marks.end() && found->second == k - 1) found->second = k;
        }
    }
    std::vector<RValue*> values;
    for (int32_t i = 0; i < LengthOf(&args[0]); ++i) {
        RValue* element = &args[0].arr->items[i];
        auto found = marks.find(RValue_Hash(element));
        if (found == marks.end() || found->second != argc - 1) continue;
        values.push_back(element);
        found->second = 0;
    }
    SetArrayOf(result, values);
}

#undef ARRAY_BUILTIN
