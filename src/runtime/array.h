// Script arrays: values of kind 2 whose payload is an RValueArray record. The
// record lives inside a collectable holder (GCArrayThing); value counts only
// serve copy-on-write.
#pragma once

#include <cstdint>

#include "runtime/object_base.h"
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

// The collectable holder of one array record.
class GCArrayThing : public KVObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;
    RValueArray* Array() { return &m_array; }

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

// Engine-side helpers: a new array value (release first) and appending.
void RValue_SetNewArray(RValue* v);
void Array_Push(RValue* arrayValue, const RValue* element);
