// The ds_map container: a hash table of key/value entries with a fixed bucket
// count chosen at creation. Keys hash by kind (numbers of every kind as the
// double they convert to, strings by their text, references to arrays and
// objects by identity), so real 5, int32 5 and int64 5 are one key and the
// string "5" is another. Iteration follows the buckets in order and, within a
// bucket, the order of insertion.
//
// The container takes no lock itself; code that reaches a map through the map
// table holds "DsMutex" (ds_tables.h) while it works on it.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"

struct DsMapEntry {
    RValue key;
    RValue value;
};

struct DsHashNode {
    DsHashNode* previous;
    DsHashNode* next;
    int32_t hash;
    DsMapEntry* entry;
};

struct DsHashBucket {
    DsHashNode* first;
    DsHashNode* last;
};

struct DsHashTable {
    DsHashBucket* buckets;
    // One bit per bucket, set while it holds a node: a walk of a small map
    // skips the empty buckets 64 at a time instead of reading each.
    uint64_t* occupied;
    int32_t mask;   // bucket count - 1
    int32_t count;  // entries
};

class CDS_Map {
public:
    static constexpr int32_t kDefaultBuckets = 256;
    static constexpr int32_t kPrefetchedEntries = 32;

    CDS_Map();
    // A bucket count below 1 gives the default count; counts above 2^24 are
    // taken as 2^24.
    explicit CDS_Map(int32_t bucketCount);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static int32_t HashKey(const RValue* key);

    // The entry whose key equals the key, or null.
    DsMapEntry* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // Inserts copies of key and value when the key is absent (true); changes
    // nothing when it is present (false). Key kinds are not checked.
    bool Add(const RValue* key, const RValue* value);
    // Add that takes over the references the two cells hold instead of
    // counting copies: once the entry is made the cells are left undefined;
    // when the key is present nothing changes and the caller keeps them.
    // `absent` skips the look-up for a key the caller knows the map lacks.
    // Values the collector must hear of (arrays, structs) take Add's counted
    // copies, so the write barrier sees them as it always does.
    bool AddTaking(RValue* key, RValue* value, bool absent = false);
    // Add with a string key made from the text; the value is a string made
    // from `text` when given, else the real.
    bool AddRealOrString(const char* key, double real, const char* text);
    // Replaces key and value of an existing entry or inserts a new one. Keys
    // of kind vec3, vec4, vec44, accessor, null, iterator or unset raise
    // "Illegal key type for ds_map". `previous`, when given, receives the
    // value the key held before, or the new value when the key was new.
    void Set(const RValue* key, const RValue* value, RValue* previous = nullptr);
    // An existing entry takes the value (true); otherwise Add (false).
    bool Replace(const RValue* key, const RValue* value);
    // Removes the entry of the key. A nested structure its value marks stays.
    void Delete(const RValue* key);

    int32_t Size() const { return m_table->count; }
    bool Empty() const { return m_table->count == 0; }
    int32_t BucketCount() const { return m_table->mask + 1; }

    // Keys in iteration order; null when there is none. FindNext and
    // FindPrevious find their place by the key, so deleting the current key
    // ends an iteration.
    const RValue* FindFirst() const;
    const RValue* FindNext(const RValue* key) const;
    const RValue* FindLast() const;
    const RValue* FindPrevious(const RValue* key) const;

    // Calls f(const DsMapEntry&) for every entry in iteration order. The map
    // must not change meanwhile.
    template <typename F>
    void ForEach(F&& f) const
    {
        // A small map's buckets, nodes and entries lie apart in memory: ask
        // for them all before the walk needs the first, so that their loads
        // overlap instead of following one another.
        if (m_table->count <= kPrefetchedEntries) {
            ForEachBucket([&](int32_t b) { __builtin_prefetch(&m_table->buckets[b]); });
            ForEachBucket([&](int32_t b) {
                if (const DsHashNode* node = m_table->buckets[b].first) __builtin_prefetch(node);
            });
        }
        ForEachBucket([&](int32_t b) {
            for (const DsHashNode* node = m_table->buckets[b].first; node; node = node->next) f(*node->entry);
        });
    }
    // Calls f(int32_t bucket) for every bucket that holds a node, in order.
    template <typename F>
    void ForEachBucket(F&& f) const
    {
        const int32_t words = (m_table->mask >> 6) + 1;
        for (int32_t w = 0; w < words; ++w) {
            for (uint64_t bits = m_table->occupied[w]; bits != 0; bits &= bits - 1)
                f(w * 64 + __builtin_ctzll(bits));
        }
    }

    // Destroys the nested structures that values mark, releases and frees
    // every entry and detaches the proxy. Takes "DsMutex".
    void Clear();
    // Replaces the entries with shallow copies of the source's (marks
    // included, so both maps then mark the same nested structures). No nested
    // structure is destroyed.
    void CopyFrom(const CDS_Map* source);

    // Queues keys and values for the collector's marking.
    void QueueValuesForMark() const;

    DsHashTable* m_table;
    uint32_t m_destroyMark = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    DsMapEntry* FindHashed(const RValue* key, int32_t hash) const;
    void Insert(int32_t hash, DsHashNode* node);
    DsHashNode* NewEntry(const RValue* key, const RValue* value);
    void FreeEntries();
    void Unlink(int32_t bucket, DsHashNode* node);
};

// Frees the emptied tables that this thread's freed maps left for reuse.
void DsMap_FreeSpareTables();
