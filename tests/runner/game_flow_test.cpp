// The game-flow built-ins: room requests with their errors, game_end with
// its exit code, console line and game-end code list, game_restart, and a
// room change asked for during a frame's step.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runner/game_flow.h"
#include "runner/game_flow_builtins.h"
#include "runner/game_speed.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::ConsoleCapture;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::Value;
using brennik::test::WorldTest;

// Calls a registered built-in by name with real arguments.
void Call(const char* name, std::initializer_list<double> arguments = {})
{
    std::vector<Value> values;
    for (double a : arguments) values.push_back(Value::Real(a));
    brennik::test::CallByName(name, std::move(values));
}

void EndFromList(KVObjectBase*, KVObjectBase*)
{
    Trace().push_back("end code");
    Call("game_end", {9});
}

int32_t s_gotoFromStep = -1;
void StepGoto(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back(std::string(Event_Current().number == 0 ? "Step " : "EndStep ") +
                      Tag(static_cast<CInstance*>(self)));
    if (s_gotoFromStep >= 0) Call("room_goto", {static_cast<double>(s_gotoFromStep)});
}
void GameStartTrace(KVObjectBase* self, KVObjectBase*)
{
    Trace().push_back("GameStart " + Tag(static_cast<CInstance*>(self)));
}

class GameFlowTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Nothing pending from whatever ran before.
        Run_SetRoomState(ROOM_STATE_NONE);
    }
    void TearDown() override
    {
        Error_SetSuppressed(false);
        Error_ClearPending();
        Run_SetRoomArrayLength(0);
        Run_FreeCarriedInstances();
        Room_SetCurrent(nullptr);
        Room_SetCurrentIndex(-1);
        Run_SetRoomState(ROOM_STATE_NONE);
        Runner_State().running = false;
        Runner_State().exitCode = 0;
        Run_ResetGameEnd();
        Run_SetTimingMethod(1);
        s_gotoFromStep = -1;
        WorldTest::TearDown();
    }

    // Rooms r0, r1, r2 in that order; r0 places an S whose Step and End
    // Step trace and may ask for a room.
    void StartWorld()
    {
        const int32_t step = AddEvent("bsl_Object_S_Step_0", &StepGoto);
        const int32_t end = AddEvent("bsl_Object_S_Step_2", &StepGoto);
        const int32_t start = AddEvent("bsl_Object_S_Other_2", &GameStartTrace);
        m_endCodeRow = AddEvent("bsl_gml_GameEnd_0", &EndFromList);
        m_writer.AddObject(
            {.name = "S", .events = {{EVENT_STEP, 0, step}, {EVENT_STEP, 2, end}, {EVENT_OTHER, 2, start}}});
        m_writer.AddRoom({.name = "r0", .instances = {{.object = 0, .id = 100001}}});
        m_writer.AddRoom({.name = "r1"});
        m_writer.AddRoom({.name = "r2"});
        m_writer.header.roomOrder = {0, 1, 2};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        Runtime_SetStarted(true);
        Runner_State().running = true;
        ASSERT_TRUE(Run_GameStart(false));
        Trace().clear();
    }

    int32_t m_endCodeRow = -1;
};

TEST_F(GameFlowTest, RoomRequestsWriteTheRoomStateAndUnknownRoomsEndTheGame)
{
    StartWorld();
    Run_Variables().transitionKind = 5;
    Call("room_goto", {2});
    EXPECT_EQ(Run_GetRoomState(), 2);
    EXPECT_EQ(Run_Variables().transitionKind, 0);
    Call("room_restart");
    EXPECT_EQ(Run_GetRoomState(), 0) << "the current room again";
    Call("room_goto_next");
    EXPECT_EQ(Run_GetRoomState(), 1);

    // An unknown room ends the game after the frame even when the script
    // catches the error.
    EXPECT_THROW(Call("room_goto", {7}), KVBSLException);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
    Run_SetRoomState(ROOM_STATE_NONE);
    Error_SetSuppressed(true);
    Call("room_goto", {7});
    EXPECT_TRUE(Error_PendingWhileSuppressed());
    EXPECT_NE(std::string(Error_LastText()).find("Unexisting room number: 7"), std::string::npos)
        << Error_LastText();
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
}

TEST_F(GameFlowTest, MovingPastEitherEndOfTheRoomOrderRaises)
{
    StartWorld();
    // Caught: the game stays where it is.
    EXPECT_THROW(Call("room_goto_previous"), KVBSLException);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE);
    // With errors suppressed the game ends.
    Error_SetSuppressed(true);
    Call("room_goto_previous");
    EXPECT_NE(std::string(Error_LastText()).find("Moving to previous room before the first room."),
              std::string::npos);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
    Error_ClearPending();
    Error_SetSuppressed(false);

    Run_SetRoomState(2);
    Run_ProcessRoomState();
    EXPECT_THROW(Call("room_goto_next"), KVBSLException);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE);
    Error_SetSuppressed(true);
    Call("room_goto_next");
    EXPECT_NE(std::string(Error_LastText()).find("Moving to next room after the last room."), std::string::npos);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END_AT_ONCE);
}

TEST_F(GameFlowTest, GameEndSetsTheExitCodePrintsItsLineAndLocksTheRoomState)
{
    StartWorld();
    ConsoleCapture console;
    Call("game_end", {3});
    EXPECT_EQ(Runner_State().exitCode, 3);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END);
    EXPECT_TRUE(console.Contains("###game_end###3\n"));

    Call("room_goto", {1});
    EXPECT_TRUE(console.Contains("Unable to change room when exiting the game\n"));
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END);

    Call("game_end");
    EXPECT_EQ(console.Count("###game_end###3\n"), 2) << "the exit code stays; the line comes again";
    EXPECT_TRUE(Run_ProcessRoomState());
    EXPECT_FALSE(Runner_State().running);
}

TEST_F(GameFlowTest, TheGameEndCodeListRunsOnceAndItsOwnGameEndDoesNothing)
{
    StartWorld();
    Game_Loaded().gameEndCode = {m_endCodeRow};
    ConsoleCapture console;
    Call("game_end", {1});
    EXPECT_EQ(Trace(), (std::vector<std::string>{"end code"}));
    EXPECT_EQ(console.Count("###game_end###"), 1) << "the list's own game_end prints nothing";
    EXPECT_EQ(Runner_State().exitCode, 9) << "but its exit code is taken";
    EXPECT_TRUE(console.Contains("###game_end###9\n")) << "the line comes after the list ran";
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_END);

    Call("game_end");
    EXPECT_EQ(Trace().size(), 1u) << "the list does not run again";
    EXPECT_EQ(console.Count("###game_end###9\n"), 2);
}

TEST_F(GameFlowTest, GameRestartFiresGameStartAgain)
{
    StartWorld();
    Call("game_restart");
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_RESTART);
    EXPECT_FALSE(Run_ProcessRoomState());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"GameStart S#100001"}));
    EXPECT_TRUE(Runner_State().running);
}

TEST_F(GameFlowTest, ARoomChangeDuringTheStepStopsItAndSwitchesAfterTheFrame)
{
    StartWorld();
    Run_SetTimingMethod(2);  // no wait
    Run_ResetFrameClock();
    s_gotoFromStep = 1;
    Run_Frame();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Step S#100001"})) << "End Step does not run";
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_NONE);
    EXPECT_EQ(Run_GetGameFrameCounter(), 1);
}

}  // namespace
