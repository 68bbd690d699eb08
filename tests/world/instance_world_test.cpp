// The world's halves of the instance record: paths and motion along them,
// the save form and copies, and physics bodies made from the object's shape.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/instance.h"
#include "runtime/instance_fixture.h"
#include "physics/physics_object.h"
#include "runtime/typed_buffer_fixture.h"
#include "runtime/variable_names.h"

namespace brennik::test {
namespace {

using InstanceTest = InstanceWorldTest;

class InstancePathTest : public InstanceWorldTest {
protected:
    void SetUp() override
    {
        InstanceWorldTest::SetUp();
        auto* path = new CPath();
        path->SetClosed(false);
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

}  // namespace
}  // namespace brennik::test
