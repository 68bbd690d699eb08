#include "runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_pools.h"

namespace {

void* Alloc(size_t size, bool zero = false) { return MemoryManager_Alloc(size, __FILE__, __LINE__, zero); }
void* Realloc(void* block, size_t size, bool zero = false)
{
    return MemoryManager_Realloc(block, size, __FILE__, __LINE__, zero);
}

bool HoldsByte(const void* block, size_t size, unsigned char byte)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    const uint64_t word = 0x0101010101010101ull * byte;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t value;
        std::memcpy(&value, bytes + i, 8);
        if (value != word) return false;
    }
    for (; i < size; ++i)
        if (bytes[i] != byte) return false;
    return true;
}

uint32_t WordBefore(const void* block, int words)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const char*>(block) - 4 * words, 4);
    return value;
}

// An aligned block whose pointer had to move (the heap's own alignment is
// coarser than 16, so most requests move; the few that do not are kept aside).
void* MovedAlignedBlock(size_t size, size_t alignment, std::vector<void*>* unmoved)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        void* block = MemoryManager_AllocAligned(size, alignment, __FILE__, __LINE__);
        if (WordBefore(block, 2) == 0x1234ABCD && (WordBefore(block, 1) & 0x80000000u) != 0) return block;
        unmoved->push_back(block);
    }
    return nullptr;
}

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MemoryManager_EnablePools();
        MemoryManager_EnablePools();  // the game start switches them on again
        ASSERT_TRUE(MemoryManager_PoolsEnabled());
    }
};

}  // namespace

TEST_F(MemoryManagerTest, RoutesEachSizeToTheSmallestPoolThatHoldsItOrToTheHeap)
{
    struct Case {
        size_t size;
        size_t elementSize;  // 0: the heap
    } cases[] = {
        {1, 8},     {8, 8},     {9, 16},     {16, 16},        {17, 32},   {33, 64},     {64, 64},
        {65, 128},  {200, 256}, {257, 512},  {512, 512},      {513, 0},   {16383, 0},   {16384, 16384},
        {16385, 0}, {100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = Alloc(c.size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, c.size);  // the whole request is usable
        CBucketBase* pool = MemoryManager_FindPool(block);
        if (c.elementSize != 0) {
            ASSERT_NE(pool, nullptr);
            EXPECT_EQ(pool->ElementSize(), c.elementSize);
            EXPECT_EQ(pool, MemoryManager_PoolForSize(c.size));
            EXPECT_FALSE(MemoryManager_IsOwnBlock(block)) << "pool elements carry no header";
        } else {
            EXPECT_EQ(pool, nullptr);
            EXPECT_TRUE(MemoryManager_IsOwnBlock(block));
        }
        MemoryManager_Free(block);
    }
}

TEST_F(MemoryManagerTest, HeapBlocksCarryTheGuardedHeaderAndFeedTheCounters)
{
    const int64_t bytes = MemoryManager_BytesInUse();
    const int32_t blocks = MemoryManager_BlocksInUse();

    void* first = Alloc(1000);
    void* second = Alloc(20000, true);
    EXPECT_EQ(WordBefore(first, 6), 1000u) << "size";
    EXPECT_EQ(WordBefore(first, 5), 0xDEADC0DEu);
    EXPECT_EQ(WordBefore(first, 4), 0xBAADB00Bu);
    EXPECT_EQ(WordBefore(first, 2), 0u);
    EXPECT_EQ(WordBefore(first, 1), 0u);
    EXPECT_TRUE(HoldsByte(second, 20000, 0));
    EXPECT_EQ(MemoryManager_BytesInUse() - bytes, 21000);
    EXPECT_EQ(MemoryManager_BlocksInUse() - blocks, 2);
    EXPECT_GE(MemoryManager_PeakBytes(), bytes + 21000);

    MemoryManager_Free(first);
    EXPECT_EQ(MemoryManager_BytesInUse() - bytes, 20000);
    EXPECT_EQ(MemoryManager_BlocksInUse() - blocks, 1);
    MemoryManager_Free(second);
    EXPECT_EQ(MemoryManager_BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager_BlocksInUse(), blocks);
    EXPECT_GE(MemoryManager_PeakBytes(), bytes + 21000) << "the peak stays";

    MemoryManager_Free(nullptr);
    EXPECT_EQ(MemoryManager_Alloc(0, __FILE__, __LINE__, true), nullptr);
}

TEST_F(MemoryManagerTest, ReallocKeepsTheBlockWithinItsElementAndMovesBeyondIt)
{
    auto* block = static_cast<char*>(Alloc(10));
    std::memcpy(block, "0123456789", 10);

    EXPECT_EQ(Realloc(block, 16), block) << "a 10-byte request owns the whole 16-byte element";

    auto* moved = static_cast<char*>(Realloc(block, 17));
    ASSERT_NE(moved, block);
    ASSERT_NE(MemoryManager_FindPool(moved), nullptr);
    EXPECT_EQ(MemoryManager_FindPool(moved)->ElementSize(), 32u);
    EXPECT_EQ(std::string(moved, 10), "0123456789");

    // Growing into the heap with zero fill clears everything past the old data.
    auto* grown = static_cast<char*>(Realloc(moved, 3000, true));
    EXPECT_EQ(std::string(grown, 10), "0123456789");
    EXPECT_TRUE(HoldsByte(grown + 32, 3000 - 32, 0));
    EXPECT_TRUE(MemoryManager_IsOwnBlock(grown));

    const int64_t bytes = MemoryManager_BytesInUse();
    auto* shrunk = static_cast<char*>(Realloc(grown, 600));
    EXPECT_EQ(std::string(shrunk, 10), "0123456789");
    EXPECT_EQ(MemoryManager_BytesInUse() - bytes, 600 - 3000);

    EXPECT_EQ(Realloc(shrunk, 0), nullptr);
    EXPECT_EQ(MemoryManager_BytesInUse() - bytes, -3000) << "size 0 frees";

    void* fresh = nullptr;
    MemoryManager_ReallocPtr(&fresh, 24, __FILE__, __LINE__);
    ASSERT_NE(fresh, nullptr) << "a null block is a plain allocation";
    EXPECT_TRUE(HoldsByte(fresh, 24, 0));
    MemoryManager_Free(fresh);
}

TEST_F(MemoryManagerTest, CodeBlocksGrowThroughTheManager)
{
    auto* text = static_cast<char*>(Code_Alloc(6));
    std::memcpy(text, "hello", 6);
    text = static_cast<char*>(Code_Realloc(text, 5000));
    ASSERT_TRUE(MemoryManager_IsOwnBlock(text));
    EXPECT_STREQ(text, "hello");
    MemFree(text);
}

TEST_F(MemoryManagerTest, AlignedBlocksAreFreedWithTheirSlack)
{
    const int64_t bytes = MemoryManager_BytesInUse();
    std::vector<void*> unmoved;
    constexpr size_t kSize = 1000;
    constexpr size_t kAlignment = 256;
    void* block = MovedAlignedBlock(kSize, kAlignment, &unmoved);
    ASSERT_NE(block, nullptr);
    for (void* other : unmoved) MemoryManager_Free(other);

    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kAlignment, 0u);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(block));
    EXPECT_EQ(MemoryManager_FindPool(block), nullptr);
    EXPECT_EQ(MemoryManager_BytesInUse() - bytes, int64_t(kSize + kAlignment - 1));

    std::memset(block, 0x42, kSize);
    void* grown = Realloc(block, 4 * kSize);
    EXPECT_TRUE(HoldsByte(grown, kSize, 0x42)) << "realloc copies from the moved address";
    EXPECT_EQ(MemoryManager_BytesInUse() - bytes, int64_t(4 * kSize));
    MemoryManager_Free(grown);
    EXPECT_EQ(MemoryManager_BytesInUse(), bytes);

    unmoved.clear();
    block = MovedAlignedBlock(kSize, kAlignment, &unmoved);
    for (void* other : unmoved) MemoryManager_Free(other);
    MemoryManager_Free(block);
    EXPECT_EQ(MemoryManager_BytesInUse(), bytes) << "the free lowers the counters by the size and the slack";

    EXPECT_EQ(MemoryManager_AllocAligned(0, 64, __FILE__, __LINE__), nullptr);
    void* small = MemoryManager_AllocAligned(8, 64, __FILE__, __LINE__);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 64, 0u);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(small)) << "small aligned requests come from the heap too";
    MemoryManager_Free(small);
}

TEST_F(MemoryManagerTest, IsOwnBlockKnowsOnlyHeapBlocks)
{
    alignas(16) char stackBuffer[64] = {};
    void* pooled = Alloc(32);
    EXPECT_FALSE(MemoryManager_IsOwnBlock(nullptr));
    EXPECT_FALSE(MemoryManager_IsOwnBlock(stackBuffer + 48));
    EXPECT_FALSE(MemoryManager_IsOwnBlock(pooled));
    EXPECT_EQ(MemoryManager_FindPool(stackBuffer), nullptr);
    MemoryManager_Free(pooled);
}

// A pool whose free list is empty takes a page; its elements come out from the
// highest address down, still holding the page fill.
TEST_F(MemoryManagerTest, FreshPoolElementsHoldThePageFillExceptTheirLink)
{
    CBucketBase* pool = MemoryManager_PoolForSize(16384);
    std::vector<void*> held;
    while (pool->FreeCount() > 0) held.push_back(Alloc(16384));
    const int64_t pages = pool->PageCount();

    auto* first = static_cast<unsigned char*>(Alloc(16384));
    EXPECT_EQ(pool->PageCount(), pages + 1);
    EXPECT_EQ(pool->FreeCount(), int64_t(pool->ElementsPerPage()) - 1);
    EXPECT_TRUE(HoldsByte(first + sizeof(void*), 16384 - sizeof(void*), 0x78));

    auto* second = static_cast<unsigned char*>(Alloc(16384, true));
    EXPECT_EQ(second, first - 16384) << "the highest element is handed out first";
    EXPECT_TRUE(HoldsByte(second, 16384, 0));

    MemoryManager_Free(second);
    EXPECT_EQ(Alloc(16384), second) << "a freed element is the next one handed out";
    held.push_back(first);
    held.push_back(second);
    for (void* block : held) MemoryManager_Free(block);
    EXPECT_TRUE(pool->Check());
}

TEST_F(MemoryManagerTest, PoolCountsAndCheckFollowTheFreeList)
{
    CBucketBase* pool = MemoryManager_PoolForSize(64);
    void* block = Alloc(40);
    const int64_t inUse = pool->InUseCount();
    const int64_t freeCount = pool->FreeCount();
    const int64_t poolBytes = MemoryManager_PoolBytes();

    MemoryManager_Free(block);
    EXPECT_EQ(pool->InUseCount(), inUse - 1);
    EXPECT_EQ(pool->FreeCount(), freeCount + 1);
    EXPECT_EQ(MemoryManager_PoolBytes(), poolBytes + 64);

    const int64_t checked = MemoryManager_CheckedEntries();
    EXPECT_TRUE(pool->Check());
    EXPECT_EQ(MemoryManager_CheckedEntries() - checked, pool->FreeCount());
    EXPECT_FALSE(MemoryManager_HeapCorrupted());
}

TEST_F(MemoryManagerTest, ReportsTotalsInOrderToTheCallbackAndTheDebugConsole)
{
    void* heapBlock = Alloc(5000);
    void* poolBlock = Alloc(24);

    std::vector<std::pair<std::string, int64_t>> seen;
    auto record = [](void* context, const char* name, int64_t value) {
        static_cast<decltype(seen)*>(context)->emplace_back(name, value);
    };
    g_pDebugConsole->SetEnabled(true);
    ::testing::internal::CaptureStdout();
    MemoryManager_ReportStats(record, &seen, true);
    const std::string quietOutput = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    MemoryManager_ReportStats(nullptr, nullptr, false);
    const std::string output = ::testing::internal::GetCapturedStdout();
    g_pDebugConsole->SetEnabled(false);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "totalUsed");
    EXPECT_EQ(seen[1].first, "free");
    EXPECT_EQ(seen[2].first, "peakUsage");
    EXPECT_EQ(seen[1].second, MemoryManager_PoolBytes()) << "free bytes are the pools' free elements";
    EXPECT_EQ(seen[0].second + seen[1].second, MemoryManager_BytesInUse());
    EXPECT_GE(seen[2].second, seen[0].second);

    EXPECT_EQ(quietOutput, "");
    char expected[128];
    std::snprintf(expected, sizeof expected, "Free memory = %lld (0x%08llx) bytes %.2fMB\n",
                  static_cast<long long>(seen[1].second), static_cast<unsigned long long>(seen[1].second),
                  seen[1].second / 1024.0 / 1024.0);
    EXPECT_NE(output.find("Total memory used = "), std::string::npos) << output;
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_LT(output.find("Total memory used"), output.find("Free memory"));
    EXPECT_LT(output.find("Free memory"), output.find("Peak memory used"));

    MemoryManager_Free(heapBlock);
    MemoryManager_Free(poolBlock);
}

TEST_F(MemoryManagerTest, AFailedAllocationRaisesARuntimeError)
{
    const size_t impossible = SIZE_MAX - 16;
    EXPECT_EQ(MemoryManager_RawAlloc(impossible, __FILE__, __LINE__, false), nullptr) << "raw: no report";
    try {
        Alloc(impossible);
        FAIL() << "no runtime error";
    } catch (const KVBSLException& error) {
        EXPECT_EQ(error.Message(), "Memory allocation failed: Attempting to allocate " + std::to_string(impossible) +
                                       " bytes\n");
    }
    void* block = Alloc(100);
    try {
        Realloc(block, impossible);
        FAIL() << "no runtime error";
    } catch (const KVBSLException&) {
    }
    EXPECT_NE(MemoryManager_FindPool(block), nullptr) << "the old block is left as it was";
    void* kept = nullptr;
    {
        ErrorSuppressGuard suppress;
        EXPECT_EQ(Alloc(impossible), nullptr);
        kept = block;
        EXPECT_EQ(MemoryManager_AllocAligned(impossible, 64, __FILE__, __LINE__), nullptr);
        MemoryManager_ReallocPtr(&block, impossible, __FILE__, __LINE__);
    }
    EXPECT_EQ(block, nullptr) << "the failed realloc stores null";
    MemoryManager_Free(kept);
}

TEST(MemoryManagerDeathTest, ReallocatingAForeignBlockStopsTheProcess)
{
    MemoryManager_EnablePools();
    alignas(16) char buffer[128] = {};
    EXPECT_DEATH(Realloc(buffer + 64, 10), "Why are we reallocing a block that we didn't alloc\\?!");
}

TEST(MemoryManagerDeathTest, AFreeListEntryOutsideThePoolsPagesStopsTheProcess)
{
    MemoryManager_EnablePools();
    EXPECT_DEATH(
        {
            void* block = Alloc(100);
            CBucketBase* pool = MemoryManager_FindPool(block);
            MemoryManager_Free(block);
            static char elsewhere[128];
            *static_cast<void**>(block) = elsewhere;  // the free-list link now leaves the pool
            pool->Check();
        },
        "free list entry .* outside its pages");
}

TEST(MemoryManagerDeathTest, FreeingAnAddressInsideAPoolElementStopsTheProcess)
{
    MemoryManager_EnablePools();
    auto* block = static_cast<char*>(Alloc(64));
    EXPECT_DEATH(MemoryManager_Free(block + 8), "lies in a memory pool page but is no pool block");
    MemoryManager_Free(block);
}

TEST_F(MemoryManagerTest, TheManagerLockIsRecursive)
{
    MemoryManager_InitLock();
    MemoryManagerLockGuard outer;
    MemoryManagerLockGuard inner;
    MemoryManager_InitLock();  // an existing lock is kept
    SUCCEED();
}

class NurseryTest : public MemoryManagerTest {
protected:
    void SetUp() override
    {
        MemoryManagerTest::SetUp();
        Nursery_Reset();
    }
};

TEST_F(NurseryTest, OnlyTheLastBlockCanBeGivenBack)
{
    auto* first = static_cast<char*>(Nursery_Alloc(32));
    auto* second = static_cast<char*>(Nursery_Alloc(32));
    Nursery_Free(first);
    auto* third = static_cast<char*>(Nursery_Alloc(32));
    EXPECT_NE(third, first) << "freeing an earlier block does nothing";
    EXPECT_NE(third, second);

    Nursery_Free(third);
    EXPECT_EQ(Nursery_Alloc(32), third) << "the last block's bytes came back";
    Nursery_Free(second);  // no longer the last one
    EXPECT_NE(Nursery_Alloc(32), second);
}

TEST_F(NurseryTest, ResetRewindsToABaseRegionGrownToTheLastTarget)
{
    std::memset(Nursery_Alloc(1000), 0x11, 1000);  // grows the target to at least 1500
    Nursery_Reset();
    auto* start = static_cast<char*>(Nursery_Alloc(1000));
    EXPECT_EQ(Nursery_Alloc(400), start + 1000) << "the grown base region holds both";

    Nursery_Reset();
    EXPECT_EQ(Nursery_Alloc(1000), start) << "each frame starts over at the base";
}

TEST_F(NurseryTest, BlocksStayAlignedForValueCells)
{
    for (size_t n : {1, 3, 5, 12, 17}) EXPECT_EQ(reinterpret_cast<uintptr_t>(Nursery_Alloc(n)) % 8, 0u) << n;
}

// Eight threads allocate, resize and free blocks of every route, and hand
// blocks to each other to free. Each block is filled with its own byte and
// checked before it is resized or freed, so any overlap or lost element shows.
TEST_F(MemoryManagerTest, StressEightThreadsAllocateAndFreeConcurrently)
{
    struct Block {
        unsigned char* data;
        size_t size;
        unsigned char fill;
    };
    static constexpr size_t kSizes[] = {1,   7,   8,   13,  16,  24,   32,   48,    64,    100,
                                        128, 200, 256, 300, 512, 513, 1000, 4096, 16384, 20000};
    constexpr int kThreads = 8;
    constexpr int kOperations = 20000;
    constexpr size_t kMaxLive = 64;

    std::vector<int64_t> pagesBefore;
    std::vector<int64_t> inUseBefore;
    for (int i = 0; i < kMemoryPoolCount; ++i) {
        pagesBefore.push_back(MemoryManager_PoolAt(i)->PageCount());
        inUseBefore.push_back(MemoryManager_PoolAt(i)->InUseCount());
    }
    const int64_t bytesBefore = MemoryManager_BytesInUse();
    const int32_t blocksBefore = MemoryManager_BlocksInUse();

    std::mutex mailboxLock;
    std::vector<Block> mailbox;
    std::atomic<int> damaged{0};

    auto worker = [&](int index) {
        std::mt19937 random(1234u + static_cast<unsigned>(index));
        std::vector<Block> live;
        auto pickSize = [&] { return kSizes[random() % std::size(kSizes)]; };
        auto newFill = [&] { return static_cast<unsigned char>(1 + random() % 255); };
        auto checkAndFree = [&](const Block& block) {
            if (!HoldsByte(block.data, block.size, block.fill)) damaged++;
            MemoryManager_Free(block.data);
        };
        auto takeRandom = [&] {
            size_t at = random() % live.size();
            Block block = live[at];
            live[at] = live.back();
            live.pop_back();
            return block;
        };
        for (int op = 0; op < kOperations; ++op) {
            const unsigned choice = random() % 10;
            if (choice < 5 || live.empty()) {
                if (live.size() >= kMaxLive) continue;
                const size_t size = pickSize();
                const bool zero = (random() & 1) != 0;
                auto* data = static_cast<unsigned char*>(Alloc(size, zero));
                if (zero && !HoldsByte(data, size, 0)) damaged++;
                Block block{data, size, newFill()};
                std::memset(block.data, block.fill, block.size);
                live.push_back(block);
            } else if (choice < 7) {
                checkAndFree(takeRandom());
            } else if (choice == 7) {
                Block& block = live[random() % live.size()];
                const size_t size = pickSize();
                if (!HoldsByte(block.data, block.size, block.fill)) damaged++;
                block.data = static_cast<unsigned char*>(Realloc(block.data, size));
                if (!HoldsByte(block.data, std::min(size, block.size), block.fill)) damaged++;
                block.size = size;
                block.fill = newFill();
                std::memset(block.data, block.fill, block.size);
            } else if (choice == 8) {
                Block block = takeRandom();
                std::lock_guard<std::mutex> guard(mailboxLock);
                mailbox.push_back(block);
            } else {
                Block block{};
                {
                    std::lock_guard<std::mutex> guard(mailboxLock);
                    if (mailbox.empty()) continue;
                    block = mailbox.back();
                    mailbox.pop_back();
                }
                checkAndFree(block);  // a block of another thread
            }
        }
        for (const Block& block : live) checkAndFree(block);
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(worker, i);
    for (auto& thread : threads) thread.join();
    for (const Block& block : mailbox) {
        if (!HoldsByte(block.data, block.size, block.fill)) damaged++;
        MemoryManager_Free(block.data);
    }

    EXPECT_EQ(damaged.load(), 0);
    int64_t pagesAdded = 0;
    int64_t pageBytesAdded = 0;
    for (int i = 0; i < kMemoryPoolCount; ++i) {
        CBucketBase* pool = MemoryManager_PoolAt(i);
        SCOPED_TRACE(pool->ElementSize());
        EXPECT_EQ(pool->InUseCount(), inUseBefore[i]) << "every element came back";
        EXPECT_TRUE(pool->Check());
        const int64_t added = pool->PageCount() - pagesBefore[i];
        pagesAdded += added;
        pageBytesAdded += added * static_cast<int64_t>(pool->PageBlockBytes());
    }
    // What stays in use from the heap is exactly the pages the pools took.
    EXPECT_EQ(MemoryManager_BlocksInUse() - blocksBefore, pagesAdded);
    EXPECT_EQ(MemoryManager_BytesInUse() - bytesBefore, pageBytesAdded);
}
