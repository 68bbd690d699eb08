// Objects from "OBJT": inherited events, the internal object, the per-event
// object lists and collision marking; rooms from "ROOM" and the entries the
// loader refuses.
#include <gtest/gtest.h>

#include <limits>

#include "runtime/instance.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::WorldTest;

void Nothing(KVObjectBase*, KVObjectBase*) {}

class WorldObjectsTest : public WorldTest {};

TEST_F(WorldObjectsTest, ChildrenInheritTheNearestHandlerAndKeepTheirOwn)
{
    const int32_t grandStep = AddEvent("bsl_Object_G_Step_0", &Nothing);
    const int32_t grandDraw = AddEvent("bsl_Object_G_Draw_0", &Nothing);
    const int32_t childStep = AddEvent("bsl_Object_C_Step_0", &Nothing);
    m_writer.AddObject({.name = "G", .events = {{EVENT_STEP, 0, grandStep}, {EVENT_DRAW, 0, grandDraw}}});
    m_writer.AddObject({.name = "P", .parent = 0});
    m_writer.AddObject({.name = "C", .parent = 1, .events = {{EVENT_STEP, 0, childStep}}});
    m_writer.AddObject({.name = "Alarmed", .events = {{EVENT_ALARM, 3, -1}}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;

    const CObjectDef* child = Object_FindByIndex(2);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0)->m_owner, 2);
    EXPECT_EQ(child->GetEvent(EVENT_DRAW, 0)->m_owner, 0) << "the grandparent's Draw, through P";
    EXPECT_EQ(child->GetEvent(EVENT_DRAW, 0), Object_FindByIndex(0)->GetEvent(EVENT_DRAW, 0)) << "one shared handler";
    EXPECT_EQ(child->m_pParent, Object_FindByIndex(1));
    EXPECT_TRUE(child->HasAncestor(0));

    EXPECT_EQ(Object_EventList(EVENT_STEP, 0), (std::vector<int32_t>{0, 1, 2})) << "P lists its inherited Step";
    EXPECT_EQ(Object_EventList(EVENT_ALARM, 3), (std::vector<int32_t>{3})) << "an alarm without code is listed";
    EXPECT_TRUE(Object_EventList(EVENT_DRAW, 1).empty());
}

TEST_F(WorldObjectsTest, TheCountAndTheInternalObjectFollowTheEntryCount)
{
    for (int i = 0; i < 57; ++i) m_writer.AddObject({.name = "o" + std::to_string(i)});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(Object_Count(), 58);
    EXPECT_EQ(Object_InternalIndex(), 57);
    EXPECT_EQ(Object_FindByIndex(57)->m_name, "__KVInternalObject__57");
    std::vector<int32_t> listed;
    Object_ListIndices(&listed);
    EXPECT_EQ(listed.size(), 57u);
    EXPECT_EQ(Object_FindIndexByName("o12"), 12);
    EXPECT_EQ(Object_FindIndexByName("missing"), -1);
}

TEST_F(WorldObjectsTest, EntryFieldsGapsAndMissingParents)
{
    m_writer.AddObject({.name = "solid", .sprite = static_cast<int32_t>(0x80000005u), .visible = false,
                        .solid = true, .depth = -7, .persistent = true, .parent = 40, .mask = 3});
    m_writer.AddObjectGap();
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    const CObjectDef* o = Object_FindByIndex(0);
    EXPECT_EQ(o->m_spriteIndex, 5) << "bit 31 alone is dropped";
    EXPECT_EQ(o->m_flags & (OBJECT_DEF_SOLID | OBJECT_DEF_VISIBLE | OBJECT_DEF_PERSISTENT),
              OBJECT_DEF_SOLID | OBJECT_DEF_PERSISTENT);
    EXPECT_EQ(o->m_depth, -7.0f);
    EXPECT_EQ(o->m_maskIndex, 3);
    EXPECT_EQ(o->m_pParent, nullptr) << "a parent index naming no object";
    EXPECT_FALSE(Object_Exists(1)) << "an entry offset of 0 leaves the index free";
    EXPECT_FLOAT_EQ(o->m_physics.m_friction, 0.2f);
}

TEST_F(WorldObjectsTest, CollisionEventsWidenToDescendantsAndMarkBothSides)
{
    const int32_t hit = AddEvent("bsl_Object_A_Collision_P", &Nothing);
    const int32_t own = AddEvent("bsl_Object_A_Collision_Q", &Nothing);
    m_writer.AddObject({.name = "A", .events = {{EVENT_COLLISION, 1, hit}, {EVENT_COLLISION, 3, own}}});
    m_writer.AddObject({.name = "P"});
    m_writer.AddObject({.name = "K", .parent = 1});
    m_writer.AddObject({.name = "Q", .parent = 1});
    m_writer.AddObject({.name = "AChild", .parent = 0});
    ASSERT_TRUE(LoadWorld()) << m_loadError;

    const CObjectDef* a = Object_FindByIndex(0);
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 2), a->GetEvent(EVENT_COLLISION, 1)) << "P's child K";
    EXPECT_NE(a->GetEvent(EVENT_COLLISION, 3), a->GetEvent(EVENT_COLLISION, 1)) << "its own Q handler stays";
    const CObjectDef* aChild = Object_FindByIndex(4);
    EXPECT_EQ(aChild->GetEvent(EVENT_COLLISION, 2), a->GetEvent(EVENT_COLLISION, 1)) << "inherited widening";
    EXPECT_TRUE(Object_FindByIndex(1)->m_flags & OBJECT_DEF_COLLIDES);
    EXPECT_TRUE(a->m_flags & OBJECT_DEF_COLLIDES);
    EXPECT_EQ(CollisionPairs_Count(), 0) << "no managed or physics objects: no pairs";
}

TEST_F(WorldObjectsTest, AParentCycleIsCutSoEveryWalkUpTheParentsEnds)
{
    m_writer.AddObject({.name = "A", .parent = 1});
    m_writer.AddObject({.name = "B", .parent = 0});
    m_writer.AddObject({.name = "C", .parent = 1});
    RoomEntry room{.name = "r"};
    room.instances = {PlacedInstanceEntry{.object = 2, .id = 100001}};
    m_writer.AddRoom(room);
    m_writer.header.lastInstanceId = 100001;
    ASSERT_TRUE(LoadWorld()) << m_loadError;

    const CObjectDef* a = Object_FindByIndex(0);
    const CObjectDef* b = Object_FindByIndex(1);
    const CObjectDef* c = Object_FindByIndex(2);
    EXPECT_EQ(a->m_pParent, nullptr) << "the first object of the cycle becomes a root";
    EXPECT_EQ(b->m_pParent, a);
    EXPECT_EQ(c->m_pParent, b);
    EXPECT_FALSE(a->HasAncestor(1));
    EXPECT_TRUE(c->HasAncestor(0));

    EnterRoom(0);  // the instance joins the lists of C and its ancestors
    EXPECT_EQ(a->m_instances.size(), 1u);
    EXPECT_EQ(b->m_instances.size(), 1u);
    EXPECT_EQ(c->m_ownInstances.size(), 1u);
}

TEST_F(WorldObjectsTest, HeaderBit57AsksForCollisionPairs)
{
    const int32_t hit = AddEvent("bsl_Object_A_Collision_B", &Nothing);
    m_writer.AddObject({.name = "A", .events = {{EVENT_COLLISION, 1, hit}}});
    m_writer.AddObject({.name = "B"});
    m_writer.header.optionFlags = uint64_t{1} << 57;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(CollisionPairs_Count(), 1);
    EXPECT_TRUE(CollisionPairs_Contains(1, 0));
}

// Whole-number gravity from any float the file holds: beyond the int32 range
// it is clamped, NaN is 0.
TEST_F(WorldObjectsTest, RoomGravityBeyondTheIntegerRangeIsClamped)
{
    m_writer.header.version = 15;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_writer.AddRoom({.name = "r0", .physicsWorld = true, .gravityX = 2.3e20f, .gravityY = -4e31f});
    m_writer.AddRoom({.name = "r1", .physicsWorld = true, .gravityX = nan, .gravityY = 4e31f});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EXPECT_EQ(Room_Get(0)->m_physicsGravityX, INT32_MAX);
    EXPECT_EQ(Room_Get(0)->m_physicsGravityY, INT32_MIN);
    EXPECT_EQ(Room_Get(1)->m_physicsGravityX, 0);
    EXPECT_EQ(Room_Get(1)->m_physicsGravityY, INT32_MAX);
}

TEST_F(WorldObjectsTest, RoomEntriesGiveViewsInstancesFlagsAndPhysics)
{
    m_writer.header.version = 15;
    m_writer.AddObject({.name = "A"});
    RoomEntry room{.name = "r0", .caption = "Hello", .width = 800, .height = 600, .speed = 60, .flags = 0x0003};
    room.views = {RoomViewEntry{.enabled = true, .x = 10, .w = 320, .h = 240, .object = 0}};
    room.instances = {PlacedInstanceEntry{.x = 5, .y = 6, .object = 0, .id = 100001, .colour = 0x80FF0000u},
                      PlacedInstanceEntry{.x = 1, .object = -1, .id = 100002}};
    room.physicsWorld = true;
    room.gravityX = 9.8f;
    room.gravityY = -0.5f;
    m_writer.AddRoom(room);
    m_writer.AddRoom({.name = "r1", .flags = 0x0004, .entryVersion = 4, .creationOrder = {100007, 100003}});
    ASSERT_TRUE(LoadWorld()) << m_loadError;

    ASSERT_EQ(Room_Count(), 2);
    const CRoom* r0 = Room_Get(0);
    EXPECT_EQ(r0->m_name, "r0");
    EXPECT_EQ(r0->m_caption, "Hello");
    EXPECT_EQ(r0->m_width, 800);
    EXPECT_TRUE(r0->m_enableViews && r0->m_clearViewportBackground && r0->m_clearDisplayBuffer);
    EXPECT_TRUE(r0->m_views[0].visible);
    EXPECT_EQ(r0->m_views[0].wview, 320.0f);
    EXPECT_EQ(r0->m_views[0].object, 0);
    EXPECT_FALSE(r0->m_views[1].visible);
    EXPECT_EQ(r0->m_physicsGravityX, 9);
    EXPECT_EQ(r0->m_physicsGravityY, 0);
    ASSERT_EQ(r0->m_placedInstances.size(), 2u);
    EXPECT_TRUE(r0->m_creationOrder.empty()) << "entry version 1 has no creation order";
    const CRoom* r1 = Room_Get(1);
    EXPECT_FALSE(r1->m_clearDisplayBuffer);
    EXPECT_EQ(r1->m_creationOrder, (std::vector<int32_t>{100007, 100003}));

    CRoom* running = EnterRoom(0);
    ASSERT_EQ(running->m_activeCount, 1) << "a record with a negative object makes nothing";
    CInstance* placed = running->m_pFirstActive;
    EXPECT_EQ(placed->m_id, 100001);
    EXPECT_EQ(placed->m_imageBlend, 0xFF0000u);
    EXPECT_NEAR(placed->m_imageAlpha, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(InstanceIdMap_Find(100001), placed);

    CRoom again;
    again.CopyFrom(Room_Get(0), false, true);
    EXPECT_EQ(again.m_activeCount, 0) << "a placed id that a live instance has is not made again";
}

struct BadRoom {
    const char* what;
    std::function<void(RoomEntry&)> shape;
    std::function<void(std::vector<uint8_t>&, const ChunkPlace&)> damage;
    const char* field;
};

TEST_F(WorldObjectsTest, MalformedEntriesAreLoadErrors)
{
    const BadRoom cases[] = {
        {"nine views", [](RoomEntry& r) { r.views.resize(9); }, nullptr, "room view count"},
        {"a room count past the chunk", [](RoomEntry&) {},
         [](std::vector<uint8_t>& f, const ChunkPlace& p) { brennik::test::WriteU32(f, p.payload, 0x10000); },
         "room count"},
        {"an instance count past the chunk", [](RoomEntry& r) { r.instances.resize(1); },
         [](std::vector<uint8_t>& f, const ChunkPlace& p) {
             uint32_t entry = brennik::test::ReadU32(f, p.payload + 4);
             uint32_t list = brennik::test::ReadU32(f, entry + 48);
             brennik::test::WriteU32(f, list, 0x7FFFFFFF);
         },
         "room instance count"},
    };
    for (const BadRoom& c : cases) {
        SCOPED_TRACE(c.what);
        m_writer = DataFileWriter();
        RoomEntry room{.name = "r"};
        c.shape(room);
        m_writer.AddRoom(room);
        if (c.damage) m_writer.Damage("ROOM", c.damage);
        EXPECT_FALSE(LoadWorld());
        EXPECT_NE(m_loadError.find(std::string("Bad ") + c.field + " in chunk ROOM"), std::string::npos) << m_loadError;
    }
}

TEST_F(WorldObjectsTest, NewIdsContinueFromTheHeader)
{
    m_writer.header.lastInstanceId = 100500;
    m_writer.AddObject({.name = "A"});
    m_writer.AddRoom({.name = "r"});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    EXPECT_EQ(room->CreateInstance(0, 0, 0)->m_id, 100501);
    EXPECT_EQ(room->AddPlacedInstance(0, 0, 0), 100502);
}

}  // namespace

#include "runtime/builtin_variables.h"
#include "runtime/variable_lookup.h"
#include "runtime/variable_names.h"

namespace {

TEST_F(WorldObjectsTest, VariableNamesResolveForTheDebugger)
{
    const int32_t hp = Variable_FindOrAdd("hp_for_watch");
    EXPECT_EQ(Variable_FindIdByName("hp_for_watch", 1), hp);
    EXPECT_EQ(Variable_FindIdByName("hp_for_watch", 3), -1) << "kind 3 looks in no table";
    Variable_BuiltIn_Add("probe_builtin", nullptr, nullptr, 0);
    const int32_t builtin = Variable_BuiltIn_Find("probe_builtin");
    ASSERT_GE(builtin, 0);
    EXPECT_EQ(Variable_FindIdByName("probe_builtin", 3), builtin) << "built-ins whatever the kind";
    EXPECT_EQ(Variable_FindIdByName("never_named_anywhere", 1), -1);
}

}  // namespace
