// The ds_stack container: last in, first out.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // Moves the top value into `out` (released first); false, and `out`
    // untouched, when the stack is empty.
    bool Pop(RValue* out);
    // The top slot, null when empty.
    RValue* Top() const;
    int32_t GetSize() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Takes the source's count, capacity and slots; null clears.
    void CopyFrom(const CDS_Stack* source);
    // Releases the values and frees the slot array.
    void Clear();

    void QueueValuesForMark() const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};
