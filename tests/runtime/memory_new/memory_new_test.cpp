#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "runtime/memory_manager.h"

namespace {

bool FromMemoryManager(const void* p) { return MemoryManager_FindPool(p) || MemoryManager_IsOwnBlock(p); }

TEST(MemoryNewTest, EveryFormOfNewGoesThroughTheMemoryManagerZeroFilled)
{
    MemoryManager_EnablePools();
    // Dirty a pool element first, so zero fill is visible.
    void* dirty = MemoryManager_Alloc(24, __FILE__, __LINE__, false);
    std::memset(dirty, 0xAB, 24);
    MemoryManager_Free(dirty);

    auto* small = new unsigned char[24];
    EXPECT_TRUE(FromMemoryManager(small));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(small[i], 0) << i;
    delete[] small;

    auto* large = new char[100000];
    EXPECT_TRUE(MemoryManager_IsOwnBlock(large));
    delete[] large;

    auto* nothrow = new (std::nothrow) int[4];
    ASSERT_NE(nothrow, nullptr);
    EXPECT_TRUE(FromMemoryManager(nothrow));
    delete[] nothrow;

    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    delete wide;
}

TEST(MemoryNewTest, StandardContainersRunOnIt)
{
    int64_t before = MemoryManager_BytesInUse();
    {
        std::vector<std::string> texts;
        for (int i = 0; i < 1000; ++i) texts.push_back(std::string(100, static_cast<char>('a' + i % 26)));
        EXPECT_GT(MemoryManager_BytesInUse(), before);
        auto shared = std::make_shared<std::vector<int>>(5000, 7);
        EXPECT_EQ((*shared)[4999], 7);
    }
    EXPECT_EQ(MemoryManager_BytesInUse(), before);
}

}  // namespace
