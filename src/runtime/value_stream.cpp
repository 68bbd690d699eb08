#include "runtime/value_stream.h"

#include <algorithm>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kValueStreamFile = "Runtime/ValueStream";
// Storage for a read array grows as its elements arrive, from at most this
// many cells, so a corrupt count cannot ask for gigabytes up front.
constexpr int32_t kInitialReadCapacity = 1024;

bool WriteReal(ITypedBuffer* buffer, int32_t dataType, double value)
{
    RValue scratch;
    RValue_InitReal(&scratch, value);
    return buffer->Write(dataType, &scratch) >= 0;
}

bool WriteAt(const RValue* value, ITypedBuffer* buffer, const RValueArray** writing, int32_t depth)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_ARRAY && value->arr != nullptr) {
        bool refused = depth >= VALUE_STREAM_MAX_NESTING;
        for (int32_t i = 0; i < depth && !refused; ++i) refused = writing[i] == value->arr;
        if (refused) {
            // The layout cannot refer back to an enclosing array.
            if (g_pDebugConsole != nullptr)
                g_pDebugConsole->Output("Attempting to write an array nested in itself or too deep to a buffer\n");
            kind = VALUE_UNDEFINED;
        }
    }
    if (!WriteReal(buffer, BUFFER_DATA_U32, kind)) return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: return WriteReal(buffer, BUFFER_DATA_F64, value->real);
    case VALUE_STRING: {
        RValue scratch;
        RValue_InitString(&scratch, RValue_TextOrEmpty(value));
        bool ok = buffer->Write(BUFFER_DATA_STRING, &scratch) >= 0;
        RValue_Release(&scratch);
        return ok;
    }
    case VALUE_ARRAY: {
        const RValueArray* array = value->arr;
        const int32_t length = array != nullptr ? array->length : 0;
        if (!WriteReal(buffer, BUFFER_DATA_S32, length)) return false;
        writing[depth] = array;
        bool ok = true;
        for (int32_t i = 0; i < length && ok; ++i) ok = WriteAt(&array->items[i], buffer, writing, depth + 1);
        writing[depth] = nullptr;
        return ok;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: {
        RValue scratch;
        RValue_InitUndefined(&scratch);
        RValue_SetInt64(&scratch, value->i64);
        return buffer->Write(BUFFER_DATA_U64, &scratch) >= 0;
    }
    case VALUE_INT32: return WriteReal(buffer, BUFFER_DATA_S32, value->i32);
    default: return true;
    }
}

// One typed read into a scratch cell; false when the buffer failed.
bool ReadScratch(ITypedBuffer* buffer, int32_t dataType, RValue* scratch)
{
    RValue_InitUndefined(scratch);
    return buffer->Read(dataType, scratch) >= 0;
}

bool ReadInt32(ITypedBuffer* buffer, int32_t* out)
{
    RValue scratch;
    bool ok = ReadScratch(buffer, BUFFER_DATA_S32, &scratch);
    // A failed read gives what the buffer left: its end-of-data result.
    *out = KVGI32(&scratch, 0);
    RValue_Release(&scratch);
    return ok;
}

bool ReadAt(RValue* cell, ITypedBuffer* buffer, int32_t depth);

bool ReadArray(RValue* cell, ITypedBuffer* buffer, int32_t depth)
{
    RValueArray* array = Array_Create();
    cell->arr = array;
    int32_t count = 0;
    if (!ReadInt32(buffer, &count) || count < 0) return false;
    if (depth + 1 >= VALUE_STREAM_MAX_NESTING && count > 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (i >= array->capacity) {
            const int32_t capacity =
                array->capacity == 0 ? std::min(count, kInitialReadCapacity)
                                     : static_cast<int32_t>(std::min<int64_t>(count, int64_t{array->capacity} * 2));
            array->items = static_cast<RValue*>(MemoryManager_Realloc(
                array->items, static_cast<size_t>(capacity) * sizeof(RValue), kValueStreamFile, __LINE__, true));
            array->capacity = capacity;
        }
        RValue* element = &array->items[i];
        RValue_InitReal(element, 0.0);
        if (!ReadAt(element, buffer, depth + 1)) {
            // Only elements read in full are kept.
            RValue_Release(element);
            RValue_InitReal(element, 0.0);
            return false;
        }
        array->length = i + 1;
        if (RValue_Kind(element) == VALUE_ARRAY && element->arr != nullptr)
            GC_WriteBarrier(array->holder, element->arr->holder);
    }
    return true;
}

bool ReadAt(RValue* cell, ITypedBuffer* buffer, int32_t depth)
{
    RValue_Release(cell);
    cell->i64 = 0;
    cell->flags = 0;
    int32_t kind = 0;
    const bool kindRead = ReadInt32(buffer, &kind);
    cell->kind = static_cast<uint32_t>(kind) & KIND_MASK;
    if (!kindRead) {
        cell->kind = VALUE_UNDEFINED;
        return false;
    }
    if (kind < 0 || kind > 15) return true;
    RValue scratch;
    bool ok = true;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        ok = ReadScratch(buffer, BUFFER_DATA_F64, &scratch);
        cell->real = ok ? RValue_ToReal(&scratch) : 0.0;
        RValue_Release(&scratch);
        return ok;
    case VALUE_STRING:
        ok = ReadScratch(buffer, BUFFER_DATA_STRING, &scratch);
        RValue_InitUndefined(cell);
        RValue_SetString(cell, ok ? RValue_TextOrEmpty(&scratch) : "");
        RValue_Release(&scratch);
        return ok;
    case VALUE_ARRAY: return ReadArray(cell, buffer, depth);
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        ok = ReadScratch(buffer, BUFFER_DATA_U64, &scratch);
        cell->i64 = ok ? RValue_ToInt64(&scratch) : 0;
        RValue_Release(&scratch);
        return ok;
    case VALUE_INT32: {
        int32_t value = 0;
        ok = ReadInt32(buffer, &value);
        cell->i32 = value;
        return ok;
    }
    default: return true;
    }
}
}  // namespace

bool RValue_WriteToBuffer(const RValue* value, ITypedBuffer* buffer)
{
    if (value == nullptr || buffer == nullptr) return false;
    const RValueArray* writing[VALUE_STREAM_MAX_NESTING] = {};
    return WriteAt(value, buffer, writing, 0);
}

bool RValue_ReadFromBuffer(RValue* cell, ITypedBuffer* buffer)
{
    if (cell == nullptr || buffer == nullptr) return false;
    return ReadAt(cell, buffer, 0);
}

int32_t IBuffer_ReadInt32(ITypedBuffer* buffer)
{
    int32_t value = 0;
    if (buffer != nullptr) ReadInt32(buffer, &value);
    return value;
}
