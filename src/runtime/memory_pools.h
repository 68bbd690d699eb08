// The memory manager's fixed-size pools. Each pool hands out elements of one
// size from pages taken from the heap path; the free list is threaded through
// the first word of each free element, so elements carry no header. The pool
// that owns an address is found through the page registry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/mutex.h"

// Page header: the pool's previous page and the owning pool. The page's bytes
// follow it.
struct PoolPage {
    PoolPage* previous;
    class CBucketBase* owner;
};
static_assert(sizeof(PoolPage) == 16, "a page header is two pointers");

class CBucketBase {
public:
    // Walks the free list; an entry outside every page of the pool sets the
    // heap-corruption flag and stops the process.
    virtual bool Check();
    virtual size_t ElementSize() const { return m_elementSize; }
    // Takes an element back; always true.
    virtual bool Free(void* element);

    // Pops an element (adding a page when the free list is empty); null when
    // no page could be had.
    void* Alloc(bool zero);

    size_t PageBytes() const { return m_pageBytes; }
    // Bytes of one page block: header, page bytes and one element of slack.
    size_t PageBlockBytes() const { return sizeof(PoolPage) + m_pageBytes + m_elementSize; }
    // Elements a new page adds to the free list.
    size_t ElementsPerPage() const { return m_pageBytes / m_elementSize - 1; }
    int64_t FreeCount();
    int64_t InUseCount();
    int64_t PageCount();

protected:
    constexpr CBucketBase(size_t elementSize, size_t pageBytes) : m_elementSize(elementSize), m_pageBytes(pageBytes) {}
    ~CBucketBase() = default;

private:
    bool AddPage();

    size_t m_elementSize;
    size_t m_pageBytes;
    PoolPage* m_pages = nullptr;
    void* m_freeList = nullptr;
    int64_t m_freeCount = 0;
    int64_t m_inUseCount = 0;
    int64_t m_pageCount = 0;
    LightMutex m_lock;
};

template <size_t kElementSize, size_t kPageBytes, bool kCheck>
class CBucket final : public CBucketBase {
    static_assert((kElementSize & (kElementSize - 1)) == 0 && kElementSize >= sizeof(void*),
                  "elements are pointer-aligned powers of two");

public:
    constexpr CBucket() : CBucketBase(kElementSize, kPageBytes) {}
    size_t ElementSize() const override { return kElementSize; }
    bool Check() override { return kCheck ? CBucketBase::Check() : true; }
};

constexpr int kMemoryPoolCount = 8;
// The pools in ascending element size: 8, 16, ..., 512, then 16384.
CBucketBase* MemoryManager_PoolAt(int index);
// The pool a request of this size is routed to, or null for the heap.
CBucketBase* MemoryManager_PoolForSize(size_t size);
// A block from the pools, or null when the pools are off or none serves it.
void* MemoryManager_PoolAlloc(size_t size, bool zero);
// Set when a pool's free list was found pointing outside its pages.
bool MemoryManager_HeapCorrupted();
// Free-list entries seen by every CBucketBase::Check so far.
int64_t MemoryManager_CheckedEntries();
