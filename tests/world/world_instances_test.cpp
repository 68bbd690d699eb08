// Instances as scripts name them: the iterator over an id, the with-block
// and struct-target look-ups that ride on it, the remaining instance
// built-ins (nearest, furthest, copy, change, activation), and a script
// error inside an event handler, which ends at the handler, not in the step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/step_phases.h"
#include "runtime/code_object.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_builtins.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "world/cameras.h"
#include "world/instance_builtins.h"
#include "world/instance_operations.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/pending_changes.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::RaisedMessage;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::Value;
using brennik::test::WorldTest;

void PCreate(KVObjectBase* self, KVObjectBase*)
{
    RValue* hp = Struct_FindMember(self, "hp");
    Trace().push_back("Create " + Tag(Self(self)) +
                      (hp != nullptr ? " hp=" + std::to_string(static_cast<int>(RValue_ToReal(hp))) : ""));
}
void QStepRaises(KVObjectBase*, KVObjectBase*) { Error_Raise("boom %d", 7); }

// P (Create), its child C, an unrelated Q (a Step that raises); the room
// places P (10,10), C (50,50), Q (100,100), P (200,0).
class WorldInstancesTest : public WorldTest {
protected:
    void BuildFixture()
    {
        const int32_t create = AddEvent("bsl_Object_P_Create_0", &PCreate);
        const int32_t raise = AddEvent("bsl_Object_Q_Step_0", &QStepRaises);
        m_writer.AddObject({.name = "P", .events = {{EVENT_CREATE, 0, create}}});
        m_writer.AddObject({.name = "C", .parent = 0});
        m_writer.AddObject({.name = "Q", .events = {{EVENT_STEP, 0, raise}}});
        RoomEntry room{.name = "r"};
        room.instances = {PlacedInstanceEntry{.x = 10, .y = 10, .object = 0, .id = 100001},
                          PlacedInstanceEntry{.x = 50, .y = 50, .object = 1, .id = 100002},
                          PlacedInstanceEntry{.x = 100, .y = 100, .object = 2, .id = 100003},
                          PlacedInstanceEntry{.x = 200, .y = 0, .object = 0, .id = 100004}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100004;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        Trace().clear();
    }

    static std::vector<std::string> Walk(int32_t id, CInstance* self = nullptr, bool includeDeactivated = false)
    {
        std::vector<std::string> tags;
        for (CInstanceIterator it(id, self, nullptr, includeDeactivated); CInstance* i = it.Get(); it.Next()) {
            EXPECT_EQ(it.Get(), i) << "Get twice gives the same instance";
            tags.push_back(Tag(i));
        }
        return tags;
    }

    static CInstance* I(int32_t id) { return InstanceIdMap_Find(id); }

    static int32_t RefOf(void (*builtin)(RValue*, CInstance*, CInstance*, int, RValue*), CInstance* self,
                         std::vector<Value> args)
    {
        std::vector<RValue> raw;
        for (Value& v : args) raw.push_back(*v.get());
        Value result;
        builtin(result.get(), self, nullptr, static_cast<int>(raw.size()), raw.data());
        if (RValue_Kind(result.get()) == VALUE_REF) return Ref_Index(result.get());
        return RValue_Kind(result.get()) == VALUE_REAL ? static_cast<int32_t>(RValue_ToReal(result.get())) : 0;
    }
    static void Call(void (*builtin)(RValue*, CInstance*, CInstance*, int, RValue*), CInstance* self,
                     std::vector<Value> args)
    {
        RefOf(builtin, self, std::move(args));
    }
};

using Tags = std::vector<std::string>;

TEST_F(WorldInstancesTest, TheIteratorWalksEachIdFormInItsOrder)
{
    BuildFixture();
    const struct {
        int32_t id;
        Tags expected;
    } cases[] = {
        {0, {"P#100001", "C#100002", "P#100004"}},  // the parent's all-instances list, in the order they came
        {1, {"C#100002"}},
        {-3, {"P#100001", "C#100002", "Q#100003", "P#100004"}},
        {100003, {"Q#100003"}},
        {100099, {}},
        {9, {}},   // no such object
        {-4, {}},  // any other negative is an object index that finds nothing
        {-7, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Walk(c.id), c.expected) << "id " << c.id;
    EXPECT_EQ(Walk(INSTANCE_ID_SELF, I(100003)), Tags{"Q#100003"});
    EXPECT_EQ(Walk(INSTANCE_ID_GLOBAL), Tags{}) << "the global struct is no instance";

    Instance_Destroy(I(100004), false);
    I(100002)->Deactivate();
    EXPECT_EQ(Walk(0), (Tags{"P#100001"})) << "destroyed and deactivated instances are passed over";
    EXPECT_EQ(Walk(-3), (Tags{"P#100001", "Q#100003"}));
    EXPECT_EQ(Walk(100004), Tags{});
    Run_EndStage();
    EXPECT_EQ(Walk(0, nullptr, true), (Tags{"P#100001", "C#100002"})) << "deactivated ones last, when asked for";
    EXPECT_EQ(Walk(2, nullptr, true), (Tags{"Q#100003"}));

    I(100002)->Activate();
    EXPECT_EQ(Walk(0), (Tags{"P#100001", "C#100002"})) << "an activation pending until the stage ends counts";
    I(100003)->ChangeObject(1);
    EXPECT_EQ(Walk(0), (Tags{"P#100001", "C#100003", "C#100002"}))
        << "so does a pending change of object: the object's list, then changed objects, then pending activations";

    Room_SetCurrent(nullptr);
    EXPECT_EQ(Walk(-3), Tags{}) << "no room, no instances";
    Room_SetCurrent(m_running);
}

TEST_F(WorldInstancesTest, WithBlocksAndStructTargetsSeeTheRoomThroughTheIterator)
{
    BuildFixture();
    WithInstanceSource* source = WithInstances_Source();
    ASSERT_NE(source, nullptr) << "entering a room installs its lists";
    EXPECT_EQ(WithInstances_FindLive(100003), I(100003));
    std::vector<KVObjectBase*> ofP;
    source->ObjectInstances(0, &ofP);
    EXPECT_EQ(ofP, (std::vector<KVObjectBase*>{I(100001), I(100002), I(100004)}));
    EXPECT_TRUE(source->IsInstanceOf(I(100002), 0));
    EXPECT_FALSE(source->IsInstanceOf(I(100003), 0));

    Struct_SetReal(I(100002), "hp", 5.0, 0);
    Struct_SetReal(I(100003), "hp", 6.0, 0);
    Call(F_StructRemove, nullptr, {Value::Real(1), Value::String("hp")});
    EXPECT_FALSE(Struct_HasMember(I(100002), "hp")) << "an object index names its first instance";
    Call(F_StructRemove, nullptr, {Value::Real(100003), Value::String("hp")});
    EXPECT_FALSE(Struct_HasMember(I(100003), "hp")) << "an instance id names that instance";

    Value weak;
    RValue byId[] = {*Value::Real(100001).get()};
    F_WeakRefCreate(weak.get(), nullptr, nullptr, 1, byId);
    EXPECT_EQ(RValue_Kind(weak.get()), VALUE_OBJECT) << "a weak reference to an instance named by id";
}

TEST_F(WorldInstancesTest, NearestFurthestCopyAndChange)
{
    BuildFixture();
    EXPECT_EQ(RefOf(F_InstanceNearest, nullptr, {Value::Real(0), Value::Real(0), Value::Real(0)}), 100001);
    EXPECT_EQ(RefOf(F_InstanceFurthest, nullptr, {Value::Real(0), Value::Real(0), Value::Real(0)}), 100004);
    EXPECT_EQ(RefOf(F_InstanceNearest, nullptr, {Value::Real(99), Value::Real(99), Value::Real(-3)}), 100003);
    EXPECT_EQ(RefOf(F_InstanceNearest, nullptr, {Value::Real(0), Value::Real(0), Value::Real(100003)}),
              INSTANCE_ID_NOONE)
        << "only all and object indexes are searched";
    EXPECT_EQ(RefOf(F_InstanceFurthest, nullptr, {Value::Real(0), Value::Real(0), Value::Real(7)}), INSTANCE_ID_NOONE);

    const int32_t copy = RefOf(F_InstanceCopy, I(100004), {Value::Bool(true)});
    EXPECT_EQ(copy, 100005);
    ASSERT_NE(I(copy), nullptr);
    EXPECT_EQ(I(copy)->m_x, 200.0f);
    EXPECT_EQ(Trace(), Tags{"Create P#100005"});
    EXPECT_EQ(Walk(0).back(), "P#100005");
    Error_SetSuppressed(true);
    EXPECT_EQ(RefOf(F_InstanceCopy, nullptr, {Value::Bool(true)}), -1);
    EXPECT_STREQ(Error_LastText(), "instance_copy : source is not an instance");

    Instance_SetAllowDeprecated(false);
    Call(F_InstanceChange, I(100001), {Value::Real(2), Value::Bool(false)});
    EXPECT_STREQ(Error_LastText(), "Calling instance_change when it is marked as deprecated");
    EXPECT_EQ(I(100001)->m_pObject->m_index, 0);
    Error_ClearPending();
    Error_SetSuppressed(false);
    Instance_SetAllowDeprecated(true);
    Call(F_InstanceChange, I(100001), {Value::Real(2), Value::Bool(false)});
    EXPECT_EQ(Walk(2), (Tags{"Q#100003", "Q#100001"}));

    // Layers come later: every layer look-up misses.
    Error_SetSuppressed(true);
    EXPECT_EQ(RefOf(F_InstanceCreateLayer, nullptr, {Value::Real(0), Value::Real(0), Value::String("Instances"), Value::Real(0)}),
              INSTANCE_ID_NOONE);
    EXPECT_STREQ(Error_LastText(), "instance_create_layer :: specified layer \"Instances\" does not exist");
    Error_ClearPending();
    Error_SetSuppressed(false);
}

TEST_F(WorldInstancesTest, PositionBuiltinsActUnderThePointAndIdGetWalksTheActiveList)
{
    BuildFixture();
    const struct {
        int32_t n;
        int32_t id;
    } ids[] = {{0, 100001}, {3, 100004}, {-1, INSTANCE_ID_NOONE}, {4, INSTANCE_ID_NOONE}};
    for (const auto& c : ids) EXPECT_EQ(RefOf(F_InstanceIdGet, nullptr, {Value::Real(c.n)}), c.id) << c.n;

    GiveBoxMasks({I(100001), I(100002), I(100003), I(100004)});

    Error_SetSuppressed(true);
    Instance_SetAllowDeprecated(false);
    Call(F_PositionChange, nullptr, {Value::Real(55), Value::Real(55), Value::Real(2), Value::Bool(false)});
    EXPECT_STREQ(Error_LastText(), "Calling position_change when it is marked as deprecated");
    Error_ClearPending();
    Instance_SetAllowDeprecated(true);
    Call(F_PositionChange, nullptr, {Value::Real(55), Value::Real(55), Value::Real(9), Value::Bool(false)});
    EXPECT_STREQ(Error_LastText(), "Asking to change into non-existing object: 9");
    Error_ClearPending();
    Error_SetSuppressed(false);
    Call(F_PositionChange, nullptr, {Value::Real(55), Value::Real(55), Value::Real(2), Value::Bool(true)});
    EXPECT_EQ(I(100002)->m_objectIndex, 2) << "only the instance under the point changes";
    EXPECT_EQ(I(100001)->m_objectIndex, 0);
    EXPECT_TRUE(Trace().empty()) << "Q has no Create of its own";

    const int32_t destroyed = Instance_DestroyedCount();
    Call(F_PositionDestroy, nullptr, {Value::Real(500), Value::Real(500)});
    EXPECT_EQ(Instance_DestroyedCount(), destroyed);
    Call(F_PositionDestroy, nullptr, {Value::Real(15), Value::Real(15)});
    EXPECT_NE(I(100001)->m_instFlags & INSTANCE_FLAG_DESTROYED, 0u);
    EXPECT_EQ(I(100004)->m_instFlags & INSTANCE_FLAG_DESTROYED, 0u);
    EXPECT_EQ(Instance_DestroyedCount(), destroyed + 1);
}

TEST_F(WorldInstancesTest, CreateDepthCopiesTheStructBeforeCreate)
{
    BuildFixture();
    KVObjectBase* vars = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_SetReal(vars, "hp", 7.0, 0);
    Value structValue;
    RValue_SetObject(structValue.get(), vars);
    const int32_t id = RefOf(F_InstanceCreateDepth, nullptr,
                             {Value::Real(1), Value::Real(2), Value::Real(0), Value::Real(0), structValue});
    EXPECT_EQ(Trace(), Tags{"Create P#" + std::to_string(id) + " hp=7"});
}

TEST_F(WorldInstancesTest, InstanceBuiltinsRefuseWithTheirOwnTexts)
{
    BuildFixture();
    using Builtin = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);
    const Value r0 = Value::Real(0);
    struct Case {
        Builtin builtin;
        bool fromInstance;
        std::vector<Value> args;
        const char* raised;
    };
    const Case cases[] = {
        {F_InstanceCreateDepth, false, {r0, r0, r0}, "Insufficient arguments for instance_create_depth"},
        {F_InstanceCreateDepth, false, {r0, r0, r0, Value::Real(9)}, "Creating instance for non-existing object: 9"},
        {F_InstanceCreateDepth, false, {r0, r0, r0, r0, Value::Real(3)}, "argument 5 needs to be a struct"},
        {F_InstanceCreateLayer, false, {r0, r0, r0}, "Insufficient arguments for instance_create_layer"},
        {F_InstanceCreateLayer, false, {r0, r0, Value::Real(3), r0, Value::Real(3)}, "argument 5 needs to be a struct"},
        {F_InstanceCreateLayer, false, {r0, r0, Value::Real(3), r0},
         "instance_create_layer :: specified layer (3) does not exist"},
        {F_InstanceChange, false, {r0, Value::Bool(false)}, "instance_change() can only be called from an instance\n"},
        {F_InstanceChange, true, {Value::Real(9), Value::Bool(false)}, "Asking to change into non-existing object: 9"},
    };
    for (const Case& c : cases) {
        const std::string raised =
            RaisedMessage([&] { Call(c.builtin, c.fromInstance ? I(100001) : nullptr, c.args); });
        EXPECT_EQ(raised, c.raised);
    }
}

TEST_F(WorldInstancesTest, DeactivationAndActivationByObjectRegionAndAll)
{
    BuildFixture();
    Call(F_InstanceDeactivateObject, nullptr, {Value::Real(0)});
    EXPECT_EQ(Walk(-3), (Tags{"Q#100003"})) << "P and its child C";
    Run_EndStage();
    EXPECT_EQ(m_running->m_deactivatedCount, 3);
    Call(F_InstanceActivateObject, nullptr, {Value::Real(1)});
    EXPECT_EQ(Walk(0), (Tags{"C#100002"}));
    Call(F_InstanceActivateAll, nullptr, {});
    Run_EndStage();
    EXPECT_EQ(Walk(-3).size(), 4u);

    Call(F_InstanceDeactivateAll, I(100003), {Value::Bool(true)});
    Run_EndStage();
    EXPECT_EQ(Walk(-3), (Tags{"Q#100003"})) << "not me leaves self active";
    // Instances without sprite or mask are taken by their position, and so
    // is one whose sprite index names no sprite.
    I(100004)->m_spriteIndex = 42;
    Call(F_InstanceActivateRegion, nullptr,
         {Value::Real(0), Value::Real(0), Value::Real(60), Value::Real(60), Value::Bool(true)});
    Run_EndStage();
    EXPECT_EQ(Walk(0), (Tags{"P#100001", "C#100002"}));
    Call(F_InstanceActivateRegion, nullptr,
         {Value::Real(0), Value::Real(0), Value::Real(60), Value::Real(60), Value::Bool(false)});
    Run_EndStage();
    EXPECT_EQ(Walk(0), (Tags{"P#100001", "C#100002", "P#100004"}));
}

TEST_F(WorldInstancesTest, ObjectNamesComeFromTheObjectTable)
{
    BuildFixture();
    EXPECT_STREQ(Object_GetName(2), "Q");
    EXPECT_STREQ(Object_GetName(42), "<undefined>");
}

using WorldInstancesDeathTest = WorldInstancesTest;

// A script error in a Step handler is handed to the unhandled-exception
// path at the handler (the report names the event and the object), never
// thrown out of the phase to whoever runs the step.
TEST_F(WorldInstancesDeathTest, AnErrorInAHandlerIsHandledAtTheHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / "brennik_world_instances_handler_error.txt";
    std::filesystem::remove(output);
    EXPECT_EXIT(
        {
            BuildFixture();
            Console_SetOutputFile(output.c_str());
            Runtime_SetStarted(true);
            try {
                Run_StepEvents(EVENT_STEP_NORMAL);
            } catch (...) {
                std::_Exit(3);  // leaked out of the phase
            }
            std::_Exit(4);  // carried on as if nothing happened
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Step Event0 for object Q:\nboom 7"), std::string::npos) << text.str();
    std::filesystem::remove(output);
}

}  // namespace

namespace {

void Outside(KVObjectBase* self, KVObjectBase*) { Trace().push_back("outside " + Tag(Self(self))); }
void Intersect(KVObjectBase* self, KVObjectBase*) { Trace().push_back("intersect " + Tag(Self(self))); }
void OutsideView(KVObjectBase* self, KVObjectBase*) { Trace().push_back("view " + Tag(Self(self))); }

class WorldBoundaryTest : public WorldTest {
protected:
    void Build(bool viewsEnabled)
    {
        const int32_t outside = AddEvent("bsl_Object_O_Other_0", &Outside);
        const int32_t intersect = AddEvent("bsl_Object_O_Other_1", &Intersect);
        const int32_t view = AddEvent("bsl_Object_O_Other_40", &OutsideView);
        m_writer.AddObject({.name = "O",
                            .events = {{EVENT_OTHER, 0, outside}, {EVENT_OTHER, 1, intersect}, {EVENT_OTHER, 40, view}}});
        RoomEntry room{.name = "r", .width = 100, .height = 100};
        room.flags = viewsEnabled ? 1 : 0;
        room.views.resize(8);
        room.views[0].enabled = true;
        room.instances = {PlacedInstanceEntry{.x = 10, .y = 10, .object = 0, .id = 100001}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100001;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        Trace().clear();
    }
    // Moves the instance, runs the phase and gives what fired.
    static Tags StepAt(float x, float y)
    {
        Trace().clear();
        InstanceIdMap_Find(100001)->SetPosition(x, y);
        Run_BoundaryEvents();
        return Trace();
    }
};

TEST_F(WorldBoundaryTest, OutsideRoomFiresOncePerExitAndIntersectEveryStep)
{
    Build(false);
    const struct {
        float x, y;
        Tags fired;
    } steps[] = {
        {10, 10, {}},
        {-5, 10, {"outside O#100001", "intersect O#100001"}},
        {-6, 10, {"intersect O#100001"}},  // still out: the latch holds Outside Room back
        {50, 50, {}},
        {50, 101, {"outside O#100001", "intersect O#100001"}},  // out again after coming back
    };
    for (const auto& s : steps) EXPECT_EQ(StepAt(s.x, s.y), s.fired) << s.x << "," << s.y;
}

TEST_F(WorldBoundaryTest, ViewEventsNeedViewsEnabled)
{
    Build(false);
    EXPECT_EQ(StepAt(10, 10), Tags{}) << "views disabled: no Outside View";
}

TEST_F(WorldBoundaryTest, WithoutACameraAViewHasAnEmptyExtent)
{
    Build(true);
    Room_Current()->m_views[0].cameraID = -1;
    EXPECT_EQ(StepAt(10, 10), Tags{"view O#100001"});
    EXPECT_EQ(StepAt(0, 0), Tags{}) << "on the empty extent's only point";
}

TEST_F(WorldBoundaryTest, OutsideViewFollowsTheViewsCamera)
{
    Build(true);
    CCamera* camera = Camera_Manager().GetCamera(Room_Current()->m_views[0].cameraID);
    ASSERT_NE(camera, nullptr) << "entering the room gives its view a camera";
    EXPECT_TRUE(camera->roomInstance);
    camera->viewX = 100;
    camera->viewY = 0;
    camera->viewWidth = 640;
    camera->viewHeight = 360;
    camera->RebuildView();
    auto viewTags = [](float x, float y) {
        Tags tags;
        for (const std::string& t : StepAt(x, y))
            if (t.rfind("view ", 0) == 0) tags.push_back(t);
        return tags;
    };
    EXPECT_EQ(viewTags(50, 10), Tags{"view O#100001"});
    EXPECT_EQ(viewTags(150, 10), Tags{});
    EXPECT_EQ(viewTags(150, 370), Tags{"view O#100001"}) << "below the view";
    // A rotated view: the corners decide, not only the extent.
    camera->angle = 45;
    camera->RebuildView();
    EXPECT_EQ(viewTags(420, 180), Tags{}) << "the centre stays inside";
    EXPECT_EQ(viewTags(110, 5), Tags{"view O#100001"}) << "inside the extent but past a turned edge";
}

}  // namespace

namespace {

void Moment(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back("moment " + std::to_string(static_cast<int>(Self(self)->m_pPath->timelinePosition)));
}

class WorldTimelineTest : public WorldTest {
protected:
    void TearDown() override
    {
        TimeLine_FreeAll();
        WorldTest::TearDown();
    }
    // Moments at 0, 10 and 20 (each tracing the position it ran at) and
    // an instance running that timeline from `position` at `speed`.
    CInstance* Build(float position, float speed, bool loop)
    {
        const int32_t row = AddEvent("bsl_Timeline_t_moment", &Moment);
        m_writer.AddObject({.name = "T"});
        RoomEntry room{.name = "r"};
        room.instances = {PlacedInstanceEntry{.object = 0, .id = 100001}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100001;
        EXPECT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        auto* timeline = new CTimeLine();
        for (int32_t t : {0, 10, 20}) timeline->m_moments.push_back({t, Code_Get(Code_Add(row, 0))});
        CInstance* instance = InstanceIdMap_Find(100001);
        instance->SetTimelineIndex(TimeLine_Add(timeline));
        instance->SetTimelinePosition(position);
        instance->SetTimelineSpeed(speed);
        instance->m_instFlags |= INSTANCE_FLAG_TIMELINE_RUNNING | (loop ? INSTANCE_FLAG_TIMELINE_LOOPS : 0);
        Trace().clear();
        return instance;
    }
    static Tags Steps(int n)
    {
        Trace().clear();
        for (int i = 0; i < n; ++i) {
            Run_TimelineStep();
            Trace().push_back("|");
        }
        return Trace();
    }
};

TEST_F(WorldTimelineTest, MomentsRunForwardAndLoopBackToZero)
{
    CInstance* instance = Build(0, 10, true);
    EXPECT_EQ(Steps(4), (Tags{"moment 0", "|", "moment 10", "|", "moment 20", "|", "moment 0", "|"}));
    EXPECT_EQ(instance->m_pPath->timelinePosition, 10.0f);
}

TEST_F(WorldTimelineTest, MomentsRunBackwardAndStopWhenNotRunning)
{
    CInstance* instance = Build(25, -10, false);
    EXPECT_EQ(Steps(2), (Tags{"moment 25", "|", "moment 15", "|"})) << "the moments at 20, then at 10";
    instance->m_instFlags &= ~INSTANCE_FLAG_TIMELINE_RUNNING;
    EXPECT_EQ(Steps(1), Tags{"|"});
}

}  // namespace

namespace {

TEST_F(WorldInstancesTest, TheCollectorNeverFreesInstancesTheRoomRuns)
{
    GC_InitGlobalObject(false);
    BuildFixture();
    GC_Collect(4);
    ASSERT_NE(I(100003), nullptr);
    EXPECT_EQ(I(100003)->m_id, 100003) << "a freed instance would be read here";
    EXPECT_EQ(Walk(-3), (Tags{"P#100001", "C#100002", "Q#100003", "P#100004"}));

    Instance_Destroy(I(100004), false);
    Run_EndStage();
    GC_Collect(4);
    EXPECT_EQ(Walk(-3), (Tags{"P#100001", "C#100002", "Q#100003"}));
    GC_Shutdown();
}

}  // namespace
