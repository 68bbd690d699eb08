// The ds_list container: a growable array of values. Slots past the count
// own nothing and read as the real 0. Items may carry the nested-structure
// marks; clearing or destroying the list destroys the maps and lists they
// name.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends (growing by 16 below 128 slots, by an eighth from then on).
    void Add(const RValue* value);
    // Inserts before the index; nothing for an index below 0 or above the count.
    void Insert(int32_t index, const RValue* value);
    // Writes the item, growing the list to index + 1 when needed. A negative
    // index raises "DS_LIST index is negative (%d)\n" and stores nothing.
    // `previous`, when given, receives the old item (the real 0 for a new
    // slot). Returns whether the value was stored.
    bool Set(int32_t index, const RValue* value, RValue* previous = nullptr);
    // Overwrites an item (its marks go); outside the list raises
    // "ds_list_replace :: Trying to access an out-of-bounds index [| %d]".
    void Replace(int32_t index, const RValue* value);
    // Removes an item; nothing outside the list. A marked structure stays.
    void Delete(int32_t index);
    // The item's slot (marks included), or null outside the list.
    RValue* GetItem(int32_t index) const;
    // The first index whose item compares equal, else -1.
    int32_t FindIndex(const RValue* value) const;
    int32_t GetSize() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Capacity() const { return m_capacity; }
    void Sort(bool ascending);
    // count x 8 swaps of two random positions.
    void Shuffle();
    // Takes the source's count, capacity and slots (marks and references
    // included); null clears. Earlier items are released, not destroyed.
    void CopyFrom(const CDS_List* source);
    // Destroys marked structures, releases every item, count 0, proxy
    // detached; the capacity stays. Takes "DsMutex".
    void Clear();

    void QueueValuesForMark() const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    uint32_t m_destroyMark = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    bool GrowTo(int64_t capacity);
    void ReleaseItems();
};
