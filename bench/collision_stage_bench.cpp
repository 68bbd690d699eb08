// The collision stage of one step over a room of 2,000 instances that all
// move every step: the trees refresh every entry, each instance is checked
// once, and overlapping pairs get their (empty) Collision events.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/sprite.h"
#include "runtime/instance.h"
#include "world/collision_tree.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/pending_changes.h"

namespace {

void BM_CollisionStage(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    Object_FreeAll();
    CObjectDef* object = Object_Add(0, "obj_mover");
    object->AddOwnEvent(4, 0, nullptr);  // a Collision event with itself, no code
    object->m_flags |= OBJECT_DEF_COLLIDES;
    Object_LinkParents();
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_bboxRight = sprite->m_bboxBottom = 15;
    sprite->m_frameCount = 1;
    const int32_t mask = Sprite_Append(sprite);

    auto* room = new CRoom();
    Room_SetCurrent(room);
    std::vector<CInstance*> instances;
    for (int32_t i = 0; i < count; ++i) {
        CInstance* instance = room->CreateInstance(static_cast<float>((i * 37) % 1024), static_cast<float>((i * 91) % 768), 0);
        instance->SetSprite(mask);
        instances.push_back(instance);
    }
    int32_t step = 0;
    for (auto _ : state) {
        ++step;
        for (size_t i = 0; i < instances.size(); ++i) {
            CInstance* instance = instances[i];
            instance->m_xPrevious = instance->m_x;
            instance->m_yPrevious = instance->m_y;
            const float dx = static_cast<float>(((i + static_cast<size_t>(step)) % 7)) - 3.0f;
            instance->SetPosition(instance->m_x + dx, instance->m_y - dx);
        }
        HandleCollision();
    }
    room->Clear();
    Room_SetCurrent(nullptr);
    delete room;
    PendingChanges_Clear();
    CollisionTree_Reset();
    Object_FreeAll();
    Sprite_FreeAll();
}
BENCHMARK(BM_CollisionStage)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
