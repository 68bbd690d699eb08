// The step's event phases over a loaded room: order, inheritance, alarms and
// the stamp rule; removal of destroyed instances after a stage; the async
// stage; and the event and alarm built-ins.
#include <gtest/gtest.h>

#include "data/containers/ds_map_index.h"
#include "net/async/async_events.h"
#include "runner/command_line.h"
#include "runner/step_phases.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "world/collision_tree.h"
#include "world/event_builtins.h"
#include "world/instance_builtins.h"
#include "world/instance_operations.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::Value;
using brennik::test::WorldTest;

bool s_spawnInAlarm = false;
std::vector<int32_t> s_asyncMaps;

void ACreate(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back("Create " + Tag(Self(self)));
    Self(self)->SetAlarm(0, 2);
}
void ABegin(KVObjectBase* self, KVObjectBase*) { Trace().push_back("Begin " + Tag(Self(self))); }
void AStep(KVObjectBase* self, KVObjectBase*) { Trace().push_back("Step " + Tag(Self(self))); }
void AEnd(KVObjectBase* self, KVObjectBase*) { Trace().push_back("End " + Tag(Self(self))); }
void BStep(KVObjectBase* self, KVObjectBase*) { Trace().push_back("BStep " + Tag(Self(self))); }
void AAlarm(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back("Alarm " + Tag(Self(self)));
    if (s_spawnInAlarm) {
        s_spawnInAlarm = false;
        CInstance* made = Instance_CreateAtDepth(0, 0, 0, 0);
        Trace().push_back("made " + Tag(made));
    }
}
void Networking(KVObjectBase* self, KVObjectBase*)
{
    const int32_t map = Async_GetCurrentMap();
    s_asyncMaps.push_back(map);
    Trace().push_back("Net " + Tag(Self(self)));
}
void NetworkingPosts(KVObjectBase* self, KVObjectBase* other)
{
    Networking(self, other);
    ExtIfc_PostAsyncEvent(-1, -1, 68);
}

class WorldStepTest : public WorldTest {
protected:
    // A (Create, Begin Step, Step, End Step, Alarm 0), its child B (own
    // Step), a room placing A, B, A, B.
    void BuildFixture()
    {
        const int32_t create = AddEvent("bsl_Object_A_Create_0", &ACreate);
        const int32_t begin = AddEvent("bsl_Object_A_Step_1", &ABegin);
        const int32_t step = AddEvent("bsl_Object_A_Step_0", &AStep);
        const int32_t end = AddEvent("bsl_Object_A_Step_2", &AEnd);
        const int32_t alarm = AddEvent("bsl_Object_A_Alarm_0", &AAlarm);
        const int32_t bStep = AddEvent("bsl_Object_B_Step_0", &BStep);
        m_writer.AddObject({.name = "A",
                            .events = {{EVENT_CREATE, 0, create},
                                       {EVENT_STEP, 1, begin},
                                       {EVENT_STEP, 0, step},
                                       {EVENT_STEP, 2, end},
                                       {EVENT_ALARM, 0, alarm}}});
        m_writer.AddObject({.name = "B", .parent = 0, .events = {{EVENT_STEP, 0, bStep}}});
        RoomEntry room{.name = "r"};
        room.instances = {PlacedInstanceEntry{.object = 0, .id = 100001}, PlacedInstanceEntry{.object = 1, .id = 100002},
                          PlacedInstanceEntry{.object = 0, .id = 100003}, PlacedInstanceEntry{.object = 1, .id = 100004}};
        m_writer.AddRoom(room);
        m_writer.header.lastInstanceId = 100004;
    }
};

TEST_F(WorldStepTest, ThreeStepsRunThePhasesInOrderWithInheritedCreateAndOneAlarm)
{
    BuildFixture();
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Create A#100001", "Create B#100002", "Create A#100003",
                                                  "Create B#100004"}))
        << "B runs A's Create";
    Trace().clear();

    RunStep();
    const std::vector<std::string> plainStep = {"Begin A#100001", "Begin A#100003", "Begin B#100002", "Begin B#100004",
                                                "Step A#100001",  "Step A#100003",  "BStep B#100002", "BStep B#100004",
                                                "End A#100001",   "End A#100003",   "End B#100002",   "End B#100004"};
    EXPECT_EQ(Trace(), plainStep) << "object-list order: A's instances, then B's";
    Trace().clear();

    s_spawnInAlarm = true;
    RunStep();
    ASSERT_GE(Trace().size(), 10u);
    EXPECT_EQ(Trace()[4], "Alarm A#100001") << "the alarm set to 2 fires on the second alarm phase";
    EXPECT_EQ(Trace()[5], "Create A#100005");
    EXPECT_EQ(Trace()[6], "made A#100005");
    EXPECT_EQ(Trace()[7], "Alarm A#100003");
    EXPECT_EQ(Trace()[8], "Alarm B#100002");
    EXPECT_EQ(Trace()[9], "Alarm B#100004");
    CInstance* made = InstanceIdMap_Find(100005);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetAlarm(0), 2) << "made in the alarm phase, it did not count down in it";
    EXPECT_EQ(InstanceIdMap_Find(100001)->GetAlarm(0), 0) << "it fired at 0";
    Trace().clear();

    RunStep();
    for (const std::string& line : Trace()) EXPECT_EQ(line.rfind("Alarm", 0), std::string::npos) << line;
    EXPECT_EQ(made->GetAlarm(0), 1);
    EXPECT_EQ(InstanceIdMap_Find(100001)->GetAlarm(0), -1) << "0 becomes -1 without firing again";
}

TEST_F(WorldStepTest, DestroyedInstancesLeaveAfterTheStageAndABigBatchRebuildsTheTreesOnce)
{
    m_writer.AddObject({.name = "A", .solid = true});
    m_writer.AddRoom({.name = "r"});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    for (int32_t count : {250, 251}) {
        SCOPED_TRACE(count);
        std::vector<CInstance*> made;
        for (int32_t i = 0; i < count; ++i) made.push_back(room->CreateInstance(static_cast<float>(i), 0, 0));
        const int32_t firstId = made.front()->m_id;
        const int32_t rebuilds = CollisionTree_RebuildCount();
        Instance_DestroyById(nullptr, nullptr, 0, true);
        EXPECT_EQ(room->m_activeCount, count) << "still there until the stage ends";
        EXPECT_EQ(Instance_DestroyedCount(), count);
        Run_EndStage();
        EXPECT_EQ(room->m_activeCount, 0);
        EXPECT_EQ(InstanceIdMap_Find(firstId), nullptr);
        EXPECT_EQ(Object_FindByIndex(0)->InstanceCount(), 0);
        EXPECT_EQ(CollisionTree_RebuildCount() - rebuilds, count > 250 ? 1 : 0);
    }
}

TEST_F(WorldStepTest, AsyncEventsFireOncePerPostingInOrderWithTheirMapsThenFreeThem)
{
    const int32_t net = AddEvent("bsl_Object_Net_Other_68", &Networking);
    m_writer.AddObject({.name = "Net", .events = {{EVENT_OTHER, 68, net}, {EVENT_OTHER, 65, net}}});
    RoomEntry room{.name = "r"};
    room.instances = {PlacedInstanceEntry{.object = 0, .id = 100001}};
    m_writer.AddRoom(room);
    m_writer.header.lastInstanceId = 100001;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);
    s_asyncMaps.clear();

    const int32_t first = DsMap_CreateWithValues(1, "type", 3.0, nullptr);
    const int32_t second = DsMap_CreateWithValues(1, "type", 1.0, nullptr);
    ExtIfc_PostAsyncEvent(first, -1, 68);
    ExtIfc_PostAsyncEvent(second, -1, 68);
    ExtIfc_PostAsyncEvent(-1, -1, 65);  // not an accepted number
    Run_ProcessAsyncQueue();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Net Net#100001", "Net Net#100001"}));
    EXPECT_EQ(s_asyncMaps, (std::vector<int32_t>{first, second})) << "async_load names each map during its event";
    EXPECT_EQ(Async_GetCurrentMap(), -1);
    EXPECT_FALSE(DsMap_AddRealByIndex(first, "x", 1)) << "the map is freed after its event";
    EXPECT_FALSE(DsMap_AddRealByIndex(second, "x", 1));

    Trace().clear();
    Run_DispatchAsyncEvent(77);
    Run_DispatchAsyncEvent(200);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(WorldStepTest, AHandlerThatKeepsPostingDoesNotHoldTheStage)
{
    const int32_t net = AddEvent("bsl_Object_Net_Other_68", &NetworkingPosts);
    m_writer.AddObject({.name = "Net", .events = {{EVENT_OTHER, 68, net}}});
    RoomEntry room{.name = "r"};
    room.instances = {PlacedInstanceEntry{.object = 0, .id = 100001}};
    m_writer.AddRoom(room);
    m_writer.header.lastInstanceId = 100001;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);

    ExtIfc_PostAsyncEvent(-1, -1, 68);
    Run_ProcessAsyncQueue();
    EXPECT_EQ(Trace().size(), 1u) << "the event posted by the handler waits for the next step";
    Run_ProcessAsyncQueue();
    EXPECT_EQ(Trace().size(), 2u);
}

// --- Event and alarm built-ins ---

int s_inheritedRuns = 0;
void ParentUser(KVObjectBase*, KVObjectBase*) { ++s_inheritedRuns; }
void ChildUser(KVObjectBase* self, KVObjectBase* other)
{
    Trace().push_back("child user " + Tag(Self(self)));
    Value none;
    F_EventInherited(none.get(), Self(self), Self(other), 0, nullptr);
    EXPECT_EQ(Event_Current().objectIndex, 1) << "the running event is restored after the inherited one";
}

TEST_F(WorldStepTest, EventBuiltinsRunHandlersAndAlarmBuiltinsNeedAnInstance)
{
    const int32_t parentUser = AddEvent("bsl_Object_P_Other_13", &ParentUser);
    const int32_t childUser = AddEvent("bsl_Object_C_Other_13", &ChildUser);
    m_writer.AddObject({.name = "P", .events = {{EVENT_OTHER, 13, parentUser}}});
    m_writer.AddObject({.name = "C", .parent = 0, .events = {{EVENT_OTHER, 13, childUser}}});
    m_writer.AddRoom({.name = "r"});
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    CRoom* room = EnterRoom(0);
    CInstance* c = room->CreateInstance(0, 0, 1);

    Value result;
    Value three = Value::Real(3);
    s_inheritedRuns = 0;
    F_EventUser(result.get(), c, c, 1, three.get());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"child user C#" + std::to_string(c->m_id)}));
    EXPECT_EQ(s_inheritedRuns, 1) << "event_inherited ran the parent's handler";

    Value missing[] = {Value::Real(EVENT_OTHER), Value::Real(20)};
    RValue args[] = {*missing[0].get(), *missing[1].get()};
    F_EventPerform(result.get(), c, c, 2, args);
    EXPECT_TRUE(RValue_ToBool(result.get())) << "no handler: nothing runs, still true";

    RValue alarm[] = {*Value::Real(0).get(), *Value::Real(30).get()};
    F_AlarmSet(result.get(), c, c, 2, alarm);
    F_AlarmGet(result.get(), c, c, 1, alarm);
    EXPECT_EQ(RValue_ToReal(result.get()), 30.0);
    RValue twelve[] = {*Value::Real(12).get()};
    F_AlarmGet(result.get(), c, c, 1, twelve);
    EXPECT_EQ(RValue_ToReal(result.get()), -1.0);

    Error_SetSuppressed(true);
    F_AlarmGet(result.get(), nullptr, nullptr, 1, alarm);
    EXPECT_TRUE(Error_PendingWhileSuppressed());
    Error_ClearPending();
    Error_SetSuppressed(false);
}

TEST_F(WorldStepTest, InstanceBuiltinsCreateCountFindAndDestroy)
{
    BuildFixture();
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    EnterRoom(0);
    Trace().clear();

    Value result;
    RValue short_args[] = {*Value::Real(1).get(), *Value::Real(2).get(), *Value::Real(0).get()};
    Error_SetSuppressed(true);
    F_InstanceCreateDepth(result.get(), nullptr, nullptr, 3, short_args);
    EXPECT_TRUE(Error_PendingWhileSuppressed()) << "Insufficient arguments";
    EXPECT_EQ(Ref_Index(result.get()), -1);
    Error_ClearPending();
    RValue unknown[] = {*Value::Real(1).get(), *Value::Real(2).get(), *Value::Real(0).get(), *Value::Real(9).get()};
    F_InstanceCreateDepth(result.get(), nullptr, nullptr, 4, unknown);
    EXPECT_EQ(Ref_Index(result.get()), -1) << "an object that does not exist";
    Error_ClearPending();
    Error_SetSuppressed(false);

    RValue make[] = {*Value::Real(1).get(), *Value::Real(2).get(), *Value::Real(-5).get(), *Value::Real(1).get()};
    F_InstanceCreateDepth(result.get(), nullptr, nullptr, 4, make);
    EXPECT_EQ(Ref_TypeCode(result.get()), REFTYPE_INSTANCE);
    const int32_t id = Ref_Index(result.get());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Create B#" + std::to_string(id)}));
    EXPECT_EQ(InstanceIdMap_Find(id)->m_depth, -5.0f);

    RValue objectA[] = {*Value::Real(0).get()};
    F_InstanceNumber(result.get(), nullptr, nullptr, 1, objectA);
    EXPECT_EQ(RValue_ToReal(result.get()), 5.0) << "A's count includes its child B";
    RValue findB[] = {*Value::Real(1).get(), *Value::Real(2).get()};
    F_InstanceFind(result.get(), nullptr, nullptr, 2, findB);
    EXPECT_NE(Ref_Index(result.get()), INSTANCE_ID_NOONE);
    RValue findPast[] = {*Value::Real(1).get(), *Value::Real(3).get()};
    F_InstanceFind(result.get(), nullptr, nullptr, 2, findPast);
    EXPECT_EQ(Ref_Index(result.get()), INSTANCE_ID_NOONE);

    RValue destroy[] = {*Value::Real(id).get(), *Value::Bool(false).get()};
    F_InstanceDestroy(result.get(), nullptr, nullptr, 2, destroy);
    RValue exists[] = {*Value::Real(id).get()};
    F_InstanceExists(result.get(), nullptr, nullptr, 1, exists);
    EXPECT_FALSE(RValue_ToBool(result.get())) << "destroyed, though removed only after the stage";
    Value undefinedValue;
    F_InstanceExists(result.get(), nullptr, nullptr, 1, undefinedValue.get());
    EXPECT_FALSE(RValue_ToBool(result.get()));
    Run_EndStage();
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);
}

}  // namespace

namespace {

using brennik::test::Value;

double CallReal(void (*builtin)(RValue*, CInstance*, CInstance*, int, RValue*), std::vector<double> args)
{
    std::vector<Value> values;
    for (double a : args) values.push_back(Value::Real(a));
    std::vector<RValue> raw;
    for (Value& v : values) raw.push_back(*v.get());
    Value result;
    builtin(result.get(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
    return RValue_Kind(result.get()) == VALUE_REAL ? RValue_ToReal(result.get()) : -99.0;
}

TEST_F(WorldStepTest, ExternalDefineChecksItsArgumentsAndNoLibraryCanBeDefinedYet)
{
    Error_SetSuppressed(true);
    const struct {
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {{0, 0, 0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 0, 0, 2, 0}, "Wrong number of arguments to external_define()"},
        {std::vector<double>{0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "DLL functions can have at most 16 arguments"},
        {{0, 0, 0, 0, 6, 0, 0, 1, 0, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, "Error defining an external function."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallReal(F_ExternalDefine, c.args), -1.0);
        EXPECT_STREQ(Error_LastText(), c.error) << c.args.size() << " arguments";
        Error_ClearPending();
    }
    EXPECT_EQ(CallReal(F_ExternalCall, {3, 1}), -1.0);
    EXPECT_EQ(CallReal(F_ExtensionGetOptionValue, {0}), -99.0) << "undefined";
    EXPECT_STREQ(Error_LastText(), "extension_get_option_value() - requires two arguments to be passed in");
    Error_ClearPending();
    Error_SetSuppressed(false);
}

}  // namespace
