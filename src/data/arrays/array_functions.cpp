#include "data/arrays/array_functions.h"

#include <algorithm>
#include <cmath>

#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/runtime_settings.h"

namespace {
constexpr const char* kArrayFile = "Files/Function/Function_Math";
}  // namespace

RValueArray* Array_NewValue(RValue* out, int32_t length)
{
    RValue_SetNewArray(out);
    RValueArray* array = out->arr;
    if (length > 0) {
        void* items = array->items;
        MemoryManager_ReallocPtr(&items, static_cast<size_t>(length) * sizeof(RValue), kArrayFile, __LINE__);
        array->items = static_cast<RValue*>(items);
        array->capacity = length;
        array->length = length;
    }
    return array;
}

void Array_StoreElement(RValueArray* array, int32_t index, const RValue* value)
{
    GC_PushRoot(array->holder);
    RValue_Assign(&array->items[index], value);
    GC_PopRoot();
}

void Array_StoreString(RValueArray* array, int32_t index, const char* text, uint32_t length)
{
    RValue_SetStringN(&array->items[index], text, length);
}

void Array_Resize(RValueArray* array, int32_t size)
{
    if (array == nullptr) return;
    if (size < 0) size = 0;
    if (size < array->length) {
        for (int32_t i = size; i < array->length; ++i) {
            RValue_Release(&array->items[i]);
            RValue_InitUndefined(&array->items[i]);
        }
        array->length = size;
        return;
    }
    if (size > array->capacity) {
        void* items = array->items;
        MemoryManager_ReallocPtr(&items, static_cast<size_t>(size) * sizeof(RValue), kArrayFile, __LINE__);
        array->items = static_cast<RValue*>(items);
        array->capacity = size;
    }
    // Cells between the old length and the size may hold what an earlier
    // shrink left (undefined); grown elements read as the real 0.
    for (int32_t i = array->length; i < size; ++i) RValue_InitReal(&array->items[i], 0.0);
    array->length = size;
}

ArrayRange Array_SelectRange(int32_t length, double offset, double count, bool checkBounds)
{
    ArrayRange range;
    const double n = length;
    if (checkBounds && offset != 0.0 && !std::isnan(offset) && (offset < -n || offset >= n)) {
        range.inBounds = false;
        return range;
    }
    if (length <= 0) return range;
    double start = 0.0;
    if (!std::isnan(offset)) start = offset >= 0.0 ? std::min(offset, n - 1) : std::max(offset + n, 0.0);
    range.start = static_cast<int32_t>(std::trunc(start));
    if (std::isnan(count)) return range;
    range.step = count >= 0.0 ? 1 : -1;
    double available = count >= 0.0 ? n - range.start : range.start + 1.0;
    range.count = static_cast<int32_t>(std::trunc(std::min(std::fabs(count), available)));
    return range;
}

ArrayRange Array_RangeFromArgs(int32_t length, int argc, RValue* args, int first)
{
    double offset = argc > first ? KVGR(args, first) : 0.0;
    double count = argc > first + 1 ? KVGR(args, first + 1) : static_cast<double>(length);
    return Array_SelectRange(length, offset, count);
}

bool Array_ReadArgument(RValue* args, int n, bool writable, RValueArray** out)
{
    *out = Arg_GetArray(args, n, writable);
    if (RValue_Kind(&args[n]) != VALUE_ARRAY) return false;
    RValueArray* array = args[n].arr;
    if (writable && array != nullptr && (array->flags & ARRAY_FLAG_IMMUTABLE)) return false;
    *out = array;
    return true;
}

void Array_WarnBounds(const char* name) { Error_Warn("%s :: index is not within the array bounds.\n", name); }
