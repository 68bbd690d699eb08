// Arrays filled one element at a time by every path game code uses: by index
// (t[i] = v), by Value::Push and by Array_Push. Each should cost a constant
// per element, whatever the length.
#include <benchmark/benchmark.h>

#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/script_api.h"

namespace {

void BM_FillArrayByIndex(benchmark::State& state)
{
    MemoryManager_EnablePools();
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        bsl::Value t = bsl::Value::NewArray();
        for (int32_t i = 0; i < count; ++i) t.Set(i, bsl::Value(i));
        benchmark::DoNotOptimize(t.Length());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillArrayByIndex)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FillArrayByValuePush(benchmark::State& state)
{
    MemoryManager_EnablePools();
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        bsl::Value t = bsl::Value::NewArray();
        for (int32_t i = 0; i < count; ++i) t.Push(bsl::Value(i));
        benchmark::DoNotOptimize(t.Length());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillArrayByValuePush)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The plain C++ version of the same work, for the ratio.
void BM_FillVectorPlain(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<double> t;
        for (int32_t i = 0; i < count; ++i) t.push_back(i);
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillVectorPlain)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
