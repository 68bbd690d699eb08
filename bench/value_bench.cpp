// Costs of the value routines that compiled scripts call on every statement:
// copying values, arithmetic, comparison, string concatenation and the text
// form of values.
#include <benchmark/benchmark.h>

#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/rvalue.h"
#include "runtime/value_ops.h"
#include "runtime/value_text.h"

namespace {

void StartRuntime()
{
    static const bool started = [] {
        MemoryManager_EnablePools();
        return true;
    }();
    (void)started;
}

// --- Copy and assign ---

void BM_CopyReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue source, target;
    RValue_SetReal(&source.value, 3.25);
    for (auto _ : state) {
        RValue_Copy(&target.value, &source.value);
        benchmark::DoNotOptimize(target.value);
    }
}
BENCHMARK(BM_CopyReal);

void BM_AssignReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue source, target;
    RValue_SetReal(&source.value, 3.25);
    for (auto _ : state) {
        RValue_Assign(&target.value, &source.value);
        benchmark::DoNotOptimize(target.value);
    }
}
BENCHMARK(BM_AssignReal);

// A counted copy and its release: the string record's count goes up and down
// under the memory-manager lock.
void BM_CopyString(benchmark::State& state)
{
    StartRuntime();
    ScopedValue source;
    RValue_SetString(&source.value, "a string of moderate length");
    for (auto _ : state) {
        RValue copy;
        RValue_InitUndefined(&copy);
        RValue_Copy(&copy, &source.value);
        benchmark::DoNotOptimize(copy);
        RValue_Release(&copy);
    }
}
BENCHMARK(BM_CopyString);

void BM_AssignString(benchmark::State& state)
{
    StartRuntime();
    ScopedValue first, second, target;
    RValue_SetString(&first.value, "first");
    RValue_SetString(&second.value, "second");
    bool flip = false;
    for (auto _ : state) {
        RValue_Assign(&target.value, flip ? &first.value : &second.value);
        flip = !flip;
        benchmark::DoNotOptimize(target.value);
    }
}
BENCHMARK(BM_AssignString);

// --- Arithmetic ---

void BM_AddInt32(benchmark::State& state)
{
    StartRuntime();
    ScopedValue left, right, result;
    RValue_SetInt32(&left.value, 12345);
    RValue_SetInt32(&right.value, 678);
    for (auto _ : state) {
        RValue_Add(&result.value, &left.value, &right.value);
        benchmark::DoNotOptimize(result.value);
    }
}
BENCHMARK(BM_AddInt32);

void BM_AddReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue left, right, result;
    RValue_SetReal(&left.value, 12345.5);
    RValue_SetReal(&right.value, 0.25);
    for (auto _ : state) {
        RValue_Add(&result.value, &left.value, &right.value);
        benchmark::DoNotOptimize(result.value);
    }
}
BENCHMARK(BM_AddReal);

void BM_AddAssignReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue total, step;
    RValue_SetReal(&total.value, 0.0);
    RValue_SetReal(&step.value, 0.5);
    for (auto _ : state) {
        RValue_AddAssign(&total.value, &step.value);
        benchmark::DoNotOptimize(total.value);
    }
}
BENCHMARK(BM_AddAssignReal);

// --- Comparison ---

void BM_CompareReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue left, right;
    RValue_SetReal(&left.value, 1.0);
    RValue_SetReal(&right.value, 1.000001);
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Less(&left.value, &right.value));
}
BENCHMARK(BM_CompareReal);

void BM_CompareString(benchmark::State& state)
{
    StartRuntime();
    ScopedValue left, right;
    RValue_SetString(&left.value, "inventory_slot_12");
    RValue_SetString(&right.value, "inventory_slot_13");
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Equal(&left.value, &right.value));
}
BENCHMARK(BM_CompareString);

// --- Strings ---

// One concatenation into a new record, and the release of the previous one.
void BM_StringConcat(benchmark::State& state)
{
    StartRuntime();
    ScopedValue base, suffix;
    RValue_SetString(&base.value, "player_name");
    RValue_SetString(&suffix.value, ": hello there");
    for (auto _ : state) {
        RValue work;
        RValue_InitUndefined(&work);
        RValue_Copy(&work, &base.value);
        String_ConcatAssign(&work, &suffix.value);
        benchmark::DoNotOptimize(work);
        RValue_Release(&work);
    }
}
BENCHMARK(BM_StringConcat);

// --- Text form ---

void BM_TextOfReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue value;
    RValue_SetReal(&value.value, 1234.5678);
    TextBuilder builder{};
    for (auto _ : state) {
        builder.length = 0;
        builder.AppendValue(&value.value);
        benchmark::DoNotOptimize(builder.text);
    }
    builder.Free();
}
BENCHMARK(BM_TextOfReal);

void BM_AppendTextOfReal(benchmark::State& state)
{
    StartRuntime();
    ScopedValue value;
    RValue_SetReal(&value.value, 1234.5678);
    char* start = nullptr;
    int32_t capacity = 0;
    for (auto _ : state) {
        char* position = start;
        RValue_AppendText(&position, &start, &capacity, &value.value);
        benchmark::DoNotOptimize(start);
    }
    MemFree(start);
}
BENCHMARK(BM_AppendTextOfReal);

// [ 1,"ab",2.50,[ 7 ] ]: nesting, quoting and the visited set.
void BM_TextOfSmallArray(benchmark::State& state)
{
    StartRuntime();
    ScopedValue array, inner, element;
    RValue_SetNewArray(&array.value);
    RValue_SetReal(&element.value, 1.0);
    Array_Push(&array.value, &element.value);
    RValue_SetString(&element.value, "ab");
    Array_Push(&array.value, &element.value);
    RValue_SetReal(&element.value, 2.5);
    Array_Push(&array.value, &element.value);
    RValue_SetNewArray(&inner.value);
    RValue_SetInt32(&element.value, 7);
    Array_Push(&inner.value, &element.value);
    Array_Push(&array.value, &inner.value);

    TextBuilder builder{};
    for (auto _ : state) {
        builder.length = 0;
        builder.AppendValue(&array.value);
        benchmark::DoNotOptimize(builder.text);
    }
    builder.Free();

    // The collector owns array holders; without one running, free them here.
    GCArrayThing* holders[] = {array.value.arr->holder, inner.value.arr->holder};
    RValue_SetUndefined(&array.value);
    RValue_SetUndefined(&inner.value);
    for (GCArrayThing* holder : holders) delete holder;
}
BENCHMARK(BM_TextOfSmallArray);

}  // namespace
