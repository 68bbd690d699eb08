// The room-state machine over a loaded world: the game's start with its
// event order, room changes asked for during the start, persistent rooms and
// instances, restart, the end, and what each room state does after a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/game_flow.h"
#include "runner/game_flow_builtins.h"
#include "runner/input/gamepad.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::ConsoleCapture;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::WorldTest;

CInstance* Self(KVObjectBase* self) { return static_cast<CInstance*>(self); }

std::string EventLabel()
{
    const CurrentEvent& e = Event_Current();
    if (e.type == EVENT_CREATE) return "Create";
    if (e.type == EVENT_OTHER) {
        switch (e.number) {
        case 2: return "GameStart";
        case 3: return "GameEnd";
        case 4: return "RoomStart";
        case 5: return "RoomEnd";
        }
    }
    return "Event" + std::to_string(e.type) + "/" + std::to_string(e.number);
}

void Tracer(KVObjectBase* self, KVObjectBase*) { Trace().push_back(EventLabel() + " " + Tag(Self(self))); }

int32_t s_gotoFromCreate = -1;
void GotoInCreate(KVObjectBase* self, KVObjectBase* other)
{
    Tracer(self, other);
    if (s_gotoFromCreate >= 0) {
        Room_RequestGoto(s_gotoFromCreate);
        s_gotoFromCreate = -1;
    }
}

// A room's creation code: its self is a fresh struct, not an instance.
void RoomCode(KVObjectBase* self, KVObjectBase* other)
{
    const bool structSelf = self != nullptr && self == other && self->Kind() == OBJECT_KIND_STRUCT;
    Trace().push_back(std::string("RoomCode ") + (structSelf ? "struct" : "?"));
}

class RoomStateTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Nothing pending from whatever ran before.
        Run_SetRoomState(ROOM_STATE_NONE);
    }
    void TearDown() override
    {
        // Instances go before the objects they belong to.
        Run_SetRoomArrayLength(0);
        Run_FreeCarriedInstances();
        Room_SetCurrent(nullptr);
        Room_SetCurrentIndex(-1);
        Run_SetRoomState(ROOM_STATE_NONE);
        Runner_State().running = false;
        Run_ResetGameEnd();
        s_gotoFromCreate = -1;
        WorldTest::TearDown();
    }

    // Objects: A (traces Create, Game Start/End, Room Start/End), P (the
    // same, persistent), G (A whose Create may ask for a room).
    // Rooms: r0 places A#100001, P#100002, G#100005; r1 (persistent) places
    // A#100003; r2 places A#100004. With a code room, r3 (persistent, with
    // creation code) places A#100006.
    void BuildWorld(bool codeRoom = false)
    {
        std::vector<ObjectEvent> events;
        const char* names[] = {"Create_0", "Other_2", "Other_3", "Other_4", "Other_5"};
        const int32_t numbers[][2] = {{EVENT_CREATE, 0}, {EVENT_OTHER, 2}, {EVENT_OTHER, 3}, {EVENT_OTHER, 4},
                                      {EVENT_OTHER, 5}};
        for (const char* object : {"A", "P"}) {
            events.clear();
            for (int k = 0; k < 5; ++k)
                events.push_back({numbers[k][0], numbers[k][1],
                                  AddEvent(std::string("bsl_Object_") + object + "_" + names[k], &Tracer)});
            m_writer.AddObject({.name = object, .persistent = std::string(object) == "P", .events = events});
        }
        m_writer.AddObject(
            {.name = "G", .events = {{EVENT_CREATE, 0, AddEvent("bsl_Object_G_Create_0", &GotoInCreate)}}});
        m_writer.AddRoom({.name = "r0",
                          .instances = {{.object = 0, .id = 100001}, {.object = 1, .id = 100002},
                                        {.object = 2, .id = 100005}}});
        m_writer.AddRoom({.name = "r1", .persistent = true, .instances = {{.object = 0, .id = 100003}}});
        m_writer.AddRoom({.name = "r2", .instances = {{.object = 0, .id = 100004}}});
        if (codeRoom) {
            m_writer.AddRoom({.name = "r3",
                              .persistent = true,
                              .creationCode = AddEvent("bsl_Room_r3_Create", &RoomCode),
                              .instances = {{.object = 0, .id = 100006}}});
            m_writer.AddRoom({.name = "r4",
                              .creationCode = AddEvent("bsl_Room_r4_Create", &RoomCode),
                              .instances = {{.object = 2, .id = 100007}}});
        }
        m_writer.header.roomOrder = {0, 1, 2};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
    }

    void Start()
    {
        Runner_State().running = true;
        ASSERT_TRUE(Run_GameStart(false));
    }

    // Asks for a state and runs the machine as the end of a frame does.
    bool After(int32_t state)
    {
        Trace().clear();
        Run_SetRoomState(state);
        return Run_ProcessRoomState();
    }

    static int32_t CountOf(const char* objectName)
    {
        int32_t n = 0;
        for (CInstance* i = Room_Current()->m_pFirstActive; i != nullptr; i = i->m_pNext)
            if (i->m_pObject != nullptr && i->m_pObject->m_name == objectName) ++n;
        return n;
    }
};

using Tags = std::vector<std::string>;

TEST_F(RoomStateTest, TheGameStartsInTheFirstRoomWithItsEventsInOrder)
{
    BuildWorld();
    ConsoleCapture console;
    Start();
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_EQ(Trace(), (Tags{"Create A#100001", "Create P#100002", "Create G#100005", "GameStart A#100001",
                             "GameStart P#100002", "RoomStart A#100001", "RoomStart P#100002"}));
    EXPECT_TRUE(console.Contains("Done ObjectLists\n"));
    EXPECT_TRUE(console.Contains("About to startroom\n"));
    EXPECT_TRUE(Run_RoomStarted());
}

// A room state that names no room (a saved game's, say) ends the game with
// the unknown-room error; the running-room array is never sized by it.
TEST_F(RoomStateTest, SwitchingToARoomThatDoesNotExistEndsTheGameAndGrowsNothing)
{
    BuildWorld();
    Start();
    for (int32_t room : {7, 0x10000000, 0x7FFFFFFE, 0x7FFFFFFF}) {
        SCOPED_TRACE(room);
        ErrorSuppressGuard quiet;
        const int32_t length = Run_RoomArrayLength();
        After(room);
        EXPECT_EQ(Run_RoomArrayLength(), length);
        EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
        EXPECT_EQ(std::string(Error_LastText()), "Unexisting room number: " + std::to_string(room));
        Run_SetRoomState(ROOM_STATE_NONE);
    }
}

TEST_F(RoomStateTest, ARoomAskedForInTheFirstRoomsCreateIsEnteredBeforeTheFirstFrame)
{
    BuildWorld();
    s_gotoFromCreate = 2;
    Start();
    EXPECT_EQ(Room_CurrentIndex(), 2);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE);
    EXPECT_EQ(Trace(), (Tags{"Create A#100001", "Create P#100002", "Create G#100005", "RoomEnd A#100001",
                             "RoomEnd P#100002", "Create A#100004", "RoomStart P#100002", "RoomStart A#100004"}))
        << "the first room's Game Start and Room Start do not run; the persistent P comes along";
}

TEST_F(RoomStateTest, APersistentRoomKeepsItsInstancesAndRunsOnlyRoomStartWhenRevisited)
{
    BuildWorld();
    Start();
    EXPECT_FALSE(After(1));
    CInstance* kept = InstanceIdMap_Find(100003);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Trace(), (Tags{"RoomEnd A#100001", "RoomEnd P#100002", "Create A#100003", "RoomStart P#100002",
                             "RoomStart A#100003"}));

    EXPECT_FALSE(After(2));
    EXPECT_EQ(InstanceIdMap_Find(100003), nullptr) << "parked with its room, out of the id table";
    EXPECT_EQ(Object_FindByIndex(0)->InstanceCount(), 1) << "only A#100004 is live";

    EXPECT_FALSE(After(1));
    EXPECT_EQ(InstanceIdMap_Find(100003), kept) << "the same instance, not a new one";
    EXPECT_EQ(Trace(), (Tags{"RoomEnd P#100002", "RoomEnd A#100004", "RoomStart P#100002", "RoomStart A#100003"}))
        << "no Create on the way back";
    EXPECT_EQ(CountOf("A"), 1);
}

TEST_F(RoomStateTest, ARoomsCreationCodeRunsBetweenCreateAndRoomStartOnlyOnItsFirstVisit)
{
    BuildWorld(true);
    Start();
    After(3);
    EXPECT_EQ(Trace(), (Tags{"RoomEnd A#100001", "RoomEnd P#100002", "Create A#100006", "RoomCode struct",
                             "RoomStart P#100002", "RoomStart A#100006"}));
    After(0);
    After(3);
    EXPECT_EQ(Trace(), (Tags{"RoomEnd P#100002", "RoomEnd A#100001", "RoomStart P#100002", "RoomStart A#100006"}))
        << "the persistent room is not made again";
}

TEST_F(RoomStateTest, ARoomsCreationCodeRunsEvenWhenAnInstanceAskedForAnotherRoom)
{
    BuildWorld(true);
    Start();
    s_gotoFromCreate = 2;
    After(4);
    EXPECT_EQ(Trace(), (Tags{"RoomEnd A#100001", "RoomEnd P#100002", "Create G#100007", "RoomCode struct"}))
        << "the creation code runs; Room Start waits while the next room is pending";
    EXPECT_EQ(Run_GetRoomState(), 2);
    Trace().clear();
    EXPECT_FALSE(Run_ProcessRoomState());
    EXPECT_EQ(Room_CurrentIndex(), 2);
}

TEST_F(RoomStateTest, APersistentInstanceFollowsThroughRoomsAndIsNotMadeTwice)
{
    BuildWorld();
    Start();
    CInstance* p = InstanceIdMap_Find(100002);
    for (int32_t room : {1, 2, 0}) {
        After(room);
        EXPECT_EQ(InstanceIdMap_Find(100002), p) << "room " << room;
        EXPECT_EQ(CountOf("P"), 1) << "room " << room;
        EXPECT_EQ(Run_CarriedCount(), 0);
    }
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "Create P#100002"), 0)
        << "back in r0 its placed record is not made again";
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "Create A#100001"), 1) << "r0 is not persistent";
}

TEST_F(RoomStateTest, AUiSpaceInstanceKeepsItsActivationIntoTheNextRoom)
{
    BuildWorld();
    Start();
    CInstance* shown = InstanceIdMap_Find(100001);
    CInstance* hidden = InstanceIdMap_Find(100005);
    shown->m_instFlags |= INSTANCE_FLAG_UI_SPACE;
    // Deactivated during the frame: still on the active list when the room
    // changes.
    hidden->m_instFlags |= INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_DEACTIVATED;
    After(2);
    CRoom* room = Room_Current();
    EXPECT_EQ(shown->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST, 0u);
    EXPECT_NE(shown->m_instFlags & INSTANCE_FLAG_PLACED, 0u);
    EXPECT_EQ(room->m_pFirstDeactivated, hidden);
    EXPECT_NE(hidden->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST, 0u);
    EXPECT_EQ(room->m_deactivatedCount, 1);
    EXPECT_EQ(InstanceIdMap_Find(100005), hidden);
}

TEST_F(RoomStateTest, EachRoomStateActsAfterTheFrame)
{
    BuildWorld();
    Start();
    EXPECT_FALSE(After(ROOM_STATE_NONE));
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Room_CurrentIndex(), 0);

    EXPECT_TRUE(After(ROOM_STATE_END));
    EXPECT_FALSE(Runner_State().running);
    EXPECT_EQ(Room_CurrentIndex(), 0) << "the end itself is left to the end of the game";
    Runner_State().running = true;
    EXPECT_TRUE(After(ROOM_STATE_END_AT_ONCE));
    EXPECT_FALSE(Runner_State().running);
}

TEST_F(RoomStateTest, TheRoomVariablesReadTheRoomAndWritingRoomAsksForIt)
{
    BuildWorld();
    Run_RegisterVariables();
    const int32_t room = Variable_BuiltIn_Find("room");
    const int32_t kind = Variable_BuiltIn_Find("transition_kind");
    Start();
    brennik::test::Value value;
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, room, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(Ref_TypeCode(value.get()), REFTYPE_ROOM);
    EXPECT_EQ(Ref_Index(value.get()), 0);

    // Transitions are not drawn: the kind falls back to 0 with a note.
    ConsoleCapture console;
    RValue_SetReal(value.get(), 3);
    ASSERT_TRUE(Variable_BuiltIn_Set(nullptr, kind, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(console.Count("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                            "SV_TransitionKind() .\n"),
              1);
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, kind, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(RValue_ToReal(value.get()), 0.0);

    // Writing room is a request: the room changes after the frame.
    RValue_SetReal(value.get(), 2);
    ASSERT_TRUE(Variable_BuiltIn_Set(nullptr, room, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(Run_GetRoomState(), 2);
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_FALSE(Run_ProcessRoomState());
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, room, ARRAY_INDEX_NONE, value.get()));
    EXPECT_EQ(Ref_Index(value.get()), 2);
}

std::vector<std::pair<int32_t, bool>> s_gamepadNotices;
void GamepadNotice(int32_t index, bool connected) { s_gamepadNotices.emplace_back(index, connected); }

TEST_F(RoomStateTest, RestartEndsTheGameDropsPersistentInstancesAndStartsAgain)
{
    BuildWorld();
    Start();
    After(1);
    CInstance* p = InstanceIdMap_Find(100002);
    ASSERT_NE(p, nullptr);
    // A connected gamepad is announced again to the restarted game.
    XInput_Init(0);
    Gamepad_Get(2)->connected = true;
    s_gamepadNotices.clear();
    Gamepad_SetConnectionHandler(&GamepadNotice);
    EXPECT_FALSE(After(ROOM_STATE_RESTART));
    Gamepad_SetConnectionHandler(nullptr);
    XInput_Free();
    EXPECT_EQ(s_gamepadNotices, (std::vector<std::pair<int32_t, bool>>{{2, true}}));
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_EQ(Trace(), (Tags{"RoomEnd P#100002", "RoomEnd A#100003", "GameEnd P#100002", "GameEnd A#100003",
                             "Create A#100001", "Create P#100002", "Create G#100005", "GameStart A#100001",
                             "GameStart P#100002", "RoomStart A#100001", "RoomStart P#100002"}))
        << "the persistent room r1 is dropped too: its A#100003 sees Game End";
    EXPECT_EQ(CountOf("P"), 1);
    EXPECT_EQ(Run_GetRoom(1), nullptr);
}

TEST_F(RoomStateTest, TheEndOfTheGameRunsRoomEndAndGameEndThenDropsEveryRoom)
{
    BuildWorld();
    Start();
    After(1);
    Trace().clear();
    Run_EndGame();
    EXPECT_EQ(Trace(), (Tags{"RoomEnd P#100002", "RoomEnd A#100003", "GameEnd P#100002", "GameEnd A#100003"}));
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_EQ(Run_RoomArrayLength(), 0);
    EXPECT_EQ(Room_CurrentIndex(), -1);
}

TEST_F(RoomStateTest, AGameEndedBeforeItsFirstRoomEntersNone)
{
    BuildWorld();
    ConsoleCapture console;
    Runner_State().running = true;
    Run_SetRoomState(ROOM_STATE_END);
    EXPECT_FALSE(Run_GameStart(false));
    EXPECT_TRUE(console.Contains("Game ended before loading first room\n"));
    EXPECT_FALSE(Runner_State().running);
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_TRUE(Trace().empty());
}

}  // namespace

namespace {

// Layers through the real room flow: a persistent instance keeps its layer by
// name, GUI layers come along, a missing placement is dropped.
TEST_F(RoomStateTest, LayersFollowTheRoomFlow)
{
    m_writer.AddObject({.name = "A"});
    m_writer.AddObject({.name = "P", .persistent = true});
    m_writer.AddRoom({.name = "r0",
                      .entryVersion = 2,
                      .instances = {{.object = 0, .id = 100001}, {.object = 1, .id = 100002}},
                      .layers = {{.name = "Actors", .id = 1, .type = 2, .depth = 10, .instances = {100001, 100002, 100009}}}});
    m_writer.AddRoom({.name = "r1", .entryVersion = 2, .layers = {{.name = "Ground", .id = 2, .type = 2, .depth = 50}}});
    m_writer.header.roomOrder = {0, 1};
    m_writer.header.lastInstanceId = 100010;
    ASSERT_TRUE(LoadWorld()) << m_loadError;
    Start();
    CRoom* room = Room_Current();
    CLayer* actors = Layer_FindByName(room, "Actors");
    ASSERT_NE(actors, nullptr);
    EXPECT_EQ(actors->elementCount, 2) << "the placement of a missing instance is gone once the room starts";
    const int32_t gui = Layer_Create(room, 0, "hud_gui_layer", LAYER_KIND_GUI)->id;

    After(1);
    room = Room_Current();
    CInstance* p = InstanceIdMap_Find(100002);
    ASSERT_NE(p, nullptr);
    CLayer* made = Layer_FindByName(room, "Actors");
    ASSERT_NE(made, nullptr) << "a layer of the carried instance's layer name is made";
    EXPECT_EQ(p->m_layer, made->id);
    EXPECT_EQ(made->depth, 0) << "made at the instance's depth (a bound placement keeps its own depth)";
    EXPECT_NE(Layer_FindById(room, gui), nullptr) << "the GUI layer came along";
    EXPECT_NE(Layer_FindByName(room, "Ground"), nullptr);
}

}  // namespace
