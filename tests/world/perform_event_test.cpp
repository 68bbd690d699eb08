// Performing one event on an instance: the nesting limit, the events that
// still run while the room is being left, Clean Up's own conditions, and the
// frame's performer for keyboard and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/run_main.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::ConsoleCapture;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::WorldTest;

void Tracer(KVObjectBase* self, KVObjectBase*)
{
    const CurrentEvent& e = Event_Current();
    Trace().push_back(std::to_string(e.type) + "/" + std::to_string(e.number) + " " + Tag(Self(self)));
}

std::vector<int32_t> s_depths;
std::vector<bool> s_nestedResults;
// Performs its own event again on itself, without end.
void Recurse(KVObjectBase* self, KVObjectBase*)
{
    s_depths.push_back(Event_Depth());
    CInstance* instance = Self(self);
    s_nestedResults.push_back(PerformEvent(instance, instance, instance->m_pObject, EVENT_STEP, 0));
}

int32_t s_destroyRuns = 0;
// Destroys its own instance again from inside its Destroy.
void DestroyAgain(KVObjectBase* self, KVObjectBase*)
{
    ++s_destroyRuns;
    Instance_Destroy(Self(self), true);
}

constexpr const char* kRecursionMessage =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";

class PerformEventTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Run_SetRoomState(ROOM_STATE_NONE);
        s_depths.clear();
        s_nestedResults.clear();
    }
    void TearDown() override
    {
        Run_SetRoomState(ROOM_STATE_NONE);
        Input_SetEventPerformer(nullptr);
        Room_SetCurrent(nullptr);
        WorldTest::TearDown();
    }

    // Objects: A and P (persistent) trace Create, Step, Other 4, Clean Up
    // and Mouse 4, 10 (enter) and 11 (leave); R performs its Step again from its Step; K destroys its
    // instance again from its Destroy.
    // Room r0 places A#100001, P#100002, R#100003, K#100004.
    void BuildWorld()
    {
        const int32_t kinds[][2] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}, {EVENT_OTHER, 4}, {EVENT_CLEANUP, 0},
                                    {EVENT_MOUSE, 4},  {EVENT_MOUSE, 10}, {EVENT_MOUSE, 11}};
        for (const char* object : {"A", "P"}) {
            std::vector<ObjectEvent> events;
            for (const auto& kind : kinds)
                events.push_back({kind[0], kind[1],
                                  AddEvent(std::string("bsl_Object_") + object + "_" + std::to_string(kind[0]) +
                                               "_" + std::to_string(kind[1]),
                                           &Tracer)});
            m_writer.AddObject({.name = object, .persistent = std::string(object) == "P", .events = events});
        }
        m_writer.AddObject({.name = "R", .events = {{EVENT_STEP, 0, AddEvent("bsl_Object_R_Step_0", &Recurse)}}});
        m_writer.AddObject(
            {.name = "K", .events = {{EVENT_DESTROY, 0, AddEvent("bsl_Object_K_Destroy_0", &DestroyAgain)}}});
        m_writer.AddRoom({.name = "r0",
                          .instances = {{.x = 10, .y = 10, .object = 0, .id = 100001},
                                        {.x = 200, .y = 200, .object = 1, .id = 100002},
                                        {.object = 2, .id = 100003},
                                        {.object = 3, .id = 100004}}});
        m_writer.header.roomOrder = {0};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        Trace().clear();
    }

    static CInstance* Find(int32_t id) { return InstanceIdMap_Find(id); }
};

TEST_F(PerformEventTest, TheThirtyThirdNestedCallIsSkippedWithTheRecursionMessage)
{
    BuildWorld();
    CInstance* r = Find(100003);
    ConsoleCapture console;
    EXPECT_TRUE(Instance_PerformEvent(r, r, EVENT_STEP, 0));

    // 32 handlers ran, one per level; the 33rd call ran nothing and still
    // answered true, and every level returned to its caller.
    ASSERT_EQ(s_depths.size(), 32u);
    EXPECT_EQ(s_depths.front(), 1);
    EXPECT_EQ(s_depths.back(), 32);
    EXPECT_EQ(s_nestedResults, std::vector<bool>(32, true));
    EXPECT_EQ(console.Count(kRecursionMessage), 1);
    EXPECT_EQ(Event_Depth(), 0);

    // The depth came back down: a second chain is cut at the same place.
    s_depths.clear();
    Instance_PerformEvent(r, r, EVENT_STEP, 0);
    EXPECT_EQ(s_depths.size(), 32u);
}

TEST_F(PerformEventTest, ADestroyThatDestroysItsInstanceAgainRunsOnce)
{
    BuildWorld();
    s_destroyRuns = 0;
    const int32_t before = Instance_DestroyedCount();
    Instance_Destroy(Find(100004), true);
    EXPECT_EQ(s_destroyRuns, 1);
    EXPECT_NE(Find(100004)->m_instFlags & INSTANCE_FLAG_DESTROYED, 0u);
    EXPECT_EQ(Instance_DestroyedCount(), before + 1);
}

TEST_F(PerformEventTest, WhileTheRoomIsLeftOnlyWhatStaysRunsAndOnlySomeEvents)
{
    BuildWorld();
    struct Case {
        const char* what;
        int32_t id;
        bool roomPersistent;
        uint32_t extraFlags;
        int32_t type;
        int32_t number;
        bool force;
        bool runs;
    };
    const Case cases[] = {
        {"plain instance, Create", 100001, false, 0, EVENT_CREATE, 0, false, false},
        {"plain instance, Other", 100001, false, 0, EVENT_OTHER, 4, false, false},
        {"persistent instance, Create", 100002, false, 0, EVENT_CREATE, 0, false, true},
        {"persistent instance, Other", 100002, false, 0, EVENT_OTHER, 4, false, true},
        {"persistent instance, Step", 100002, false, 0, EVENT_STEP, 0, false, false},
        {"persistent instance, Mouse", 100002, false, 0, EVENT_MOUSE, 4, false, false},
        {"persistent instance, forced Step", 100002, false, 0, EVENT_STEP, 0, true, true},
        {"plain instance, forced Step", 100001, false, 0, EVENT_STEP, 0, true, true},
        {"persistent room, Create", 100001, true, 0, EVENT_CREATE, 0, false, true},
        {"persistent room, Step", 100001, true, 0, EVENT_STEP, 0, false, false},
        {"UI-space instance, Step", 100001, false, INSTANCE_FLAG_UI_SPACE, EVENT_STEP, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* instance = Find(c.id);
        const uint32_t flags = instance->m_instFlags;
        instance->m_instFlags |= c.extraFlags;
        m_running->m_persistent = c.roomPersistent;
        Trace().clear();
        Run_SetRoomState(0);
        const bool allowed = PerformEvent(instance, instance, instance->m_pObject, c.type, c.number, c.force);
        Run_SetRoomState(ROOM_STATE_NONE);
        instance->m_instFlags = flags;
        m_running->m_persistent = false;
        EXPECT_EQ(allowed, c.runs);
        EXPECT_EQ(Trace().size(), c.runs ? 1u : 0u);
    }
    // With nothing pending every event runs.
    Trace().clear();
    EXPECT_TRUE(Instance_PerformEvent(Find(100001), Find(100001), EVENT_STEP, 0));
    EXPECT_EQ(Trace(), std::vector<std::string>{"3/0 A#100001"});
}

TEST_F(PerformEventTest, EveryInstanceSitsOutWhileARoomChangeIsPending)
{
    BuildWorld();
    Run_SetRoomState(0);
    Instance_PerformEventAll(EVENT_OTHER, 4);
    EXPECT_TRUE(Trace().empty());
    Run_SetRoomState(ROOM_STATE_NONE);
    Instance_PerformEventAll(EVENT_OTHER, 4);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"7/4 A#100001", "7/4 P#100002"}));
}

TEST_F(PerformEventTest, CleanUpNeedsAPlacedInstanceAndEveryEventNeedsARoom)
{
    BuildWorld();
    CInstance* a = Find(100001);
    ASSERT_NE(a->m_instFlags & INSTANCE_FLAG_PLACED, 0u);
    EXPECT_TRUE(Instance_PerformEvent(a, a, EVENT_CLEANUP, 0));
    EXPECT_EQ(Trace().size(), 1u);

    // Not placed: refused even with nothing pending.
    a->m_instFlags &= ~INSTANCE_FLAG_PLACED;
    EXPECT_FALSE(Instance_PerformEvent(a, a, EVENT_CLEANUP, 0));
    a->m_instFlags |= INSTANCE_FLAG_PLACED;
    // Clean Up ignores the room change rule: it runs while leaving.
    Run_SetRoomState(0);
    EXPECT_TRUE(Instance_PerformEvent(a, a, EVENT_CLEANUP, 0));
    Run_SetRoomState(ROOM_STATE_NONE);
    EXPECT_EQ(Trace().size(), 2u);

    Room_SetCurrent(nullptr);
    EXPECT_FALSE(Instance_PerformEvent(a, a, EVENT_CREATE, 0));
    Room_SetCurrent(m_running);
    EXPECT_EQ(Trace().size(), 2u);
}

TEST_F(PerformEventTest, TheFramePerformerReachesEveryInstanceOrThoseUnderTheMouse)
{
    BuildWorld();
    CInstance* a = Find(100001);
    CInstance* p = Find(100002);
    GiveBoxMasks({a, p});
    Run_PerformInputEvent(EVENT_MOUSE, 4, false);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"6/4 A#100001", "6/4 P#100002"}));

    Trace().clear();
    IO_SetWindowMouse(205, 205);
    IO_Update();
    Input_StoreMousePositions();  // as the mouse phase does before its tests
    Run_PerformInputEvent(EVENT_MOUSE, 4, true);
    EXPECT_EQ(Trace(), std::vector<std::string>{"6/4 P#100002"});

    // Installed by the start-up, the phases reach the instances through it.
    Trace().clear();
    Input_SetEventPerformer(&Run_PerformInputEvent);
    IO_SetWindowMouse(15, 15);
    IO_OnMouseDown(1, 15, 15);
    IO_Update();
    HandleMouse();
    IO_OnMouseUp(1, 15, 15);
    IO_Update();
    EXPECT_EQ(Trace(), std::vector<std::string>{"6/4 A#100001"});
}

TEST_F(PerformEventTest, MouseEnterAndLeaveFireWhenThePointCrossesTheMask)
{
    BuildWorld();
    CInstance* a = Find(100001);
    CInstance* p = Find(100002);
    GiveBoxMasks({a, p});
    struct Step {
        int32_t x, y;
        std::vector<std::string> fired;
    };
    const Step steps[] = {
        {15, 15, {"6/10 A#100001"}},  // both start outside: only A is entered
        {16, 16, {}},                  // still over A: nothing new
        {205, 205, {"6/10 P#100002", "6/11 A#100001"}},
        {500, 500, {"6/11 P#100002"}},
        {500, 500, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.x) + "," + std::to_string(step.y));
        Trace().clear();
        IO_SetWindowMouse(step.x, step.y);
        IO_Update();
        Input_StoreMousePositions();
        Run_MouseEnterLeave();
        EXPECT_EQ(Trace(), step.fired);
    }
}

}  // namespace
