// The ds_priority container: unsorted (value, priority) pairs in two parallel
// arrays. The extremes are found by a linear walk in which the lowest array
// index wins among equal priorities; removing a pair moves the last pair into
// its place.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"

class CDS_Priority {
public:
    CDS_Priority();
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first pair whose value compares equal gets the new priority.
    void ChangePriority(const RValue* value, const RValue* priority);
    // The priority slot of the first pair whose value compares equal, or null.
    RValue* FindPriority(const RValue* value) const;
    // The value slot of the highest (lowest) priority pair, null when empty.
    RValue* FindMax() const;
    RValue* FindMin() const;
    // `result` becomes the real 0, then (unless empty) takes the value of the
    // highest (lowest) priority pair, which is removed.
    void DeleteMax(RValue* result) { TakeBest(1, result); }
    void DeleteMin(RValue* result) { TakeBest(-1, result); }
    // Removes the first pair whose value compares equal.
    void DeleteValue(const RValue* value);
    int32_t GetSize() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Takes the source's count and both arrays; null clears.
    void CopyFrom(const CDS_Priority* source);
    void Clear();

    void QueueValuesForMark() const;

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_proxy = nullptr;

private:
    // The index of the highest (sign 1) or lowest (-1) priority pair, -1 when empty.
    int32_t FindBest(int32_t sign) const;
    void TakeBest(int32_t sign, RValue* result);
    int32_t FindValueIndex(const RValue* value) const;
    void RemoveAt(int32_t index);
};
