// The memory manager's two paths against the system allocator: a pool block
// should cost a free-list pop and push, a heap block a system allocation plus
// the counters under the heap lock.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "runtime/memory_manager.h"

namespace {

void BM_PoolAllocFree32(benchmark::State& state)
{
    MemoryManager_EnablePools();
    for (auto _ : state) {
        void* block = MemoryManager_Alloc(32, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(block);
        MemoryManager_Free(block);
    }
}
BENCHMARK(BM_PoolAllocFree32)->ThreadRange(1, 8);

void BM_HeapAllocFree4K(benchmark::State& state)
{
    MemoryManager_EnablePools();
    for (auto _ : state) {
        void* block = MemoryManager_Alloc(4096, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(block);
        MemoryManager_Free(block);
    }
}
BENCHMARK(BM_HeapAllocFree4K)->ThreadRange(1, 8);

void BM_MallocFree(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(32)->Arg(4096)->ThreadRange(1, 8);

}  // namespace
