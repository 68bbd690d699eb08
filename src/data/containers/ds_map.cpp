#include "data/containers/ds_map.h"

#include <cstring>
#include <vector>

#include "data/containers/ds_gc_proxy.h"
#include "data/containers/ds_tables.h"
#include "runtime/crc32.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kMapFile = "data/containers/ds_map";

int32_t HashBytes(const void* bytes) { return static_cast<int32_t>(CRC32_Bytes(bytes, 8)); }

int32_t HashDouble(double d) { return HashBytes(&d); }

bool IsLegalSetKey(const RValue* key)
{
    switch (key->kind & KIND_MASK) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR:
        return false;
    default:
        return (key->kind & KIND_MASK) <= VALUE_REF;
    }
}

// Bucket counts beyond this are taken as this: a table of 16M buckets is
// already far beyond any sensible size hint.
constexpr int32_t kMaxBuckets = 1 << 24;

size_t OccupiedWords(int32_t bucketCount) { return (static_cast<size_t>(bucketCount) + 63) / 64; }

void MarkOccupied(DsHashTable* table, int32_t bucket, bool occupied)
{
    uint64_t bit = uint64_t{1} << (bucket & 63);
    if (occupied) table->occupied[bucket >> 6] |= bit;
    else table->occupied[bucket >> 6] &= ~bit;
}

// Tables of the default size that freed maps left, emptied, for the next
// maps made on the same thread. Every nested object of a decoded JSON text is
// a map of its own, and a 4 KB block for each, from the heap and back, cost
// more than the decode's own work (the heap consolidates its small free
// blocks before each block of that size). A freed map's table is all zero
// once its entries are gone, so a kept one is ready as it is.
constexpr size_t kSpareTableLimit = 256;

struct SpareTables {
    std::vector<DsHashTable*> tables;
    ~SpareTables() { FreeAll(); }
    void FreeAll()
    {
        for (DsHashTable* table : tables) {
            MemoryManager_Free(table->buckets);
            MemoryManager_Free(table->occupied);
            MemoryManager_Free(table);
        }
        tables.clear();
    }
};

SpareTables& Spares()
{
    thread_local SpareTables spares;
    return spares;
}

DsHashTable* NewTable(int32_t bucketCount)
{
    if (bucketCount < 1) bucketCount = CDS_Map::kDefaultBuckets;
    if (bucketCount > kMaxBuckets) bucketCount = kMaxBuckets;
    if (bucketCount == CDS_Map::kDefaultBuckets && !Spares().tables.empty()) {
        DsHashTable* table = Spares().tables.back();
        Spares().tables.pop_back();
        return table;
    }
    auto* table = static_cast<DsHashTable*>(MemoryManager_Alloc(sizeof(DsHashTable), kMapFile, __LINE__, true));
    table->buckets = static_cast<DsHashBucket*>(
        MemoryManager_Alloc(sizeof(DsHashBucket) * static_cast<size_t>(bucketCount), kMapFile, __LINE__, true));
    table->occupied = static_cast<uint64_t*>(
        MemoryManager_Alloc(sizeof(uint64_t) * OccupiedWords(bucketCount), kMapFile, __LINE__, true));
    table->mask = bucketCount - 1;
    table->count = 0;
    return table;
}

// A node and its entry share one block: they are made and freed together,
// and the block goes when its node is freed.
struct DsNodeBlock {
    DsHashNode node;
    DsMapEntry entry;
};

DsHashNode* NewNode(bool zero)
{
    auto* block = static_cast<DsNodeBlock*>(MemoryManager_Alloc(sizeof(DsNodeBlock), kMapFile, __LINE__, zero));
    block->node.entry = &block->entry;
    return &block->node;
}

// Releases the entry's key and value and frees the node with it.
void FreeNode(DsHashNode* node)
{
    RValue_Release(&node->entry->key);
    RValue_Release(&node->entry->value);
    MemoryManager_Free(node);
}
}  // namespace

void DsMap_FreeSpareTables() { Spares().FreeAll(); }

CDS_Map::CDS_Map() : m_table(NewTable(kDefaultBuckets)) {}

CDS_Map::CDS_Map(int32_t bucketCount) : m_table(NewTable(bucketCount)) {}

CDS_Map::~CDS_Map()
{
    Clear();
    if (BucketCount() == kDefaultBuckets && Spares().tables.size() < kSpareTableLimit) {
        Spares().tables.push_back(m_table);
    } else {
        MemoryManager_Free(m_table->buckets);
        MemoryManager_Free(m_table->occupied);
        MemoryManager_Free(m_table);
    }
    m_table = nullptr;
    DsProxy_Release(&m_proxy);
}

int32_t CDS_Map::HashKey(const RValue* key)
{
    switch (RValue_Kind(key)) {
    case VALUE_REAL:
        return HashDouble(key->real);
    case VALUE_STRING:
        return static_cast<int32_t>(CRC32_String(RValue_TextOrNull(key)));
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_ITERATOR:
    case VALUE_REF:
        return HashDouble(RValue_ToReal(key));
    default:
        // Arrays, pointers, vectors, objects and accessors hash by identity.
        return HashBytes(&key->i64);
    }
}

DsMapEntry* CDS_Map::Find(const RValue* key) const { return FindHashed(key, HashKey(key)); }

DsMapEntry* CDS_Map::FindHashed(const RValue* key, int32_t hash) const
{
    for (DsHashNode* node = m_table->buckets[hash & m_table->mask].first; node; node = node->next)
        if (node->hash == hash && DsValue_Compare(&node->entry->key, key) == 0) return node->entry;
    return nullptr;
}

DsHashNode* CDS_Map::NewEntry(const RValue* key, const RValue* value)
{
    DsHashNode* node = NewNode(true);
    DsValue_Store(&node->entry->key, key, m_proxy);
    DsValue_Store(&node->entry->value, value, m_proxy);
    return node;
}

void CDS_Map::Insert(int32_t hash, DsHashNode* node)
{
    node->hash = hash;
    DsHashBucket& bucket = m_table->buckets[hash & m_table->mask];
    node->previous = bucket.last;
    node->next = nullptr;
    if (bucket.last) bucket.last->next = node;
    else bucket.first = node;
    MarkOccupied(m_table, hash & m_table->mask, true);
    bucket.last = node;
    ++m_table->count;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    int32_t hash = HashKey(key);
    if (FindHashed(key, hash)) return false;
    DsProxy_EnsureFor(&m_proxy, DS_KIND_MAP, this, key);
    DsProxy_EnsureFor(&m_proxy, DS_KIND_MAP, this, value);
    DsRootScope root(m_proxy, DsValue_NeedsProxy(key) || DsValue_NeedsProxy(value));
    Insert(hash, NewEntry(key, value));
    return true;
}

bool CDS_Map::AddTaking(RValue* key, RValue* value, bool absent)
{
    if (DsValue_NeedsProxy(key) || DsValue_NeedsProxy(value)) {
        if (!Add(key, value)) return false;
        DsValue_Clear(key);
        DsValue_Clear(value);
        return true;
    }
    int32_t hash = HashKey(key);
    if (!absent && FindHashed(key, hash)) return false;
    DsHashNode* node = NewNode(false);
    node->entry->key = *key;
    node->entry->value = *value;
    RValue_InitUndefined(key);
    RValue_InitUndefined(value);
    Insert(hash, node);
    return true;
}

bool CDS_Map::AddRealOrString(const char* key, double real, const char* text)
{
    RValue k;
    RValue v;
    RValue_InitString(&k, key);
    if (text) RValue_InitString(&v, text);
    else RValue_InitReal(&v, real);
    bool added = Add(&k, &v);
    RValue_Release(&k);
    RValue_Release(&v);
    return added;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    if (!IsLegalSetKey(key)) {
        Error_Raise("Illegal key type for ds_map");
        return;
    }
    DsProxy_EnsureFor(&m_proxy, DS_KIND_MAP, this, key);
    DsProxy_EnsureFor(&m_proxy, DS_KIND_MAP, this, value);
    bool needsRoot = DsValue_NeedsProxy(key) || DsValue_NeedsProxy(value);
    int32_t hash = HashKey(key);
    if (DsMapEntry* entry = FindHashed(key, hash)) {
        if (previous) DsValue_Store(previous, &entry->value, nullptr);
        DsRootScope root(m_proxy, needsRoot);
        DsValue_Store(&entry->key, key, m_proxy);
        DsValue_Store(&entry->value, value, m_proxy);
        return;
    }
    if (previous) DsValue_Store(previous, value, nullptr);
    DsRootScope root(m_proxy, needsRoot);
    Insert(hash, NewEntry(key, value));
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    DsMapEntry* entry = Find(key);
    if (entry == nullptr) {
        Add(key, value);
        return false;
    }
    DsProxy_EnsureFor(&m_proxy, DS_KIND_MAP, this, value);
    DsRootScope root(m_proxy, DsValue_NeedsProxy(value));
    DsValue_Store(&entry->value, value, m_proxy);
    return true;
}

void CDS_Map::Unlink(int32_t bucket, DsHashNode* node)
{
    DsHashBucket& b = m_table->buckets[bucket];
    if (node->previous) node->previous->next = node->next;
    else b.first = node->next;
    if (node->next) node->next->previous = node->previous;
    else b.last = node->previous;
    if (b.first == nullptr) MarkOccupied(m_table, bucket, false);
}

void CDS_Map::Delete(const RValue* key)
{
    int32_t hash = HashKey(key);
    int32_t bucket = hash & m_table->mask;
    for (DsHashNode* node = m_table->buckets[bucket].first; node; node = node->next) {
        if (node->hash != hash || DsValue_Compare(&node->entry->key, key) != 0) continue;
        Unlink(bucket, node);
        FreeNode(node);
        --m_table->count;
        return;
    }
}

const RValue* CDS_Map::FindFirst() const
{
    for (int32_t b = 0; b <= m_table->mask; ++b)
        if (DsHashNode* node = m_table->buckets[b].first) return &node->entry->key;
    return nullptr;
}

const RValue* CDS_Map::FindLast() const
{
    for (int32_t b = m_table->mask; b >= 0; --b)
        if (DsHashNode* node = m_table->buckets[b].last) return &node->entry->key;
    return nullptr;
}

const RValue* CDS_Map::FindNext(const RValue* key) const
{
    // The first node that matches lies in the key's own bucket, since a match
    // needs the same hash; what follows it in iteration order is the answer.
    int32_t hash = HashKey(key);
    int32_t bucket = hash & m_table->mask;
    for (DsHashNode* node = m_table->buckets[bucket].first; node; node = node->next) {
        if (node->hash != hash || DsValue_Compare(key, &node->entry->key) != 0) continue;
        if (node->next) return &node->next->entry->key;
        for (int32_t b = bucket + 1; b <= m_table->mask; ++b)
            if (DsHashNode* next = m_table->buckets[b].first) return &next->entry->key;
        return nullptr;
    }
    return nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue* key) const
{
    // Matches by comparison alone, so the walk has to start from the beginning.
    const RValue* before = nullptr;
    for (int32_t b = 0; b <= m_table->mask; ++b) {
        for (DsHashNode* node = m_table->buckets[b].first; node; node = node->next) {
            if (DsValue_Compare(&node->entry->key, key) == 0) return before;
            before = &node->entry->key;
        }
    }
    return nullptr;
}

void CDS_Map::FreeEntries()
{
    ForEachBucket([this](int32_t b) {
        DsHashBucket& bucket = m_table->buckets[b];
        DsHashNode* node = bucket.last;
        while (node) {
            DsHashNode* previous = node->previous;
            FreeNode(node);
            node = previous;
        }
        bucket.first = nullptr;
        bucket.last = nullptr;
    });
    std::memset(m_table->occupied, 0, sizeof(uint64_t) * OccupiedWords(m_table->mask + 1));
    m_table->count = 0;
}

void CDS_Map::Clear()
{
    {
        DsCascadeScope cascade(&m_destroyMark);
        ForEachBucket([this](int32_t b) {
            for (DsHashNode* node = m_table->buckets[b].first; node; node = node->next) {
                DsMapEntry* entry = node->entry;
                if (DsValue_IsMarked(&entry->value)) Ds_DestroyMarked(&entry->value);
                DsValue_Clear(&entry->key);
                DsValue_Clear(&entry->value);
            }
        });
        FreeEntries();
    }
    DsProxy_Release(&m_proxy);
}

void CDS_Map::CopyFrom(const CDS_Map* source)
{
    if (source == nullptr || source == this) return;
    FreeEntries();
    if (m_proxy == nullptr && source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_KIND_MAP, this);
    DsRootScope root(m_proxy, true);
    source->ForEach([this](const DsMapEntry& from) {
        DsHashNode* node = NewNode(true);
        DsValue_CopyRef(&node->entry->key, &from.key);
        DsValue_CopyRef(&node->entry->value, &from.value);
        Insert(HashKey(&node->entry->key), node);
    });
}

void CDS_Map::QueueValuesForMark() const
{
    ForEach([](const DsMapEntry& entry) {
        RValue_QueueForMark(&entry.key);
        RValue_QueueForMark(&entry.value);
    });
}
