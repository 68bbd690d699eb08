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
#include "runtime/physics_object.h"
#include "runtime/skeleton_instance.h"
#include "runtime/variable_names.h"
#include "typed_buffer_fixture.h"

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

class InstancePathTest : public InstanceWorldTest {
protected:
    void SetUp() override
    {
        InstanceWorldTest::SetUp();
        auto* path = new CPath();
        path->AddPoint(0, 0, 100);
        path->AddPoint(100, 0, 100);
        m_path = PathAsset_Add(path);
    }
    int32_t m_path = -1;
};

TEST_F(InstancePathTest, NegativeScaleStopsThePathAtOnce)
{
    CInstance* i = Make(5, 5);
    i->StartPath(m_path, 4.0f, -1.0f, 0.0f, false, PATH_ACTION_STOP);
    EXPECT_EQ(i->PathRecord()->pathIndex, -1);
    i->StartPath(99, 4.0f, 1.0f, 0.0f, false, PATH_ACTION_STOP);
    EXPECT_EQ(i->PathRecord()->pathIndex, -1) << "a missing path is stopped too";
}

TEST_F(InstancePathTest, AbsolutePathPlacesTheInstanceAndFollowsIt)
{
    CInstance* i = Make(50, 50);
    i->StartPath(m_path, 10.0f, 1.0f, 0.0f, false, PATH_ACTION_STOP);
    EXPECT_EQ(i->m_x, 0.0f);
    EXPECT_EQ(i->m_y, 0.0f);
    EXPECT_FALSE(i->AdvancePath());
    EXPECT_FLOAT_EQ(i->PathRecord()->pathPosition, 0.1f);
    EXPECT_FLOAT_EQ(i->m_x, 10.0f);
    EXPECT_EQ(i->m_direction, 0.0f);
    EXPECT_EQ(i->m_speed, 0.0f) << "the path moves the instance, not its speed";
    EXPECT_EQ(i->m_hspeed, 0.0f);
}

TEST_F(InstancePathTest, EndActions)
{
    struct Case {
        int32_t action;
        float position, speed;  // after the step past the end
        int32_t index;
        float x;
    };
    const Case cases[] = {
        {PATH_ACTION_STOP, 1.0f, 60.0f, 0, 100.0f},
        {PATH_ACTION_RESTART, 0.0f, 60.0f, 0, 0.0f},
        {PATH_ACTION_CONTINUE, 0.0f, 60.0f, 0, 100.0f},
        {PATH_ACTION_REVERSE, 1.0f, -60.0f, 0, 100.0f},
    };
    for (const Case& c : cases) {
        CInstance* i = Make(0, 0);
        i->StartPath(m_path, 60.0f, 1.0f, 0.0f, false, c.action);
        EXPECT_FALSE(i->AdvancePath());
        EXPECT_TRUE(i->AdvancePath()) << "the step past the end reports it, action " << c.action;
        const CInstancePath* p = i->PathRecord();
        EXPECT_EQ(p->pathPosition, c.position) << "no overshoot is carried over, action " << c.action;
        EXPECT_EQ(p->pathSpeed, c.speed) << c.action;
        EXPECT_EQ(p->pathIndex, c.action == PATH_ACTION_STOP ? -1 : m_path) << c.action;
        EXPECT_FLOAT_EQ(i->m_x, c.x) << c.action;
    }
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

// Every field of the save form, set to a value that differs from its default.
void FillRecord(CInstance* i)
{
    i->m_instFlags |= INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_TIMELINE_RUNNING | INSTANCE_FLAG_ON_LAYER;
    i->m_spriteIndex = 3;
    i->m_imageIndex = 1.5f;
    i->m_imageSpeed = 0.5f;
    i->m_imageXScale = -2.0f;
    i->m_imageYScale = 3.0f;
    i->m_imageAngle = 45.0f;
    i->m_imageAlpha = 0.25f;
    i->m_imageBlend = 0x123456;
    i->m_maskIndex = 4;
    i->m_depth = -7.0f;
    i->m_x = 1;
    i->m_y = 2;
    i->m_xStart = 3;
    i->m_yStart = 4;
    i->m_xPrevious = 5;
    i->m_yPrevious = 6;
    i->m_direction = 7;
    i->m_speed = 8;
    i->m_friction = 9;
    i->m_gravityDirection = 10;
    i->m_gravity = 11;
    i->m_hspeed = 12;
    i->m_vspeed = 13;
    i->m_bbox = {14, 15, 16, 17};
    i->m_instFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) i->SetAlarm(n, 100 + n);
    i->SetPathIndex(2);
    i->SetPathPosition(0.25f);
    i->SetPathPreviousPosition(0.125f);
    i->SetPathSpeed(3);
    i->SetPathScale(2);
    i->SetPathOrientation(90);
    i->SetPathEndAction(PATH_ACTION_REVERSE);
    i->SetPathXStart(40);
    i->SetPathYStart(41);
    i->SetTimelineIndex(5);
    i->SetTimelinePreviousPosition(6);
    i->SetTimelinePosition(7);
    i->SetTimelineSpeed(2);
    i->m_layer = 12;
}

// The float fields of the save form, in one order.
std::vector<float> FloatFields(const CInstance* i)
{
    return {i->m_imageIndex, i->m_imageSpeed, i->m_imageXScale, i->m_imageYScale, i->m_imageAngle,
            i->m_imageAlpha, i->m_depth,      i->m_x,           i->m_y,           i->m_xStart,
            i->m_yStart,     i->m_xPrevious,  i->m_yPrevious,   i->m_direction,   i->m_speed,
            i->m_friction,   i->m_gravityDirection, i->m_gravity, i->m_hspeed,    i->m_vspeed,
            i->m_bbox.left,  i->m_bbox.top,   i->m_bbox.right,  i->m_bbox.bottom};
}

void ExpectSameRecord(const CInstance* a, const CInstance* b)
{
    EXPECT_EQ(a->m_id, b->m_id);
    EXPECT_EQ(a->m_objectIndex, b->m_objectIndex);
    EXPECT_EQ(a->m_spriteIndex, b->m_spriteIndex);
    const std::vector<float> fa = FloatFields(a);
    const std::vector<float> fb = FloatFields(b);
    for (size_t n = 0; n < fa.size(); ++n) EXPECT_EQ(fa[n], fb[n]) << "float field " << n;
    EXPECT_EQ(a->m_imageBlend, b->m_imageBlend);
    EXPECT_EQ(a->m_maskIndex, b->m_maskIndex);
    EXPECT_EQ(a->m_layer, b->m_layer);
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) EXPECT_EQ(a->GetAlarm(n), b->GetAlarm(n)) << "alarm " << n;
    ASSERT_NE(b->m_pPath, nullptr);
    const CInstancePath& pa = *a->m_pPath;
    const CInstancePath& pb = *b->m_pPath;
    EXPECT_EQ(pa.pathIndex, pb.pathIndex);
    EXPECT_EQ(pa.pathPosition, pb.pathPosition);
    EXPECT_EQ(pa.pathPositionPrevious, pb.pathPositionPrevious);
    EXPECT_EQ(pa.pathSpeed, pb.pathSpeed);
    EXPECT_EQ(pa.pathScale, pb.pathScale);
    EXPECT_EQ(pa.pathOrientation, pb.pathOrientation);
    EXPECT_EQ(pa.pathEndAction, pb.pathEndAction);
    EXPECT_EQ(pa.pathXStart, pb.pathXStart);
    EXPECT_EQ(pa.pathYStart, pb.pathYStart);
    EXPECT_EQ(pa.timelineIndex, pb.timelineIndex);
    EXPECT_EQ(pa.timelinePositionPrevious, pb.timelinePositionPrevious);
    EXPECT_EQ(pa.timelinePosition, pb.timelinePosition);
    EXPECT_EQ(pa.timelineSpeed, pb.timelineSpeed);
}

TEST_F(InstanceTest, SerialisedInstanceReadsBackEveryField)
{
    Object_Add(6, "obj_saved");
    CInstance* source = Make(0, 0, 6, false);
    FillRecord(source);
    const int32_t score = Variable_FindOrAddSlot("e4a_score");
    const int32_t name = Variable_FindOrAddSlot("e4a_name");
    RValue_SetReal(source->OwnVariable(score), 42.5);
    RValue_SetString(source->OwnVariable(name), "hero");

    TypedTestBuffer buffer;
    ASSERT_TRUE(source->Serialise(&buffer));
    CInstance* reader = Make(0, 0);
    reader->m_instFlags &= ~INSTANCE_FLAG_ON_LAYER;
    ASSERT_TRUE(reader->Deserialise(&buffer, false));
    EXPECT_EQ(buffer.position, buffer.bytes.size());

    ExpectSameRecord(source, reader);
    EXPECT_EQ(reader->m_pObject, source->m_pObject);
    EXPECT_EQ(reader->m_instFlags & ~INSTANCE_FLAG_ON_LAYER, source->m_instFlags & ~INSTANCE_FLAG_ON_LAYER);
    EXPECT_FALSE(reader->m_instFlags & INSTANCE_FLAG_ON_LAYER) << "the reader keeps its own on-layer bit";
    EXPECT_EQ(reader->m_knownFrameCount, -1.0f);
    ASSERT_NE(reader->FindVariable(score), nullptr);
    EXPECT_EQ(reader->FindVariable(score)->real, 42.5);
    EXPECT_STREQ(RValue_TextOrEmpty(reader->FindVariable(name)), "hero");
}

TEST_F(InstanceTest, SaveFormStartsWithIdFlagsAndObject)
{
    CInstance* i = Make(0, 0);
    i->m_id = 100042;
    i->m_instFlags = INSTANCE_FLAG_VISIBLE;
    TypedTestBuffer buffer;
    ASSERT_TRUE(i->Serialise(&buffer));
    EXPECT_EQ(buffer.Hex().substr(0, 35), "ca 86 01 00 10 00 00 00 00 00 00 00");
    // id, flags, object, sprite, 6 + 1 + 1 + 1 + 14 + 3 words, persistent, visible, 12 alarms, no path
    // record, layer, no variables.
    EXPECT_EQ(buffer.bytes.size(), 4u * (4 + 26 + 2 + 12 + 1 + 1 + 1));
}

TEST_F(InstanceTest, CutSaveFormIsRefused)
{
    CInstance* source = Make(0, 0);
    FillRecord(source);
    TypedTestBuffer buffer;
    ASSERT_TRUE(source->Serialise(&buffer));
    buffer.bytes.resize(buffer.bytes.size() / 2);
    CInstance* reader = Make(0, 0);
    EXPECT_FALSE(reader->Deserialise(&buffer, false));
}

TEST_F(InstanceTest, CopyTakesStateAndVariablesInFreshCells)
{
    CObjectDef* object = Object_Add(3, "obj_copy");
    CInstance* source = Make(0, 0, 3, true);
    FillRecord(source);
    const int32_t id = Variable_FindOrAddSlot("e4a_copied");
    RValue_SetReal(source->OwnVariable(id), 7.0);
    CInstance* copy = Make(0, 0);
    copy->CopyFrom(source, true);

    ExpectSameRecord(source, copy);
    EXPECT_EQ(object->m_instances.size(), 2u);
    ASSERT_NE(copy->FindVariable(id), nullptr);
    EXPECT_NE(copy->FindVariable(id), source->FindVariable(id));
    RValue_SetReal(copy->FindVariable(id), 8.0);
    EXPECT_EQ(source->FindVariable(id)->real, 7.0);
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

class InstancePhysicsTest : public InstanceWorldTest {
protected:
    void SetUp() override
    {
        InstanceWorldTest::SetUp();
        m_object = Object_Add(4, "obj_ball");
        m_object->m_spriteIndex = AddSprite(8, 8, 4, 4);
        m_object->m_usesPhysics = true;
        m_room.m_pPhysicsWorld = &m_world;
    }
    CObjectDef* m_object = nullptr;
    CPhysicsWorld m_world;
    CRoom m_room;
};

TEST_F(InstancePhysicsTest, ShapesBecomeBodiesOrClearErrors)
{
    CInstance* none = Make(0, 0, 4);
    none->InitPhysics(&m_room);
    EXPECT_EQ(none->m_pPhysicsObject, nullptr) << "no vertices: nothing is made";

    m_object->m_physics.SetCircle(0);
    m_object->m_physics.AddPoint(1, 2);
    CInstance* corrupt = Make(0, 0, 4);
    EXPECT_EQ(RaisedMessage([&] { corrupt->InitPhysics(&m_room); }), "Corrupt shape data for obj_ball\n");

    m_object->m_physics.AddPoint(5, 0);
    CInstance* stretched = Make(0, 0, 4);
    stretched->SetImageXScale(2.0f);
    EXPECT_EQ(RaisedMessage([&] { stretched->InitPhysics(&m_room); }),
              "Image scale for physics object using circle collision should not vary across axes: obj_ball\n");
    EXPECT_EQ(m_world.BodyCount(), 0);

    CInstance* circle = Make(0, 0, 4);
    circle->SetImageXScale(2.0f);
    circle->SetImageYScale(2.0f);
    circle->InitPhysics(&m_room);
    ASSERT_NE(circle->m_pPhysicsObject, nullptr);
    EXPECT_FLOAT_EQ(circle->m_pPhysicsObject->m_fixture.m_radius, 0.1f * 5 * 2);
    EXPECT_EQ(circle->m_pPhysicsObject->m_offsetX, -2.0f);

    m_object->m_physics.SetPolygon(PHYSICS_SHAPE_BOX);
    m_object->m_physics.AddPoint(0, 0);
    m_object->m_physics.AddPoint(10, 0);
    m_object->m_physics.AddPoint(10, 20);
    CInstance* mirrored = Make(0, 0, 4);
    mirrored->SetImageXScale(-1.0f);
    mirrored->InitPhysics(&m_room);
    ASSERT_NE(mirrored->m_pPhysicsObject, nullptr);
    const auto& points = mirrored->m_pPhysicsObject->m_fixture.m_points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[0].x, -1.0f) << "a mirrored shape is walked backwards";
    EXPECT_FLOAT_EQ(points[0].y, 2.0f);
    EXPECT_EQ(m_world.BodyCount(), 2);
    Delete(mirrored);
    EXPECT_EQ(m_world.BodyCount(), 1) << "a freed instance frees its body";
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
    object->m_flags = OBJECT_DEF_SOLID;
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
