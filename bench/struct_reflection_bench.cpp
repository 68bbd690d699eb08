// The struct reflection the game leans on: struct_get and
// variable_struct_set by name on a struct of 50 members, and variable_clone
// of a nested structure of 10,000 values (100 structs of 100 members under
// one array).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/variable_builtins.h"
#include "runtime/variable_clone.h"
#include "runtime/variable_names.h"

namespace {

void Start()
{
    MemoryManager_EnablePools();
    GC_Shutdown();
    GC_Collect(GC_OLDEST_GENERATION);
    GC_Reset();
    GC_InitGlobalObject(false);
    Variable_ResetNameTables(0, 256);
}

void Stop()
{
    GC_Shutdown();
    GC_Collect(GC_OLDEST_GENERATION);
    GC_Reset();
    Struct_FreeRecycledObjects();
    Variable_FreeNameTables();
}

KVObjectBase* StructOfMembers(int32_t count)
{
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    for (int32_t i = 0; i < count; ++i) Struct_SetReal(object, ("member" + std::to_string(i)).c_str(), i, 7);
    return object;
}

void Call(BuiltinFunction function, int32_t argc, RValue* args, RValue* result)
{
    RValue_SetUndefined(result);
    function(result, nullptr, nullptr, argc, args);
}

void BM_StructGetAndSetByName(benchmark::State& state)
{
    Start();
    KVObjectBase* object = StructOfMembers(50);
    GCObjectContainer_Add(object);
    RValue args[3];
    RValue_InitObject(&args[0], object);
    RValue_InitString(&args[1], "member37");
    RValue_InitReal(&args[2], 5);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        Call(F_StructGet, 2, args, &result);
        benchmark::DoNotOptimize(result.real);
        Call(F_StructSet, 3, args, &result);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    RValue_Release(&result);
    RValue_Release(&args[1]);
    GCObjectContainer_Remove(object);
    Stop();
}
BENCHMARK(BM_StructGetAndSetByName);

void BM_CloneNestedValues(benchmark::State& state)
{
    Start();
    RValue root;
    RValue_InitUndefined(&root);
    RValue_SetNewArray(&root);
    for (int32_t i = 99; i >= 0; --i) {
        RValue member;
        RValue_InitObject(&member, StructOfMembers(100));
        Array_SetAt(&root, &member, nullptr, i);
    }
    KVObjectBase* holder = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_SetValue(holder, "root", &root, 7);
    GCObjectContainer_Add(holder);
    for (auto _ : state) {
        RValue clone;
        RValue_InitUndefined(&clone);
        Variable_Clone(&clone, &root, VARIABLE_CLONE_DEFAULT_DEPTH);
        benchmark::DoNotOptimize(clone.arr);
        RValue_Release(&clone);
        state.PauseTiming();
        GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    RValue_Release(&root);
    GCObjectContainer_Remove(holder);
    Stop();
}
BENCHMARK(BM_CloneNestedValues)->Unit(benchmark::kMillisecond);

}  // namespace
