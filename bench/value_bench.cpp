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

// A cell that releases itself, so each benchmark leaves nothing behind.
struct Cell {
    Cell() { RValue_InitUndefined(&v); }
    ~Cell() { RValue_Release(&v); }
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    RValue v;
};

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
    Cell source, target;
    RValue_SetReal(&source.v, 3.25);
    for (auto _ : state) {
        RValue_Copy(&target.v, &source.v);
        benchmark::DoNotOptimize(target.v);
    }
}
BENCHMARK(BM_CopyReal);

void BM_AssignReal(benchmark::State& state)
{
    StartRuntime();
    Cell source, target;
    RValue_SetReal(&source.v, 3.25);
    for (auto _ : state) {
        RValue_Assign(&target.v, &source.v);
        benchmark::DoNotOptimize(target.v);
    }
}
BENCHMARK(BM_AssignReal);

// A counted copy and its release: the string record's count goes up and down
// under the memory-manager lock.
void BM_CopyString(benchmark::State& state)
{
    StartRuntime();
    Cell source;
    RValue_SetString(&source.v, "a string of moderate length");
    for (auto _ : state) {
        RValue copy;
        RValue_InitUndefined(&copy);
        RValue_Copy(&copy, &source.v);
        benchmark::DoNotOptimize(copy);
        RValue_Release(&copy);
    }
}
BENCHMARK(BM_CopyString);

void BM_AssignString(benchmark::State& state)
{
    StartRuntime();
    Cell first, second, target;
    RValue_SetString(&first.v, "first");
    RValue_SetString(&second.v, "second");
    bool flip = false;
    for (auto _ : state) {
        RValue_Assign(&target.v, flip ? &first.v : &second.v);
        flip = !flip;
        benchmark::DoNotOptimize(target.v);
    }
}
BENCHMARK(BM_AssignString);

// --- Arithmetic ---

void BM_AddInt32(benchmark::State& state)
{
    StartRuntime();
    Cell left, right, result;
    RValue_SetInt32(&left.v, 12345);
    RValue_SetInt32(&right.v, 678);
    for (auto _ : state) {
        RValue_Add(&result.v, &left.v, &right.v);
        benchmark::DoNotOptimize(result.v);
    }
}
BENCHMARK(BM_AddInt32);

void BM_AddReal(benchmark::State& state)
{
    StartRuntime();
    Cell left, right, result;
    RValue_SetReal(&left.v, 12345.5);
    RValue_SetReal(&right.v, 0.25);
    for (auto _ : state) {
        RValue_Add(&result.v, &left.v, &right.v);
        benchmark::DoNotOptimize(result.v);
    }
}
BENCHMARK(BM_AddReal);

void BM_AddAssignReal(benchmark::State& state)
{
    StartRuntime();
    Cell total, step;
    RValue_SetReal(&total.v, 0.0);
    RValue_SetReal(&step.v, 0.5);
    for (auto _ : state) {
        RValue_AddAssign(&total.v, &step.v);
        benchmark::DoNotOptimize(total.v);
    }
}
BENCHMARK(BM_AddAssignReal);

// --- Comparison ---

void BM_CompareReal(benchmark::State& state)
{
    StartRuntime();
    Cell left, right;
    RValue_SetReal(&left.v, 1.0);
    RValue_SetReal(&right.v, 1.000001);
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Less(&left.v, &right.v));
}
BENCHMARK(BM_CompareReal);

void BM_CompareString(benchmark::State& state)
{
    StartRuntime();
    Cell left, right;
    RValue_SetString(&left.v, "inventory_slot_12");
    RValue_SetString(&right.v, "inventory_slot_13");
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Equal(&left.v, &right.v));
}
BENCHMARK(BM_CompareString);

// --- Strings ---

// One concatenation into a new record, and the release of the previous one.
void BM_StringConcat(benchmark::State& state)
{
    StartRuntime();
    Cell base, suffix;
    RValue_SetString(&base.v, "player_name");
    RValue_SetString(&suffix.v, ": hello there");
    for (auto _ : state) {
        RValue work;
        RValue_InitUndefined(&work);
        RValue_Copy(&work, &base.v);
        String_ConcatAssign(&work, &suffix.v);
        benchmark::DoNotOptimize(work);
        RValue_Release(&work);
    }
}
BENCHMARK(BM_StringConcat);

// --- Text form ---

void BM_TextOfReal(benchmark::State& state)
{
    StartRuntime();
    Cell value;
    RValue_SetReal(&value.v, 1234.5678);
    TextBuilder builder{};
    for (auto _ : state) {
        builder.length = 0;
        builder.AppendValue(&value.v);
        benchmark::DoNotOptimize(builder.text);
    }
    builder.Free();
}
BENCHMARK(BM_TextOfReal);

void BM_AppendTextOfReal(benchmark::State& state)
{
    StartRuntime();
    Cell value;
    RValue_SetReal(&value.v, 1234.5678);
    char* start = nullptr;
    int32_t capacity = 0;
    for (auto _ : state) {
        char* position = start;
        RValue_AppendText(&position, &start, &capacity, &value.v);
        benchmark::DoNotOptimize(start);
    }
    MemFree(start);
}
BENCHMARK(BM_AppendTextOfReal);

// [ 1,"ab",2.50,[ 7 ] ]: nesting, quoting and the visited set.
void BM_TextOfSmallArray(benchmark::State& state)
{
    StartRuntime();
    Cell array, inner, element;
    RValue_SetNewArray(&array.v);
    RValue_SetReal(&element.v, 1.0);
    Array_Push(&array.v, &element.v);
    RValue_SetString(&element.v, "ab");
    Array_Push(&array.v, &element.v);
    RValue_SetReal(&element.v, 2.5);
    Array_Push(&array.v, &element.v);
    RValue_SetNewArray(&inner.v);
    RValue_SetInt32(&element.v, 7);
    Array_Push(&inner.v, &element.v);
    Array_Push(&array.v, &inner.v);

    TextBuilder builder{};
    for (auto _ : state) {
        builder.length = 0;
        builder.AppendValue(&array.v);
        benchmark::DoNotOptimize(builder.text);
    }
    builder.Free();

    // The collector owns array holders; without one running, free them here.
    GCArrayThing* holders[] = {array.v.arr->holder, inner.v.arr->holder};
    RValue_SetUndefined(&array.v);
    RValue_SetUndefined(&inner.v);
    for (GCArrayThing* holder : holders) delete holder;
}
BENCHMARK(BM_TextOfSmallArray);

}  // namespace
