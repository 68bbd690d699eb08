// The object model and the collector at scale: allocating small structs (two
// members each) and collecting them, for 100,000 and 1,000,000 structs.
//
// "Collect" frees structs that nothing references (marking is cheap, the
// sweep and the freeing dominate); "Mark" collects structs that are all
// reachable (marking dominates, nothing is freed).
#include <benchmark/benchmark.h>

#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"

namespace {

void StartCollector()
{
    MemoryManager_EnablePools();
    GC_Shutdown();
    GC_Collect(GC_OLDEST_GENERATION);  // whatever an earlier run left
    GC_Reset();
    GC_InitGlobalObject(false);
}

void StopCollector()
{
    GC_Shutdown();
    GC_Collect(GC_OLDEST_GENERATION);
    GC_Reset();
    Struct_FreeRecycledObjects();
}

KVObjectBase* SmallStruct(int32_t i)
{
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_SetRealById(object, 100000, i, 0);
    Struct_SetRealById(object, 100001, -i, 0);
    return object;
}

void BM_AllocateStructs(benchmark::State& state)
{
    StartCollector();
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i) benchmark::DoNotOptimize(SmallStruct(i));
        state.PauseTiming();
        GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    StopCollector();
}
BENCHMARK(BM_AllocateStructs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CollectUnreachableStructs(benchmark::State& state)
{
    StartCollector();
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < count; ++i) SmallStruct(i);
        state.ResumeTiming();
        GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    }
    state.SetItemsProcessed(state.iterations() * count);
    StopCollector();
}
BENCHMARK(BM_CollectUnreachableStructs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MarkReachableStructs(benchmark::State& state)
{
    StartCollector();
    const auto count = static_cast<int32_t>(state.range(0));
    KVObjectBase* root = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GCObjectContainer_Add(root);
    for (int32_t i = 0; i < count; ++i) Struct_SetObjectById(root, 200000 + i, SmallStruct(i), 0);
    for (auto _ : state) GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    state.SetItemsProcessed(state.iterations() * count);
    GCObjectContainer_Remove(root);
    StopCollector();
}
BENCHMARK(BM_MarkReachableStructs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
