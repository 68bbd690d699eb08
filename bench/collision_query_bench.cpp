// The placement and rectangle queries against a room of 10,000 instances,
// through the collision tree (all instances, -3) and by brute force (one
// instance id at a time over the same set), so that changes to the trees can
// be compared.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/sprite.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "world/collision_queries.h"
#include "world/collision_tree.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/pending_changes.h"

namespace {

constexpr int32_t kCount = 10000;

struct Room10k {
    CRoom* room = nullptr;
    std::vector<CInstance*> instances;
    CInstance* probe = nullptr;

    Room10k()
    {
        Object_FreeAll();
        Object_Add(0, "obj_thing");
        Object_Add(1, "obj_probe");
        Object_LinkParents();
        auto* sprite = new CSprite();
        sprite->m_width = sprite->m_height = 16;
        sprite->m_bboxRight = sprite->m_bboxBottom = 15;
        sprite->m_collisionKind = SPRITE_COLLISION_BOX;
        sprite->m_frameCount = 1;
        const int32_t mask = Sprite_Append(sprite);
        room = new CRoom();
        Room_SetCurrent(room);
        for (int32_t i = 0; i < kCount; ++i) {
            CInstance* instance =
                room->CreateInstance(static_cast<float>((i % 100) * 40), static_cast<float>((i / 100) * 40), 0);
            instance->SetSprite(mask);
            CInstance_InitCollision(instance);
            instances.push_back(instance);
        }
        probe = room->CreateInstance(0, 0, 1);
        probe->SetSprite(mask);
        CInstance_InitCollision(probe);
    }
    ~Room10k()
    {
        room->Clear();
        Room_SetCurrent(nullptr);
        delete room;
        PendingChanges_Clear();
        CollisionTree_Reset();
        Object_FreeAll();
        Sprite_FreeAll();
    }
};

// Places between the instances and on them, in turn.
float ProbeX(int64_t n) { return static_cast<float>((n * 37) % 3960); }
float ProbeY(int64_t n) { return static_cast<float>((n * 53) % 3960); }

void BM_PlaceMeetingTree(benchmark::State& state)
{
    Room10k world;
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(Instance_PlaceMeeting(world.probe, INSTANCE_ID_ALL, ProbeX(n), ProbeY(n)));
    }
}
BENCHMARK(BM_PlaceMeetingTree)->Unit(benchmark::kMicrosecond);

// Brute force: every instance by its id, as a walk over the room does.
void BM_PlaceMeetingBruteForce(benchmark::State& state)
{
    Room10k world;
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        bool hit = false;
        for (CInstance* instance : world.instances) {
            if (Instance_PlaceMeeting(world.probe, instance->m_id, ProbeX(n), ProbeY(n))) {
                hit = true;
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PlaceMeetingBruteForce)->Unit(benchmark::kMicrosecond);

void BM_CollisionRectangleTree(benchmark::State& state)
{
    Room10k world;
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        const float x = ProbeX(n), y = ProbeY(n);
        benchmark::DoNotOptimize(
            Instance_CollisionRectangle(world.probe, x, y, x + 30, y + 30, 0, INSTANCE_ID_ALL, false, true, nullptr));
    }
}
BENCHMARK(BM_CollisionRectangleTree)->Unit(benchmark::kMicrosecond);

void BM_CollisionRectangleBruteForce(benchmark::State& state)
{
    Room10k world;
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        const float x = ProbeX(n), y = ProbeY(n);
        CInstance* found = nullptr;
        for (CInstance* instance : world.instances) {
            found = Instance_CollisionRectangle(world.probe, x, y, x + 30, y + 30, 0, instance->m_id, false, true,
                                                nullptr);
            if (found != nullptr) break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CollisionRectangleBruteForce)->Unit(benchmark::kMicrosecond);

}  // namespace
