#include "runtime/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/system/mutex.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_pools.h"

// Everything here is constant-initialised: operator new reaches this file
// during static initialisation of other files, before any constructor of ours
// could have run.

namespace {

constexpr const char* kMemoryManagerFile = "Platform/MemoryManager";
constexpr int kPageLine = 1246;
constexpr int kNurseryRegionLine = 94;
constexpr int kNurseryBaseLine = 98;
constexpr const char* kCodeMainFile = "Files/Code/Code_Main";
constexpr int kCodeAllocLine = 2021;
constexpr int kCodeReallocLine = 2026;

constexpr uint32_t kFirstGuard = 0xDEADC0DE;
constexpr uint32_t kSecondGuard = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedMovedBit = 0x80000000;

// The header in front of every heap block. The first reserved word holds the
// high half of the size, so it is 0 for every block under 4 GiB.
struct HeapHeader {
    uint64_t reserved0;
    uint32_t size;
    uint32_t firstGuard;
    uint32_t secondGuard;
    uint64_t reserved1;
};
static_assert(sizeof(HeapHeader) == 32, "the heap header is four 64-bit words");
static_assert(offsetof(HeapHeader, size) == 8 && offsetof(HeapHeader, firstGuard) == 12 &&
                  offsetof(HeapHeader, secondGuard) == 16 && offsetof(HeapHeader, reserved1) == 24,
              "heap header layout");

[[noreturn]] void Stop(const char* text)
{
    g_pDebugConsole->Output("%s", text);
    std::fputs(text, stderr);
    std::fflush(stderr);
    std::abort();
}

// ---------------------------------------------------------------------------
// Heap path and its usage counters

constinit LightMutex s_heapLock;
constinit int64_t s_bytesInUse = 0;
constinit int32_t s_blocksInUse = 0;
constinit int64_t s_peakBytes = 0;
constinit std::atomic<bool> s_poolsEnabled{false};

size_t HeaderSize(const HeapHeader* header) { return (static_cast<size_t>(header->reserved0) << 32) | header->size; }

bool HasGuards(const HeapHeader* header)
{
    return header->firstGuard == kFirstGuard && header->secondGuard == kSecondGuard;
}

void* HeapAlloc(size_t size, bool zero)
{
    if (size > SIZE_MAX - sizeof(HeapHeader)) return nullptr;
    void* raw = zero ? std::calloc(1, size + sizeof(HeapHeader)) : std::malloc(size + sizeof(HeapHeader));
    if (raw == nullptr) return nullptr;
    auto* header = static_cast<HeapHeader*>(raw);
    header->reserved0 = static_cast<uint64_t>(size) >> 32;
    header->size = static_cast<uint32_t>(size);
    header->firstGuard = kFirstGuard;
    header->secondGuard = kSecondGuard;
    header->reserved1 = 0;
    {
        LightMutexGuard guard(&s_heapLock);
        s_bytesInUse += static_cast<int64_t>(size);
        if (s_bytesInUse > s_peakBytes) s_peakBytes = s_bytesInUse;
        ++s_blocksInUse;
    }
    return header + 1;
}

// The header of a heap block, looked for through the aligned marker first.
// `moved` receives how far an aligned block lies past the start of its data.
HeapHeader* FindHeader(const void* block, size_t* moved)
{
    const auto* words = static_cast<const uint32_t*>(block);
    const auto address = reinterpret_cast<uintptr_t>(block);
    if ((words[-1] & kAlignedMovedBit) != 0 && words[-2] == kAlignedMarker) {
        size_t distance = words[-1] & ~kAlignedMovedBit;
        auto* header = reinterpret_cast<HeapHeader*>(address - distance - sizeof(HeapHeader));
        if (HasGuards(header)) {
            *moved = distance;
            return header;
        }
    }
    auto* header = reinterpret_cast<HeapHeader*>(address - sizeof(HeapHeader));
    if (HasGuards(header)) {
        *moved = 0;
        return header;
    }
    return nullptr;
}

void HeapFree(void* block)
{
    size_t moved = 0;
    HeapHeader* header = FindHeader(block, &moved);
    if (header == nullptr) {
        // Not ours: it came straight from the system heap.
        std::free(block);
        return;
    }
    {
        LightMutexGuard guard(&s_heapLock);
        s_bytesInUse -= static_cast<int64_t>(HeaderSize(header));
        --s_blocksInUse;
    }
    header->firstGuard = 0;
    header->secondGuard = 0;
    std::free(header);
}

// Resizes a heap block (not an aligned one) through the system heap, which
// keeps it where it is when there is room; the bytes past the old size are
// cleared when asked. Null when the system heap cannot give the size; the
// block is then untouched.
void* HeapResize(void* block, size_t oldSize, size_t size, bool zero)
{
    if (size > SIZE_MAX - sizeof(HeapHeader)) return nullptr;
    auto* header = static_cast<HeapHeader*>(block) - 1;
    auto* grown = static_cast<HeapHeader*>(std::realloc(header, size + sizeof(HeapHeader)));
    if (grown == nullptr) return nullptr;
    grown->reserved0 = static_cast<uint64_t>(size) >> 32;
    grown->size = static_cast<uint32_t>(size);
    {
        LightMutexGuard guard(&s_heapLock);
        s_bytesInUse += static_cast<int64_t>(size) - static_cast<int64_t>(oldSize);
        if (s_bytesInUse > s_peakBytes) s_peakBytes = s_bytesInUse;
    }
    if (zero && size > oldSize) std::memset(reinterpret_cast<char*>(grown + 1) + oldSize, 0, size - oldSize);
    return grown + 1;
}

// ---------------------------------------------------------------------------
// Pools and the page registry

constinit CBucket<8, 131072, true> s_pool8;
constinit CBucket<16, 262144, true> s_pool16;
constinit CBucket<32, 262144, true> s_pool32;
constinit CBucket<64, 524288, true> s_pool64;
constinit CBucket<128, 524288, true> s_pool128;
constinit CBucket<256, 1048576, true> s_pool256;
constinit CBucket<512, 2097152, true> s_pool512;
constinit CBucket<16384, 262144, true> s_pool16384;
constinit CBucketBase* const s_pools[kMemoryPoolCount] = {&s_pool8,   &s_pool16,  &s_pool32,  &s_pool64,
                                                          &s_pool128, &s_pool256, &s_pool512, &s_pool16384};

constinit std::atomic<bool> s_heapCorrupted{false};
constinit std::atomic<int64_t> s_checkedEntries{0};

struct PageRange {
    uintptr_t first;
    uintptr_t last;
};

constinit LightMutex s_registryLock;
constinit PageRange* s_registry = nullptr;
constinit size_t s_registryCount = 0;
constinit size_t s_registryCapacity = 0;

constexpr size_t kRegistryInitialCapacity = 16;

// Enters a page in address order; false when the registry cannot grow.
bool RegisterPage(uintptr_t first, uintptr_t last)
{
    LightMutexGuard guard(&s_registryLock);
    if (s_registry == nullptr) {
        s_registry = static_cast<PageRange*>(std::malloc(kRegistryInitialCapacity * sizeof(PageRange)));
        if (s_registry == nullptr) return false;
        s_registryCapacity = kRegistryInitialCapacity;
    }
    if (s_registryCount + 1 >= s_registryCapacity) {
        size_t capacity = s_registryCapacity + s_registryCapacity / 2;
        auto* grown = static_cast<PageRange*>(std::realloc(s_registry, capacity * sizeof(PageRange)));
        if (grown == nullptr) return false;
        s_registry = grown;
        s_registryCapacity = capacity;
    }
    PageRange* end = s_registry + s_registryCount;
    PageRange* at = std::lower_bound(s_registry, end, first,
                                     [](const PageRange& range, uintptr_t value) { return range.first < value; });
    std::memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof(PageRange));
    *at = PageRange{first, last};
    ++s_registryCount;
    return true;
}

// The page holding an address, or null.
PoolPage* FindPage(const void* block)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    LightMutexGuard guard(&s_registryLock);
    size_t low = 0;
    size_t high = s_registryCount;
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (s_registry[middle].first <= address)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0 || address > s_registry[low - 1].last) return nullptr;
    return reinterpret_cast<PoolPage*>(s_registry[low - 1].first);
}

// Elements start at the first multiple of the element size strictly above the
// page header.
uintptr_t FirstElement(const PoolPage* page, size_t elementSize)
{
    return (reinterpret_cast<uintptr_t>(page + 1) + elementSize) & ~(static_cast<uintptr_t>(elementSize) - 1);
}

// ---------------------------------------------------------------------------
// Address locks: frees and reallocs of one block never overlap.

constexpr int kAddressLockCount = 32;
constinit LightMutex s_addressLocks[kAddressLockCount];

LightMutex* AddressLock(const void* block)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    return &s_addressLocks[(((address >> 8) ^ address) * 7) & (kAddressLockCount - 1)];
}

void FreeUnlocked(void* block)
{
    if (PoolPage* page = FindPage(block)) {
        CBucketBase* pool = page->owner;
        const size_t elementSize = pool->ElementSize();
        const uintptr_t first = FirstElement(page, elementSize);
        const auto address = reinterpret_cast<uintptr_t>(block);
        if (address < first || (address - first) % elementSize != 0 ||
            (address - first) / elementSize >= pool->ElementsPerPage()) {
            char text[128];
            std::snprintf(text, sizeof text, "Freeing %p, which lies in a memory pool page but is no pool block\n",
                          block);
            Stop(text);
        }
        pool->Free(block);
        return;
    }
    HeapFree(block);
}

// ---------------------------------------------------------------------------
// Reports

void WriteTotals(int64_t used, int64_t freeBytes, int64_t peak)
{
    auto line = [](const char* format, int64_t value) {
        if (value == 0) return;
        g_pDebugConsole->Output(format, static_cast<long long>(value), static_cast<unsigned long long>(value),
                                static_cast<double>(value) / 1024.0 / 1024.0);
    };
    line("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", used);
    line("Free memory = %lld (0x%08llx) bytes %.2fMB\n", freeBytes);
    line("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak);
}

void ReportAllocationFailure(size_t size)
{
    int64_t used = 0;
    int64_t freeBytes = 0;
    int64_t peak = 0;
    MemoryManager_GetStats(&used, &freeBytes, &peak);
    WriteTotals(used, freeBytes, peak);
    MemoryManager_RaiseAllocationFailed(size);
}

// ---------------------------------------------------------------------------
// Named recursive locks, created on first use. Their records come from the
// system heap so that creating them never re-enters the memory manager.

constinit LightMutex s_namedLockCreation;
constinit std::atomic<Mutex*> s_memoryManagerMutex{nullptr};
constinit std::atomic<Mutex*> s_nurseryMutex{nullptr};

Mutex* NamedMutex(std::atomic<Mutex*>* cell, const char* name)
{
    Mutex* mutex = cell->load(std::memory_order_acquire);
    if (mutex != nullptr) return mutex;
    LightMutexGuard guard(&s_namedLockCreation);
    mutex = cell->load(std::memory_order_relaxed);
    if (mutex == nullptr) {
        void* memory = std::malloc(sizeof(Mutex));
        if (memory == nullptr) Stop("Out of memory creating a lock of the memory manager\n");
        mutex = Mutex_Create(new (memory) Mutex{}, name);
        cell->store(mutex, std::memory_order_release);
    }
    return mutex;
}

// ---------------------------------------------------------------------------
// Nursery

struct Nursery {
    char* base;
    size_t baseSize;
    char* position;
    size_t remaining;
    size_t target;
    void* last;
    size_t lastSize;
    void* overflow;  // newest overflow region; each region's first word links the previous one
};
constinit Nursery s_nursery{};

// Blocks keep 8-byte alignment, so value cells may live in the nursery.
constexpr size_t NurseryBlockBytes(size_t n) { return (std::max<size_t>(n, 1) + 7) & ~static_cast<size_t>(7); }

}  // namespace

// ---------------------------------------------------------------------------
// CBucketBase

bool CBucketBase::AddPage()
{
    const size_t blockBytes = PageBlockBytes();
    auto* page = static_cast<PoolPage*>(MemoryManager_RawAlloc(blockBytes, kMemoryManagerFile, kPageLine, false));
    if (page == nullptr) return false;
    page->previous = m_pages;
    page->owner = this;
    std::memset(page + 1, 0x78, blockBytes - sizeof(PoolPage));

    // Pushed in ascending order, so the highest element is handed out first.
    const uintptr_t first = FirstElement(page, m_elementSize);
    const size_t count = ElementsPerPage();
    void* head = m_freeList;
    for (size_t i = 0; i < count; ++i) {
        void* element = reinterpret_cast<void*>(first + i * m_elementSize);
        *static_cast<void**>(element) = head;
        head = element;
    }
    const auto start = reinterpret_cast<uintptr_t>(page);
    if (!RegisterPage(start, start + blockBytes - 1)) {
        MemoryManager_Free(page, 1);
        return false;
    }
    m_freeList = head;
    m_pages = page;
    m_freeCount += static_cast<int64_t>(count);
    ++m_pageCount;
    return true;
}

void* CBucketBase::Alloc(bool zero)
{
    void* element;
    {
        LightMutexGuard guard(&m_lock);
        if (m_freeList == nullptr && !AddPage()) return nullptr;
        element = m_freeList;
        m_freeList = *static_cast<void**>(element);
        --m_freeCount;
        ++m_inUseCount;
    }
    if (zero) std::memset(element, 0, m_elementSize);
    return element;
}

bool CBucketBase::Free(void* element)
{
    LightMutexGuard guard(&m_lock);
    *static_cast<void**>(element) = m_freeList;
    m_freeList = element;
    ++m_freeCount;
    --m_inUseCount;
    return true;
}

bool CBucketBase::Check()
{
    LightMutexGuard guard(&m_lock);
    for (void* entry = m_freeList; entry != nullptr; entry = *static_cast<void**>(entry)) {
        const auto address = reinterpret_cast<uintptr_t>(entry);
        bool inside = false;
        for (PoolPage* page = m_pages; page != nullptr && !inside; page = page->previous) {
            const auto area = reinterpret_cast<uintptr_t>(page + 1);
            inside = address >= area && address < area + m_pageBytes;
        }
        if (!inside) {
            s_heapCorrupted.store(true);
            char text[128];
            std::snprintf(text, sizeof text, "Memory pool of %zu-byte blocks: free list entry %p outside its pages\n",
                          m_elementSize, entry);
            Stop(text);
        }
        s_checkedEntries.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
}

int64_t CBucketBase::FreeCount()
{
    LightMutexGuard guard(&m_lock);
    return m_freeCount;
}

int64_t CBucketBase::InUseCount()
{
    LightMutexGuard guard(&m_lock);
    return m_inUseCount;
}

int64_t CBucketBase::PageCount()
{
    LightMutexGuard guard(&m_lock);
    return m_pageCount;
}

CBucketBase* MemoryManager_PoolAt(int index)
{
    return index >= 0 && index < kMemoryPoolCount ? s_pools[index] : nullptr;
}

CBucketBase* MemoryManager_PoolForSize(size_t size)
{
    if (size > 512) return size == 16384 ? &s_pool16384 : nullptr;
    if (size <= 8) return &s_pool8;
    return s_pools[std::bit_width(size - 1) - 3];
}

void* MemoryManager_PoolAlloc(size_t size, bool zero)
{
    if (!s_poolsEnabled.load(std::memory_order_acquire)) return nullptr;
    CBucketBase* pool = MemoryManager_PoolForSize(size);
    return pool ? pool->Alloc(zero) : nullptr;
}

bool MemoryManager_HeapCorrupted() { return s_heapCorrupted.load(); }
int64_t MemoryManager_CheckedEntries() { return s_checkedEntries.load(); }

// ---------------------------------------------------------------------------
// Core

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool zero)
{
    if (size == 0) return nullptr;
    if (void* block = MemoryManager_RawAlloc(size, file, line, zero)) return block;
    ReportAllocationFailure(size);
    return nullptr;
}

void* MemoryManager_RawAlloc(size_t size, const char* /*file*/, int /*line*/, bool zero)
{
    if (void* block = MemoryManager_PoolAlloc(size, zero)) return block;
    return HeapAlloc(size, zero);
}

// Aligned blocks always come from the heap path: the marker points back at a
// heap header, and a pool could not take back an element by a moved address.
void* MemoryManager_AllocAligned(size_t size, size_t alignment, const char* /*file*/, int /*line*/)
{
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) != 0) alignment = std::bit_ceil(alignment);
    if (alignment > kAlignedMovedBit || size > SIZE_MAX - sizeof(HeapHeader) - alignment) {
        ReportAllocationFailure(size);
        return nullptr;
    }
    const size_t total = size + alignment - 1;
    void* raw = HeapAlloc(total, false);
    if (raw == nullptr) {
        ReportAllocationFailure(total);
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    if (aligned != start) {
        auto* words = reinterpret_cast<uint32_t*>(aligned);
        words[-2] = kAlignedMarker;
        words[-1] = static_cast<uint32_t>(aligned - start) | kAlignedMovedBit;
    }
    return reinterpret_cast<void*>(aligned);
}

void* MemoryManager_Realloc(void* block, size_t size, const char* file, int line, bool zero)
{
    if (block == nullptr) return MemoryManager_Alloc(size, file, line, zero);
    {
        LightMutexGuard addressGuard(AddressLock(block));
        size_t oldSize;
        size_t moved = 0;
        bool heapBlock = false;
        if (PoolPage* page = FindPage(block)) {
            oldSize = page->owner->ElementSize();
        } else if (HeapHeader* header = FindHeader(block, &moved)) {
            // An aligned block holds its header's size less the distance it moved.
            oldSize = HeaderSize(header) - moved;
            heapBlock = true;
        } else {
            Stop("Why are we reallocing a block that we didn't alloc?!\n");
        }
        if (size == oldSize) return block;
        if (size == 0) {
            FreeUnlocked(block);
            return nullptr;
        }
        // A heap block whose new size a pool would not take stays on the
        // heap: the system heap resizes it, in place when it has room.
        const bool pooled = s_poolsEnabled.load(std::memory_order_acquire) && MemoryManager_PoolForSize(size) != nullptr;
        if (heapBlock && moved == 0 && !pooled) {
            if (void* resized = HeapResize(block, oldSize, size, zero)) return resized;
        }
        // No failure report while the address lock is held: the report may
        // itself free blocks, whose lock could be this one.
        if (void* fresh = MemoryManager_RawAlloc(size, file, line, zero)) {
            std::memcpy(fresh, block, std::min(oldSize, size));
            FreeUnlocked(block);
            return fresh;
        }
    }
    ReportAllocationFailure(size);
    return nullptr;
}

void MemoryManager_ReallocPtr(void** pointer, size_t size, const char* file, int line)
{
    *pointer = MemoryManager_Realloc(*pointer, size, file, line, true);
}

void MemoryManager_Free(void* block, int flag)
{
    if (block == nullptr) return;
    if (flag != 0) {
        FreeUnlocked(block);
        return;
    }
    LightMutexGuard addressGuard(AddressLock(block));
    FreeUnlocked(block);
}

bool MemoryManager_IsOwnBlock(const void* block)
{
    if (block == nullptr) return false;
    LightMutexGuard guard(&s_heapLock);
    size_t moved = 0;
    return FindHeader(block, &moved) != nullptr;
}

CBucketBase* MemoryManager_FindPool(const void* block)
{
    PoolPage* page = FindPage(block);
    return page ? page->owner : nullptr;
}

int64_t MemoryManager_PoolBytes()
{
    int64_t total = 0;
    for (CBucketBase* pool : s_pools) total += pool->FreeCount() * static_cast<int64_t>(pool->ElementSize());
    return total;
}

// The pool counts are read before the heap lock is taken: a pool that adds a
// page holds its own lock while it takes the heap lock.
void MemoryManager_GetStats(int64_t* used, int64_t* freeBytes, int64_t* peak)
{
    const int64_t poolFree = MemoryManager_PoolBytes();
    LightMutexGuard guard(&s_heapLock);
    const int64_t inUse = s_bytesInUse - poolFree;
    if (inUse > s_peakBytes) s_peakBytes = inUse;
    if (used) *used = inUse;
    if (freeBytes) *freeBytes = poolFree;
    if (peak) *peak = s_peakBytes;
}

void MemoryManager_ReportStats(void (*callback)(void* context, const char* name, int64_t value), void* context,
                               bool quiet)
{
    int64_t used = 0;
    int64_t freeBytes = 0;
    int64_t peak = 0;
    MemoryManager_GetStats(&used, &freeBytes, &peak);
    if (callback != nullptr) {
        if (used != 0) callback(context, "totalUsed", used);
        if (freeBytes != 0) callback(context, "free", freeBytes);
        if (peak != 0) callback(context, "peakUsage", peak);
    }
    if (!quiet) WriteTotals(used, freeBytes, peak);
}

void MemoryManager_EnablePools() { s_poolsEnabled.store(true, std::memory_order_release); }
bool MemoryManager_PoolsEnabled() { return s_poolsEnabled.load(std::memory_order_acquire); }

void MemoryManager_InitLock() { NamedMutex(&s_memoryManagerMutex, "MemoryManagerMutex"); }
void MemoryManager_Lock() { Mutex_Lock(NamedMutex(&s_memoryManagerMutex, "MemoryManagerMutex")); }
void MemoryManager_Unlock() { Mutex_Unlock(NamedMutex(&s_memoryManagerMutex, "MemoryManagerMutex")); }

void MemoryManager_RaiseAllocationFailed(uint64_t bytes)
{
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n", static_cast<unsigned long long>(bytes));
}

int64_t MemoryManager_BytesInUse()
{
    LightMutexGuard guard(&s_heapLock);
    return s_bytesInUse;
}

int32_t MemoryManager_BlocksInUse()
{
    LightMutexGuard guard(&s_heapLock);
    return s_blocksInUse;
}

int64_t MemoryManager_PeakBytes()
{
    LightMutexGuard guard(&s_heapLock);
    return s_peakBytes;
}

// ---------------------------------------------------------------------------
// Nursery

void* Nursery_Alloc(size_t n)
{
    MutexGuard guard(NamedMutex(&s_nurseryMutex, "NurseryMutex"));
    Nursery& nursery = s_nursery;
    n = NurseryBlockBytes(n);
    char* block;
    if (nursery.remaining < n) {
        const size_t target = std::max(nursery.target * 3 / 2, n * 3 / 2);
        auto* region =
            static_cast<char*>(MemoryManager_Alloc(target + 8, kMemoryManagerFile, kNurseryRegionLine, true));
        if (region == nullptr) return nullptr;
        nursery.target = target;
        *reinterpret_cast<void**>(region) = nursery.overflow;
        nursery.overflow = region;
        block = region + 8;
        nursery.position = block + n;
        nursery.remaining = target - n;
    } else {
        block = nursery.position;
        nursery.position += n;
        nursery.remaining -= n;
    }
    nursery.last = block;
    nursery.lastSize = n;
    return block;
}

void Nursery_Free(void* block)
{
    MutexGuard guard(NamedMutex(&s_nurseryMutex, "NurseryMutex"));
    Nursery& nursery = s_nursery;
    if (block == nullptr || block != nursery.last) return;
    nursery.position = static_cast<char*>(block);
    nursery.remaining += nursery.lastSize;
    nursery.last = nullptr;
}

void Nursery_Reset()
{
    MutexGuard guard(NamedMutex(&s_nurseryMutex, "NurseryMutex"));
    Nursery& nursery = s_nursery;
    while (nursery.overflow != nullptr) {
        void* region = nursery.overflow;
        nursery.overflow = *static_cast<void**>(region);
        MemoryManager_Free(region);
    }
    // Consistent before the base grows, in case growing it fails.
    nursery.position = nursery.base;
    nursery.remaining = nursery.baseSize;
    nursery.last = nullptr;
    if (nursery.target != nursery.baseSize) {
        auto* grown = static_cast<char*>(
            MemoryManager_Realloc(nursery.base, nursery.target, kMemoryManagerFile, kNurseryBaseLine, true));
        if (grown == nullptr) return;
        nursery.base = grown;
        nursery.baseSize = nursery.target;
        nursery.position = grown;
        nursery.remaining = nursery.target;
    }
}

// ---------------------------------------------------------------------------
// The runtime's growable blocks

void* Code_Alloc(size_t size) { return MemoryManager_Alloc(size, kCodeMainFile, kCodeAllocLine, false); }

void* Code_Realloc(void* block, size_t size)
{
    return MemoryManager_Realloc(block, size, kCodeMainFile, kCodeReallocLine, false);
}

void MemFree(void* block) { MemoryManager_Free(block, 0); }
