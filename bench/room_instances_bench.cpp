// A room that starts with 128,000 instances of one object and ends: every
// instance joins its object's lists when it is made and leaves them when the
// room is cleared.
#include <benchmark/benchmark.h>

#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "world/collision_tree.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/pending_changes.h"

namespace {

void BM_RoomStartAndEnd(benchmark::State& state)
{
    MemoryManager_EnablePools();
    const auto count = static_cast<int32_t>(state.range(0));
    Object_FreeAll();
    Object_Add(0, "obj_many");
    Object_LinkParents();
    for (auto _ : state) {
        auto* room = new CRoom();
        Room_SetCurrent(room);
        for (int32_t i = 0; i < count; ++i) room->CreateInstance(static_cast<float>(i % 1000), 0, 0);
        room->Clear();
        Room_SetCurrent(nullptr);
        delete room;
        PendingChanges_Clear();
        CollisionTree_Reset();
    }
    state.SetItemsProcessed(state.iterations() * count);
    Object_FreeAll();
}
BENCHMARK(BM_RoomStartAndEnd)->Arg(16000)->Arg(128000)->Unit(benchmark::kMillisecond);

}  // namespace
