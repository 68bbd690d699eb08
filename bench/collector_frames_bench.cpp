// The collector as a game meets it: a million structs kept alive in an array
// that the root container holds, and every frame a thousand structs of
// garbage made and dropped through script values, followed by one automatic
// collector step at the default budget. Reports the longest step, the 99th
// percentile step and the objects alive after the frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/script_api.h"

namespace {

constexpr int32_t kKept = 1000000;
constexpr int32_t kGarbagePerFrame = 1000;
constexpr int32_t kFrames = 600;

int64_t MicrosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_CollectorFramesWithGarbage(benchmark::State& state)
{
    MemoryManager_EnablePools();
    GC_Shutdown();
    GC_Collect(GC_OLDEST_GENERATION);
    GC_Reset();
    GC_InitGlobalObject(false);
    GC_SetStepBudget(100);

    double longest = 0;
    double p99 = 0;
    double live = 0;
    double baseLive = 0;
    for (auto _ : state) {
        baseLive = ObjectTable_Global().LiveCount();
        bsl::Value kept = bsl::Value::NewArray();
        GCObjectContainer_Add(kept.Raw()->arr->holder);
        for (int32_t i = 0; i < kKept; ++i) {
            bsl::Value item = bsl::Value::NewStruct();
            item.Member("x") = bsl::Value(i);
            item.Member("y") = bsl::Value(-i);
            kept.Push(item);
        }
        std::vector<int64_t> steps;
        steps.reserve(kFrames);
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            for (int32_t i = 0; i < kGarbagePerFrame; ++i) {
                bsl::Value garbage = bsl::Value::NewStruct();
                garbage.Member("x") = bsl::Value(i);
                garbage.Member("y") = bsl::Value(frame);
            }
            GC_SetFrameTiming(GC_Now(), -1);
            const int64_t start = MicrosecondsNow();
            GC_Collect(-1);
            steps.push_back(MicrosecondsNow() - start);
        }
        live = ObjectTable_Global().LiveCount() - baseLive;
        std::sort(steps.begin(), steps.end());
        longest = static_cast<double>(steps.back());
        p99 = static_cast<double>(steps[steps.size() * 99 / 100]);
        GCObjectContainer_Remove(kept.Raw()->arr->holder);
    }
    state.counters["longest_step_us"] = longest;
    state.counters["p99_step_us"] = p99;
    // The kept array's holder and its million structs are what should live.
    state.counters["live_objects"] = live;
    state.counters["kept_objects"] = kKept + 1;
    GC_Shutdown();
    GC_Collect(GC_OLDEST_GENERATION);
    GC_Reset();
    Struct_FreeRecycledObjects();
}
BENCHMARK(BM_CollectorFramesWithGarbage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
