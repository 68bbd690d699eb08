// A small world for tests of the instance record: object definitions,
// sprites and paths made on demand, instances deleted after each test, and
// every world table emptied around it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/game_options.h"
#include "runtime/instance.h"
#include "assets/sprite.h"
#include "support/runtime_fixture.h"
#include "world/collision_tree.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/path_asset.h"
#include "world/pending_changes.h"

namespace brennik::test {

class InstanceWorldTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ResetWorld();
    }

    void TearDown() override
    {
        for (CInstance* instance : m_instances) delete instance;
        m_instances.clear();
        ResetWorld();
        RuntimeTest::TearDown();
    }

    static void ResetWorld()
    {
        WithList_Clear();
        CollisionTree_Reset();
        CollisionTree_SetKeepAll(false);
        PendingChanges_Clear();
        Object_FreeAll();
        Sprite_FreeAll();
        PathAsset_ResetTable();
        GameOption_SetLegacyCollision(false);
        Run_SetStepCounter(0);
        Room_SetCurrent(nullptr);
    }

    // An instance the fixture deletes after the test.
    CInstance* Make(float x, float y, int32_t objectIndex = -1, bool addToLists = false)
    {
        auto* instance = new CInstance(x, y, 100000 + static_cast<int32_t>(m_instances.size()), objectIndex, addToLists);
        m_instances.push_back(instance);
        return instance;
    }

    // Deletes an instance made by Make before the test ends.
    void Delete(CInstance* instance)
    {
        std::erase(m_instances, instance);
        delete instance;
    }

    // A sprite of the size whose mask box covers it all.
    static int32_t AddSprite(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin,
                             int32_t kind = SPRITE_COLLISION_BOX, int32_t frames = 1)
    {
        auto* sprite = new CSprite();
        sprite->m_width = width;
        sprite->m_height = height;
        sprite->m_xOrigin = xOrigin;
        sprite->m_yOrigin = yOrigin;
        sprite->m_bboxRight = width - 1;
        sprite->m_bboxBottom = height - 1;
        sprite->m_collisionKind = kind;
        sprite->m_frameCount = frames;
        return Sprite_Append(sprite);
    }

    std::vector<CInstance*> m_instances;
};

}  // namespace brennik::test
