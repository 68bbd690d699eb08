#include "data/arrays/array_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "data/arrays/array_functions.h"
#include "data/arrays/array_higher_order_builtins.h"
#include "data/arrays/array_search_builtins.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"
#include "runtime/value_ops.h"

namespace {

constexpr const char* kArrayFile = "Files/Function/Function_Math";

// Makes an array's own owner token current for a scope, so that writes
// through the runtime's indexed assignment change it in place instead of
// copying it first.
class OwnerTokenScope {
public:
    explicit OwnerTokenScope(int64_t token) : m_saved(g_CurrentOwnerToken) { g_CurrentOwnerToken = token; }
    ~OwnerTokenScope() { g_CurrentOwnerToken = m_saved; }
    OwnerTokenScope(const OwnerTokenScope&) = delete;
    OwnerTokenScope& operator=(const OwnerTokenScope&) = delete;

private:
    int64_t m_saved;
};

// The compiled-code forms take the array or a pointer to the variable that
// holds it.
RValue* Follow(RValue* value)
{
    if (RValue_Kind(value) == VALUE_PTR && value->ptr != nullptr) return static_cast<RValue*>(value->ptr);
    return value;
}

bool IsArrayWithRecord(const RValue* value) { return RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr; }

KVObjectBase* ContextOf(CInstance* self) { return self; }

// Cells that lost their element to a raw move own nothing any more.
void ForgetCells(RValue* cells, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) RValue_InitUndefined(&cells[i]);
}

// Capacity for a length: grow-by-half arrays take max(capacity x 3 / 2,
// length), others exactly the length. New cells read as the real 0.
void EnsureCapacity(RValueArray* array, int32_t length)
{
    if (length <= array->capacity) return;
    int64_t capacity = length;
    if (array->flags & ARRAY_FLAG_GROW_BY_HALF)
        capacity = std::max<int64_t>(static_cast<int64_t>(array->capacity) * 3 / 2, length);
    void* items = array->items;
    MemoryManager_ReallocPtr(&items, static_cast<size_t>(capacity) * sizeof(RValue), kArrayFile, __LINE__);
    array->items = static_cast<RValue*>(items);
    array->capacity = static_cast<int32_t>(capacity);
}

// --- Element writes of the set forms ---

struct SetNames {
    const char* takes;       // "<name> :: takes 3 arguments"
    const char* notArray;    // "<name> :: argument 0 is not an array"
    const char* outOfRange;  // "<name> :: variable Index [%d] out of range [%d]"
};

enum class SetResult { Nothing, Written, Old };

void Set1D(RValue* result, CInstance* self, int argc, RValue* args, const SetNames& names, SetResult give)
{
    RValue_SetUndefined(result);
    RValue* cell = argc > 0 ? Follow(&args[0]) : nullptr;
    if (argc != 3 || cell == nullptr || !IsArrayWithRecord(cell)) {
        Error_Raise("%s", cell != nullptr && RValue_Kind(cell) == VALUE_ARRAY ? names.takes : names.notArray);
        return;
    }
    int32_t index = KVGI32(args, 1);
    RValueArray* array = cell->arr;
    if (give == SetResult::Old) {
        if (index < 0 || index >= array->length) {
            Error_Raise(names.outOfRange, index, array->length);
            return;
        }
        RValue_Assign(result, &array->items[index]);
    }
    if (index < 0) {
        Error_Raise(names.outOfRange, index, array->length);
        return;
    }
    Array_SetAt(cell, &args[2], ContextOf(self), index);
    if (give == SetResult::Written) RValue_Assign(result, &args[2]);
}

struct Set2DNames {
    const char* takes;
    const char* notArray;
    const char* notRow;
    const char* outOfRange;
};

void Set2D(RValue* result, CInstance* self, int argc, RValue* args, const Set2DNames& names, SetResult give)
{
    RValue_SetUndefined(result);
    RValue* cell = argc > 0 ? Follow(&args[0]) : nullptr;
    if (argc != 4) {
        Error_Raise("%s", names.takes);
        return;
    }
    if (!IsArrayWithRecord(cell)) {
        Error_Raise("%s", names.notArray);
        return;
    }
    int32_t i = KVGI32(args, 1);
    int32_t j = KVGI32(args, 2);
    RValue row;
    RValue_InitUndefined(&row);
    {
        // Reaching row i for writing makes it an array and grows the outer
        // array; the outer array's own token keeps both in place.
        OwnerTokenScope token(cell->arr->owner);
        Array_WriteSlot(&row, cell, ContextOf(self), i, true, true);
    }
    RValue* rowCell = RValue_Kind(&row) == VALUE_PTR ? static_cast<RValue*>(row.ptr) : nullptr;
    if (rowCell == nullptr || !IsArrayWithRecord(rowCell)) {
        Array_ClearPendingIndexError();
        RValue_Release(&row);
        Error_Raise("%s", names.notRow);
        return;
    }
    RValueArray* inner = rowCell->arr;
    if (give == SetResult::Old) {
        if (j < 0 || j >= inner->length) {
            Error_Raise(names.outOfRange, j, inner->length);
            return;
        }
        RValue_Assign(result, &inner->items[j]);
    }
    if (j < 0) {
        Error_Raise(names.outOfRange, j, inner->length);
        return;
    }
    Array_SetAt(rowCell, &args[3], ContextOf(self), j);
    if (give == SetResult::Written) RValue_Assign(result, &args[3]);
}

// --- array_equals ---

struct ComparedPair {
    const RValueArray* a;
    const RValueArray* b;
};

// Nested arrays compare by the same rule; a pair already being compared
// further up (arrays that contain themselves) counts as equal.
bool ArraysEqual(const RValueArray* a, const RValueArray* b, std::vector<ComparedPair>* path)
{
    if (a == b) return true;
    int32_t la = a ? a->length : 0;
    int32_t lb = b ? b->length : 0;
    if (la != lb) return false;
    for (const ComparedPair& p : *path)
        if (p.a == a && p.b == b) return true;
    path->push_back({a, b});
    bool equal = true;
    for (int32_t i = 0; i < la && equal; ++i) {
        const RValue* x = &a->items[i];
        const RValue* y = &b->items[i];
        if (RValue_Kind(x) == VALUE_ARRAY && RValue_Kind(y) == VALUE_ARRAY) equal = ArraysEqual(x->arr, y->arr, path);
        else equal = RValue_Compare(x, y, g_CompareEpsilon, false) == COMPARE_EQUAL;
    }
    path->pop_back();
    return equal;
}

}  // namespace

// --- Measuring ---

BUILTIN(F_ArrayLength)
{
    RValue_SetReal(result, IsArrayWithRecord(&args[0]) ? args[0].arr->length : 0);
}

BUILTIN(F_ArrayLength2D)
{
    int32_t row = KVGI32(args, 1);
    double length = 0;
    if (row >= 0 && IsArrayWithRecord(&args[0]) && row < args[0].arr->length) {
        const RValue* element = &args[0].arr->items[row];
        if (IsArrayWithRecord(element)) length = element->arr->length;
    }
    RValue_SetReal(result, length);
}

BUILTIN(F_ArrayHeight2D)
{
    RValue_SetReal(result, argc == 1 && IsArrayWithRecord(&args[0]) ? args[0].arr->length : 0);
}

BUILTIN(F_ArrayFirst)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, false, &array)) return;
    if (array != nullptr && array->length > 0) RValue_Assign(result, &array->items[0]);
}

BUILTIN(F_ArrayLast)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, false, &array)) return;
    if (array != nullptr && array->length > 0) RValue_Assign(result, &array->items[array->length - 1]);
}

// --- Reading and writing elements ---

namespace {
void Get(RValue* result, int argc, RValue* args, bool compiledForm)
{
    RValue_SetUndefined(result);
    RValue* cell = compiledForm ? Follow(&args[0]) : &args[0];
    if (RValue_Kind(cell) != VALUE_ARRAY) {
        Error_Raise("array_get :: argument 0 is not an array %d(%08x)", static_cast<int>(cell->kind), cell->kind);
        return;
    }
    if (cell->arr == nullptr) {
        Error_Raise("array_get :: takes 2 arguments");
        return;
    }
    int32_t index = KVGI32(args, 1) & 0x7FFFFFFF;
    RValueArray* array = cell->arr;
    if (index >= array->length) {
        Error_Raise("array_get :: Index [%d] out of range [%d]", index, array->length);
        return;
    }
    if (compiledForm && argc > 2 && KVGB(args, 2)) {
        Array_WriteSlot(result, cell, nullptr, index, true, false);
        return;
    }
    RValue_Assign(result, &array->items[index]);
}
}  // namespace

BUILTIN(F_ArrayGetCompiled) { Get(result, argc, args, true); }

BUILTIN(F_ArrayGet) { Get(result, argc, args, false); }

BUILTIN(F_ArrayGet2D)
{
    RValue_SetUndefined(result);
    RValue* cell = argc > 0 ? Follow(&args[0]) : nullptr;
    if (argc != 3 || cell == nullptr || !IsArrayWithRecord(cell)) {
        bool isArray = cell != nullptr && RValue_Kind(cell) == VALUE_ARRAY;
        Error_Raise("%s", isArray ? "array_get_2D :: takes 3 arguments" : "array_get_2D :: argument 0 is not an array");
        return;
    }
    int32_t i = KVGI32(args, 1);
    int32_t j = KVGI32(args, 2);
    RValueArray* outer = cell->arr;
    OwnerTokenScope token(outer->owner);
    if (i < 0 || i >= outer->length) {
        Error_Raise("array_get_2d :: variable Index [%d] out of range [%d]", i, outer->length);
        return;
    }
    const RValue* row = &outer->items[i];
    if (!IsArrayWithRecord(row)) {
        Error_Raise("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (j < 0 || j >= row->arr->length) {
        Error_Raise("array_get_2d :: variable Index [%d] out of range [%d]", j, row->arr->length);
        return;
    }
    RValue_Assign(result, &row->arr->items[j]);
}

BUILTIN(F_ArraySet)
{
    Set1D(result, self, argc, args,
          {"array_set :: takes 3 arguments", "array_set :: argument 0 is not an array",
           "array_set :: variable Index [%d] out of range [%d]"},
          SetResult::Nothing);
}

BUILTIN(F_ArraySetPre)
{
    Set1D(result, self, argc, args,
          {"array_set_pre :: takes 3 arguments", "array_set_pre :: argument 0 is not an array",
           "array_set_pre :: variable Index [%d] out of range [%d]"},
          SetResult::Written);
}

BUILTIN(F_ArraySetPost)
{
    Set1D(result, self, argc, args,
          {"array_set_post :: takes 3 arguments", "array_set_post :: argument 0 is not an array",
           "array_set_post :: variable Index [%d] out of range [%d]"},
          SetResult::Old);
}

BUILTIN(F_ArraySet2D)
{
    Set2D(result, self, argc, args,
          {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
           "array_set_2D :: first referenced entry is not an array",
           "array_set_2d :: variable Index [%d] out of range [%d]"},
          SetResult::Nothing);
}

BUILTIN(F_ArraySet2DPre)
{
    Set2D(result, self, argc, args,
          {"array_set_2d_pre :: takes 4 arguments", "array_set_2d_pre :: argument 0 is not an array",
           "array_set_2D_pre :: first referenced entry is not an array",
           "array_set_2d_pre :: variable Index [%d] out of range [%d]"},
          SetResult::Written);
}

BUILTIN(F_ArraySet2DPost)
{
    Set2D(result, self, argc, args,
          {"array_set_2d_post :: takes 4 arguments", "array_set_2d_post :: argument 0 is not an array",
           "array_set_2D_post :: first referenced entry is not an array",
           "array_set_2d_post :: variable Index [%d] out of range [%d]"},
          SetResult::Old);
}

BUILTIN(F_ArraySetOwner)
{
    RValue_SetUndefined(result);
    g_CurrentOwnerToken = KVGI64(args, 0);
}

// --- Creating, copying, comparing ---

BUILTIN(F_ArrayCreate)
{
    int32_t size = argc > 0 ? KVGI32(args, 0) : 0;
    RValueArray* array = Array_NewValue(result, std::max(size, 0));
    if (size <= 0 || argc < 2) return;
    for (int32_t i = size - 1; i >= 0; --i) Array_StoreElement(array, i, &args[1]);
}

BUILTIN(F_ArrayCopy)
{
    RValue_SetUndefined(result);
    if (argc != 5) {
        Error_Raise("array_copy :: takes 5 arguments");
        return;
    }
    RValueArray* dest = nullptr;
    RValueArray* source = nullptr;
    if (!Array_ReadArgument(args, 0, true, &dest)) return;
    double destIndex = KVGR(args, 1);
    if (!Array_ReadArgument(args, 2, false, &source)) return;
    double offset = KVGR(args, 3);
    double length = KVGR(args, 4);
    int32_t sourceLength = source ? source->length : 0;
    // The source range is taken without the bounds warning: an offset
    // outside the source is clamped like any other.
    ArrayRange range = Array_SelectRange(sourceLength, offset, length, false);
    if (dest == nullptr || range.count == 0) return;
    if (destIndex < 0) destIndex = std::max(destIndex + dest->length, 0.0);
    const auto to = Real_ToIntClamped<int64_t>(destIndex);
    if (to + range.count > 0x7FFFFFFF) return;
    for (int32_t k = range.count - 1; k >= 0; --k) {
        // The source is read as it stands now: it may be the destination.
        RValueArray* current = args[2].arr;
        int32_t from = range.start + k * range.step;
        if (current == nullptr || from >= current->length) continue;
        Array_SetAt(&args[0], &current->items[from], ContextOf(self), static_cast<int32_t>(to + k));
    }
}

BUILTIN(F_ArrayConcat)
{
    Array_NewValue(result, 0);
    if (argc < 2) {
        Error_Raise("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    int64_t total = 0;
    for (int i = 0; i < argc; ++i) {
        RValueArray* array = nullptr;
        if (!Array_ReadArgument(args, i, false, &array)) return;
        total += array ? array->length : 0;
    }
    if (total > 0x7FFFFFFF) return;
    RValueArray* joined = Array_NewValue(result, static_cast<int32_t>(total));
    int32_t at = static_cast<int32_t>(total);
    for (int i = argc - 1; i >= 0; --i) {
        RValueArray* array = args[i].arr;
        for (int32_t k = (array ? array->length : 0) - 1; k >= 0; --k)
            Array_StoreElement(joined, --at, &array->items[k]);
    }
}

BUILTIN(F_ArrayEquals)
{
    RValue_SetUndefined(result);
    if (argc != 2) {
        Error_Raise("array_equals :: takes 2 arguments");
        return;
    }
    bool equal = false;
    if (RValue_Kind(&args[0]) == VALUE_ARRAY && RValue_Kind(&args[1]) == VALUE_ARRAY) {
        std::vector<ComparedPair> path;
        equal = ArraysEqual(args[0].arr, args[1].arr, &path);
    }
    RValue_SetBool(result, equal);
}

// --- Editing in place ---

BUILTIN(F_ArrayResize)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array)) return;
    Array_Resize(array, KVGI32(args, 1));
}

BUILTIN(F_ArrayPush)
{
    RValue_SetUndefined(result);
    // The common case, one value that holds nothing the collector or a count
    // must hear of pushed onto a writable array, is appended in place: the
    // general path below comes to the same plain element store, and what it
    // adds (the argument errors, restarting a partial scan of the elements)
    // does not apply to a plain value.
    if (argc == 2 && RValue_Kind(&args[0]) == VALUE_ARRAY && args[0].arr != nullptr &&
        (args[0].arr->flags & ARRAY_FLAG_IMMUTABLE) == 0) {
        RValueArray* pushed = args[0].arr;
        pushed->flags |= ARRAY_FLAG_GROW_BY_HALF;
        OwnerTokenScope token(pushed->owner);
        if (Array_WritePlainElement(&args[0], &args[1], pushed->length)) return;
    }
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array) || array == nullptr) return;
    array->flags |= ARRAY_FLAG_GROW_BY_HALF;
    OwnerTokenScope token(array->owner);
    int32_t length = array->length;
    for (int i = argc - 1; i >= 1; --i) Variable_AssignIndexed(&args[0], &args[i], ContextOf(self), length + i - 1);
}

BUILTIN(F_ArrayPop)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array) || array == nullptr || array->length == 0) return;
    RValue* last = &array->items[array->length - 1];
    RValue_Assign(result, last);
    RValue_Release(last);
    RValue_InitUndefined(last);
    --array->length;
}

BUILTIN(F_ArrayShift)
{
    RValue_SetUndefined(result);
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array) || array == nullptr || array->length == 0) return;
    RValue_Assign(result, &array->items[0]);
    RValue_Release(&array->items[0]);
    std::memmove(static_cast<void*>(&array->items[0]), &array->items[1],
                 static_cast<size_t>(array->length - 1) * sizeof(RValue));
    --array->length;
    ForgetCells(&array->items[array->length], 1);
}

BUILTIN(F_ArrayInsert)
{
    RValue_SetUndefined(result);
    if (argc < 3) {
        Error_Raise("array_insert :: takes at least 3 arguments.");
        return;
    }
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array)) return;
    int64_t index = KVGI32(args, 1);
    // An array value without a record has nothing to insert into that its
    // holder could see.
    if (array == nullptr) return;
    int64_t length = array->length;
    if (index < -length) index = -length;
    if (index < 0) index += length;
    int32_t k = argc - 2;
    if (length + k > 0x7FFFFFFF || index + k > 0x7FFFFFFF) return;
    auto newLength = static_cast<int32_t>(length + k);
    EnsureCapacity(array, newLength);
    if (index < length) {
        auto at = static_cast<int32_t>(index);
        std::memmove(static_cast<void*>(&array->items[at + k]), &array->items[at],
                     static_cast<size_t>(length - at) * sizeof(RValue));
        for (int32_t i = 0; i < k; ++i) RValue_InitReal(&array->items[at + i], 0.0);
    } else {
        for (int64_t i = length; i < newLength; ++i) RValue_InitReal(&array->items[i], 0.0);
    }
    array->length = newLength;
    OwnerTokenScope token(array->owner);
    for (int i = argc - 1; i >= 2; --i)
        Variable_AssignIndexed(&args[0], &args[i], ContextOf(self), static_cast<int32_t>(index + i - 2));
}

BUILTIN(F_ArrayDelete)
{
    RValue_SetUndefined(result);
    if (argc != 3) {
        Error_Raise("array_delete :: takes 3 arguments.");
        return;
    }
    RValueArray* array = nullptr;
    if (!Array_ReadArgument(args, 0, true, &array)) return;
    double index = KVGR(args, 1);
    double number = KVGR(args, 2);
    int32_t length = array ? array->length : 0;
    if (!(index >= -length && index < length)) {
        Array_WarnBounds("array_delete");
        return;
    }
    // A negative number removes the elements ending at the index.
    ArrayRange range = Array_SelectRange(length, index, number);
    int32_t first = range.Lowest();
    int32_t count = range.count;
    if (count <= 0) return;
    for (int32_t i = first; i < first + count; ++i) RValue_Release(&array->items[i]);
    std::memmove(static_cast<void*>(&array->items[first]), &array->items[first + count],
                 static_cast<size_t>(length - first - count) * sizeof(RValue));
    array->length = length - count;
    ForgetCells(&array->items[array->length], count);
}

#undef ARRAY_BUILTIN

void Function_Array_Register()
{
    Function_Add("array_length", F_ArrayLength, 1, true);
    Function_Add("array_length_1d", F_ArrayLength, 1, true);
    Function_Add("array_length_2d", F_ArrayLength2D, 2, true);
    Function_Add("array_height_2d", F_ArrayHeight2D, 1, true);
    Function_Add("@@array_get@@", F_ArrayGetCompiled, 2, true);
    Function_Add("array_get", F_ArrayGet, 2, true);
    Function_Add("array_set", F_ArraySet, 3, true);
    Function_Add("array_set_pre", F_ArraySetPre, 3, true);
    Function_Add("array_set_post", F_ArraySetPost, 3, true);
    Function_Add("@@array_get_2D@@", F_ArrayGet2D, 3, true);
    Function_Add("array_set_2D", F_ArraySet2D, 4, true);
    Function_Add("array_set_2D_pre", F_ArraySet2DPre, 4, true);
    Function_Add("array_set_2D_post", F_ArraySet2DPost, 4, true);
    Function_Add("array_equals", F_ArrayEquals, 2, true);
    Function_Add("array_create", F_ArrayCreate, -1, true);
    Function_Add("array_copy", F_ArrayCopy, 5, true);
    Function_Add("array_resize", F_ArrayResize, 2, true);
    Function_Add("array_push", F_ArrayPush, -1, true);
    Function_Add("array_pop", F_ArrayPop, 1, true);
    Function_Add("array_shift", F_ArrayShift, 1, true);
    Function_Add("array_insert", F_ArrayInsert, -1, true);
    Function_Add("array_delete", F_ArrayDelete, 3, true);
    Function_Add("array_sort", F_ArraySort, 2, true);
    Function_Add("array_shuffle", F_ArrayShuffle, -1, true);
    Function_Add("array_shuffle_ext", F_ArrayShuffleExt, -1, true);
    Function_Add("array_first", F_ArrayFirst, 1, true);
    Function_Add("array_last", F_ArrayLast, 1, true);
    Function_Add("array_create_ext", F_ArrayCreateExt, 2, true);
    Function_Add("array_find_index", F_ArrayFindIndex, -1, true);
    Function_Add("array_any", F_ArrayAny, -1, true);
    Function_Add("array_all", F_ArrayAll, -1, true);
    Function_Add("array_foreach", F_ArrayForeach, -1, true);
    Function_Add("array_reduce", F_ArrayReduce, -1, true);
    Function_Add("array_filter", F_ArrayFilter, -1, true);
    Function_Add("array_filter_ext", F_ArrayFilterExt, -1, true);
    Function_Add("array_map", F_ArrayMap, -1, true);
    Function_Add("array_map_ext", F_ArrayMapExt, -1, true);
    Function_Add("array_copy_while", F_ArrayCopyWhile, -1, true);
    Function_Add("array_get_index", F_ArrayGetIndex, -1, true);
    Function_Add("array_contains", F_ArrayContains, -1, true);
    Function_Add("array_contains_ext", F_ArrayContainsExt, -1, true);
    Function_Add("array_unique", F_ArrayUnique, -1, true);
    Function_Add("array_unique_ext", F_ArrayUniqueExt, -1, true);
    Function_Add("array_reverse", F_ArrayReverse, -1, true);
    Function_Add("array_reverse_ext", F_ArrayReverseExt, -1, true);
    Function_Add("array_concat", F_ArrayConcat, -1, true);
    Function_Add("array_union", F_ArrayUnion, -1, true);
    Function_Add("array_intersection", F_ArrayIntersection, -1, true);
    Function_Add("@@array_set_owner@@", F_ArraySetOwner, 1, true);
}
