#include "runtime/instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collector_fixture.h"
#include "instance_fixture.h"
#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/instance_collision.h"
#include "sequence/skeleton_instance.h"
#include "runtime/variable_names.h"

namespace brennik::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using InstanceTest = InstanceWorldTest;

TEST_F(InstanceTest, NewInstanceStartsFromTheDefaults)
{
    CInstance* i = Make(10.0f, 20.0f);
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) EXPECT_EQ(i->GetAlarm(n), -1);
    EXPECT_EQ(i->m_imageXScale, 1.0f);
    EXPECT_EQ(i->m_imageYScale, 1.0f);
    EXPECT_EQ(i->m_imageAlpha, 1.0f);
    EXPECT_EQ(i->m_imageBlend, 0xFFFFFFu);
    EXPECT_EQ(i->m_gravityDirection, 270.0f);
    EXPECT_EQ(i->m_xStart, 10.0f);
    EXPECT_EQ(i->m_yPrevious, 20.0f);
    EXPECT_EQ(i->m_layer, -1);
    EXPECT_EQ(i->m_objectIndex, 0) << "object -1 stands for 0";
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_DRAWN_BY_SEQUENCE);
    EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_SIMPLE_DRAW) << "cleared until a setter recomputes it";
    EXPECT_EQ(i->Kind(), OBJECT_KIND_INSTANCE);
    ASSERT_NE(i->m_prototype, nullptr);
    EXPECT_STREQ(i->m_prototype->m_className, "[[Instance]]");
    EXPECT_EQ(Make(0, 0)->m_prototype, i->m_prototype) << "one prototype for all instances";

    i->SetImageXScale(2.0f);
    i->SetImageXScale(1.0f);
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_SIMPLE_DRAW);
}

// Removal from an object's lists keeps the order of the others (with and
// instance look-ups walk it), also across many removals before a read.
TEST_F(InstanceTest, RemovingInstancesKeepsTheOrderOfTheRest)
{
    CObjectDef* parent = Object_Add(1, "obj_parent");
    CObjectDef* object = Object_Add(2, "obj_child");
    object->m_pParent = parent;
    std::vector<CInstance*> made;
    for (int i = 0; i < 6; ++i) made.push_back(Make(0, 0, 2, true));

    object->RemoveInstance(made[0]);
    object->RemoveInstance(made[3]);
    object->RemoveInstance(made[3]);  // twice: nothing more happens
    EXPECT_EQ(object->m_instances.size(), 4u);
    const std::vector<CInstance*> expected{made[1], made[2], made[4], made[5]};
    EXPECT_EQ(object->m_ownInstances, expected);
    EXPECT_EQ(parent->m_instances, expected);
    EXPECT_FALSE(object->m_ownInstances.contains(made[3]));

    object->AddInstance(made[3]);  // back at the end
    object->RemoveInstance(made[1]);
    EXPECT_EQ(parent->m_instances, (std::vector<CInstance*>{made[2], made[4], made[5], made[3]}));
    for (CInstance* instance : made) object->RemoveInstance(instance);
    EXPECT_TRUE(parent->m_instances.empty());
}

TEST_F(InstanceTest, ObjectGivesSpriteMaskDepthAndFlags)
{
    const int32_t sprite = AddSprite(4, 4, 0, 0);
    CObjectDef* parent = Object_Add(1, "obj_parent");
    CObjectDef* object = Object_Add(2, "obj_wall");
    object->m_pParent = parent;
    object->m_spriteIndex = sprite;
    object->m_maskIndex = 7;
    object->m_depth = -50.0f;
    object->m_flags = OBJECT_DEF_SOLID | OBJECT_DEF_PERSISTENT | OBJECT_DEF_MANAGED;

    CInstance* i = Make(0, 0, 2, true);
    EXPECT_EQ(i->m_pObject, object);
    EXPECT_EQ(i->m_spriteIndex, sprite);
    EXPECT_EQ(i->m_maskIndex, 7);
    EXPECT_EQ(i->m_depth, -50.0f);
    const uint32_t expected = INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PERSISTENT |
                              INSTANCE_FLAG_MANAGED;
    EXPECT_EQ(i->m_instFlags & (expected | INSTANCE_FLAG_VISIBLE), expected);
    EXPECT_EQ(object->m_ownInstances, std::vector<CInstance*>{i});
    EXPECT_EQ(parent->m_instances, std::vector<CInstance*>{i}) << "ancestors list their descendants' instances";
    ASSERT_FALSE(CollisionTree_DirtyList().empty()) << "a solid instance waits for its tree entry";

    Delete(i);
    EXPECT_TRUE(object->m_instances.empty());
    EXPECT_TRUE(parent->m_instances.empty());
    EXPECT_TRUE(CollisionTree_DirtyList().empty());
}

TEST_F(InstanceTest, TheDirtyListHoldsEachInstanceOnceMostRecentlyMarkedFirst)
{
    Object_Add(0, "obj_plain");  // instances of no object never enter a tree
    CInstance* a = Make(0, 0);
    CInstance* b = Make(0, 0);
    a->SetSolid(true);
    b->SetSolid(true);
    EXPECT_EQ(CollisionTree_DirtyList(), (std::vector<CInstance*>{b, a}));
    a->SetPosition(5, 5);
    EXPECT_EQ(CollisionTree_DirtyList(), (std::vector<CInstance*>{a, b})) << "marked again: moved to the front";
    Make(0, 0)->SetPosition(1, 1);
    EXPECT_EQ(CollisionTree_DirtyList().size(), 2u) << "an instance that takes no part in collisions waits for nothing";
    b->SetSolid(false);
    EXPECT_EQ(CollisionTree_DirtyList(), std::vector<CInstance*>{a}) << "no longer solid: out of the tree and the list";
    CollisionTree_FlushPending();
    EXPECT_TRUE(CollisionTree_DirtyList().empty());
}

TEST_F(InstanceTest, DirectionIsStoredWithinAFullTurn)
{
    const struct {
        float in, out;
    } cases[] = {{-90.0f, 270.0f}, {725.0f, 5.0f}, {360.0f, 0.0f}, {-720.0f, 0.0f}, {45.5f, 45.5f}};
    CInstance* i = Make(0, 0);
    for (const auto& c : cases) {
        i->SetDirection(c.in);
        EXPECT_EQ(i->m_direction, c.out) << c.in;
    }
}

TEST_F(InstanceTest, SpeedComponentsAndPolarMotionFollowEachOther)
{
    CInstance* i = Make(0, 0);
    i->SetHSpeed(3.0f);
    i->SetVSpeed(-4.0f);
    EXPECT_NEAR(i->m_direction, 53.1301f, 1e-3);
    EXPECT_EQ(i->m_speed, 5.0f);

    i->SetDirection(90.0f);
    i->SetSpeed(2.0f);
    EXPECT_EQ(i->m_hspeed, 0.0f) << "snapped to the nearest integer";
    EXPECT_EQ(i->m_vspeed, -2.0f);

    i->SetHSpeed(0.0f);
    i->SetVSpeed(3.0f);
    EXPECT_EQ(i->m_direction, 270.0f);

    i->AddMotion(0.0f, 4.0f);
    EXPECT_EQ(i->m_hspeed, 4.0f);
    EXPECT_EQ(i->m_speed, 5.0f);
}

TEST_F(InstanceTest, FrictionStopsAtZeroAndGravityAccelerates)
{
    CInstance* i = Make(0, 0);
    i->SetDirection(0.0f);
    i->SetSpeed(3.0f);
    i->m_friction = 1.0f;
    i->ApplyFrictionAndGravity();
    EXPECT_EQ(i->m_speed, 2.0f);
    EXPECT_EQ(i->m_hspeed, 2.0f);
    i->m_friction = 5.0f;
    i->ApplyFrictionAndGravity();
    EXPECT_EQ(i->m_speed, 0.0f) << "friction never reverses the motion";
    EXPECT_EQ(i->m_hspeed, 0.0f);

    i->m_friction = 0.0f;
    i->m_gravity = 0.5f;
    i->ApplyFrictionAndGravity();
    i->ApplyFrictionAndGravity();
    EXPECT_NEAR(i->m_vspeed, 1.0f, 1e-6) << "gravity direction 270 pulls down";
    EXPECT_EQ(i->m_direction, 270.0f);
}

TEST_F(InstanceTest, SettersOnlyDirtyTheBoxWhenTheValueChanges)
{
    CInstance* i = Make(5, 5);
    i->m_instFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    i->SetPosition(5, 5);
    i->SetImageXScale(1.0f);
    i->SetMaskIndex(i->m_maskIndex);
    EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY);
    i->SetPosition(kNaN, 5);
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY);
    i->m_instFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    i->SetPosition(kNaN, 5);
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) << "a NaN always counts as a change";
}

TEST_F(InstanceTest, NaNImageAngleRaisesAndKeepsTheAngle)
{
    CInstance* i = Make(0, 0);
    i->SetImageAngle(30.0f);
    EXPECT_EQ(RaisedMessage([&] { i->SetImageAngle(kNaN); }), "Attempting to set image angle to NaN");
    EXPECT_EQ(i->m_imageAngle, 30.0f);

    ErrorSuppressGuard suppress;
    i->SetImageAngle(kNaN);
    EXPECT_TRUE(std::isnan(i->m_imageAngle)) << "with errors suppressed the call goes on";
}

TEST_F(InstanceTest, AlarmsOutsideTheTwelveAreIgnored)
{
    CInstance* i = Make(0, 0);
    i->SetAlarm(11, 30);
    i->SetAlarm(12, 99);
    i->SetAlarm(-1, 99);
    EXPECT_EQ(i->GetAlarm(11), 30);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
}

TEST_F(InstanceTest, ChangingSpriteResetsAnImageIndexPastItsFrames)
{
    const int32_t three = AddSprite(8, 8, 0, 0, SPRITE_COLLISION_BOX, 3);
    const int32_t driven = AddSprite(8, 8, 0, 0, SPRITE_COLLISION_BOX, 2);
    Sprite_Lookup(driven)->m_framesTrackKeyCount = 2;
    Sprite_Lookup(driven)->m_framesTrackFirstKeyStart = 4.0f;
    CInstance* i = Make(0, 0);
    i->SetSprite(three);
    i->m_imageIndex = 2.5f;
    i->m_pendingImageAdvance = 1.0f;
    i->SetSprite(driven);
    EXPECT_EQ(i->m_imageIndex, 0.0f);
    EXPECT_EQ(i->m_sequencePosition, 4.0f) << "a frames-track sprite restarts at its first key";
    EXPECT_EQ(i->m_pendingImageAdvance, 0.0f);
    EXPECT_EQ(i->GetImageNumber(), 2);
    i->m_imageIndex = 1.5f;
    i->SetSprite(three);
    EXPECT_EQ(i->m_imageIndex, 1.5f) << "an index within the new frames stays";
}

TEST_F(InstanceTest, SkeletalImageIndexFollowsAChangedFrameCount)
{
    CSkeletonData data;
    data.frameCount = 10;
    const int32_t skeletal = AddSprite(8, 8, 0, 0);
    Sprite_Lookup(skeletal)->m_type = SPRITE_TYPE_SKELETAL;
    Sprite_Lookup(skeletal)->m_pSkeletonData = &data;
    CInstance* i = Make(0, 0);
    i->SetSprite(skeletal);
    i->m_imageIndex = 5.0f;
    EXPECT_EQ(i->GetImageIndex(), 5.0f);
    data.frameCount = 20;
    EXPECT_EQ(i->GetImageIndex(), 10.0f) << "the index keeps its place in the animation";
    EXPECT_EQ(i->GetImageNumber(), 20);
}

TEST_F(InstanceTest, ActivationIsRecordedForTheFrame)
{
    CInstance* i = Make(0, 0);
    PendingChangeLists& pending = PendingChanges_Get();
    i->Deactivate();
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_TRUE(pending.activationChanged.count(i));
    EXPECT_TRUE(pending.activeListChanged && pending.drawListChanged);

    CRoom room;
    Room_SetCurrent(&room);
    room.AddInstance(i);
    room.ApplyActivationChanges();
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST);
    EXPECT_EQ(room.m_pFirstActive, nullptr);
    EXPECT_EQ(room.m_pFirstDeactivated, i);

    PendingChanges_Clear();
    i->Activate();
    EXPECT_TRUE(pending.activationChanged.count(i));
    room.ApplyActivationChanges();
    EXPECT_EQ(room.m_pFirstActive, i);
    EXPECT_EQ(room.m_activeCount, 1);
    room.RemoveInstance(i);
    EXPECT_EQ(room.m_pFirstActive, nullptr);

    Delete(i);
    EXPECT_TRUE(pending.activationChanged.empty()) << "a freed instance leaves the pending changes";
}

TEST_F(InstanceTest, ChangeOfObjectMovesListsWhenApplied)
{
    CObjectDef* from = Object_Add(1, "obj_from");
    CObjectDef* to = Object_Add(2, "obj_to");
    to->m_flags = OBJECT_DEF_SOLID;
    CInstance* i = Make(0, 0, 1, true);
    i->ChangeObject(2);
    EXPECT_EQ(i->m_pObject, to);
    EXPECT_TRUE(i->m_instFlags & INSTANCE_FLAG_SOLID);
    EXPECT_EQ(from->m_instances, std::vector<CInstance*>{i}) << "lists move when the frame applies the change";
    EXPECT_EQ(PendingChanges_Get().objectChanged, std::vector<CInstance*>{i});

    CInstanceIterator iterator(2, nullptr, nullptr);
    EXPECT_EQ(iterator.Get(), i) << "a pending change already counts for the new object";

    i->ApplyObjectChange();
    EXPECT_TRUE(from->m_instances.empty());
    EXPECT_EQ(to->m_instances, std::vector<CInstance*>{i});
    EXPECT_FALSE(i->m_instFlags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING);
}

TEST_F(InstanceTest, PathPositionsAreClamped)
{
    CInstance* i = Make(0, 0);
    EXPECT_EQ(i->m_pPath, nullptr);
    i->SetPathPosition(1.5f);
    i->SetPathPreviousPosition(-2.0f);
    ASSERT_NE(i->m_pPath, nullptr);
    EXPECT_EQ(i->m_pPath->pathPosition, 1.0f);
    EXPECT_EQ(i->m_pPath->pathPositionPrevious, 0.0f);
    EXPECT_EQ(i->m_pPath->timelineSpeed, 1.0f) << "the record starts from its defaults";
}

TEST_F(InstanceTest, WithListAppendsAndRejoins)
{
    CInstance* a = Make(0, 0);
    CInstance* b = Make(0, 0);
    EXPECT_FALSE(a->RejoinWithList());
    b->AppendToWithList();
    EXPECT_TRUE(a->RejoinWithList()) << "already in: moved to the tail";
    EXPECT_EQ(WithList_First(), b);
    EXPECT_EQ(WithList_Next(b), a);
    EXPECT_EQ(WithList_Next(a), nullptr);
    Delete(b);
    EXPECT_EQ(WithList_First(), a) << "a freed instance leaves the list";
}

TEST_F(InstanceTest, FreeingTheIdMapDeletesEveryInstance)
{
    CObjectDef* object = Object_Add(8, "obj_many");
    for (int32_t n = 0; n < 3; ++n) Instance_AddToIdTable(new CInstance(0, 0, 100500 + n, 8, true));
    EXPECT_EQ(InstanceIdMap_Find(100501)->m_id, 100501);
    EXPECT_EQ(InstanceIdMap_Find(-1), nullptr);
    EXPECT_EQ(object->m_instances.size(), 3u);
    InstanceIdMap_FreeAll();
    EXPECT_EQ(InstanceIdMap_Count(), 0);
    EXPECT_TRUE(object->m_instances.empty()) << "each deleted instance left its object";
}

// Instances that the collector frees leave the world on the main thread.
class InstanceCollectorTest : public CollectorTest {
protected:
    void TearDown() override
    {
        CollectorTest::TearDown();
        PendingChanges_Clear();
        CollisionTree_Reset();
        Object_FreeAll();
    }
};

TEST_F(InstanceCollectorTest, CollectedInstanceLeavesItsObjectAndTree)
{
    GC_SetThreadSetting(false);
    CObjectDef* object = Object_Add(5, "obj_temp");
    object->m_flags = OBJECT_DEF_SOLID | OBJECT_DEF_RESET_MARK;
    auto* instance = new CInstance(0, 0, 100001, 5, true);
    instance->UpdateCollisionTree(instance->m_bbox);
    ASSERT_TRUE(CollisionTree_Get(0)->Contains(instance));
    CWeakRef* watch = Watch(instance);
    GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    ASSERT_TRUE(Collected(watch));
    EXPECT_TRUE(object->m_instances.empty());
    EXPECT_EQ(CollisionTree_Get(0)->Count(), 0);
    EXPECT_TRUE(CollisionTree_DirtyList().empty());
}

TEST_F(InstanceCollectorTest, KeptInstanceKeepsItsSequenceInstance)
{
    auto* instance = new CInstance(0, 0, 100002, -1, false);
    Keep(instance);
    KVObjectBase* sequence = NewStruct();
    instance->m_pSequenceInstance = sequence;
    GC_WriteBarrier(instance, sequence);
    CWeakRef* watch = Watch(sequence);
    GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    EXPECT_FALSE(Collected(watch));
    Release(instance);
}

}  // namespace
}  // namespace brennik::test
