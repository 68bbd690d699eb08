// Saved games in buffers: the run state, the global variables and the
// running rooms' instances come back at the next game frame; bad saves and
// queue misuse only warn.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/files/file_roots.h"
#include "runner/game_flow_builtins.h"
#include "runner/game_state.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/runner_hooks.h"
#include "runtime/value_stream.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::ConsoleCapture;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::WorldTest;

void CreateTrace(KVObjectBase* self, KVObjectBase*) { Trace().push_back("Create " + Tag(static_cast<CInstance*>(self))); }

class GameStateTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Nothing pending from whatever ran before.
        Run_SetRoomState(ROOM_STATE_NONE);
    }
    void TearDown() override
    {
        Game_ClearPendingLoad();
        Buffer_DeleteAll();
        Run_SetRoomArrayLength(0);
        Run_FreeCarriedInstances();
        Room_SetCurrent(nullptr);
        Room_SetCurrentIndex(-1);
        Run_SetRoomState(ROOM_STATE_NONE);
        Runner_State().running = false;
        Run_InitState();
        WorldTest::TearDown();
    }

    // A with a traced Create; r0 places A#100001 and A#100002, r1
    // (persistent) A#100003.
    void StartWorld()
    {
        const int32_t create = AddEvent("bsl_Object_A_Create_0", &CreateTrace);
        m_writer.AddObject({.name = "A", .events = {{EVENT_CREATE, 0, create}}});
        m_writer.AddRoom({.name = "r0", .instances = {{.x = 10, .object = 0, .id = 100001},
                                                      {.x = 20, .object = 0, .id = 100002}}});
        m_writer.AddRoom({.name = "r1", .persistent = true, .instances = {{.object = 0, .id = 100003}}});
        m_writer.header.roomOrder = {0, 1};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        Runner_State().running = true;
        ASSERT_TRUE(Run_GameStart(false));
        Trace().clear();
    }

    int32_t NewBuffer() { return Buffer_Create(64, buffer_grow, 1); }
};

TEST_F(GameStateTest, ASavedBufferBringsBackRunStateGlobalsAndTheRoomsInstances)
{
    StartWorld();
    // Visit the persistent room so that it is saved too, then come back.
    Run_SetRoomState(1);
    Run_ProcessRoomState();
    Run_SetRoomState(0);
    Run_ProcessRoomState();
    Trace().clear();
    InstanceIdMap_Find(100001)->SetPosition(77.0f, 5.0f);
    Run_Variables().score = 1200;
    Run_Variables().captionLives = "Tries: ";
    Run_Variables().health = 42.5;
    Struct_SetReal(GC_GlobalObject(), "gold", 250.0, 0);

    const int32_t saved = NewBuffer();
    ASSERT_TRUE(Game_SaveBuffer(saved));

    // Play on: the world changes, then the save is loaded back.
    Instance_Destroy(InstanceIdMap_Find(100002), true);
    Room_Current()->RemoveDestroyedInstances(true);
    InstanceIdMap_Find(100001)->SetPosition(1.0f, 1.0f);
    Run_Variables().score = 3;
    Run_Variables().captionLives = "";
    Struct_SetReal(GC_GlobalObject(), "gold", 1.0, 0);

    ASSERT_TRUE(Game_LoadBuffer(saved));
    EXPECT_TRUE(Game_LoadPending());
    ASSERT_TRUE(Game_ProcessPendingLoad());
    EXPECT_FALSE(Game_LoadPending());

    EXPECT_EQ(Run_Variables().score, 1200);
    EXPECT_EQ(Run_Variables().captionLives, "Tries: ");
    EXPECT_EQ(Run_Variables().health, 42.5);
    EXPECT_EQ(Struct_FindMember(GC_GlobalObject(), "gold")->real, 250.0);
    EXPECT_EQ(Room_CurrentIndex(), 0);
    ASSERT_NE(InstanceIdMap_Find(100002), nullptr) << "the destroyed instance is back";
    EXPECT_EQ(InstanceIdMap_Find(100001)->m_x, 77.0f);
    EXPECT_EQ(Object_FindByIndex(0)->InstanceCount(), 2) << "r1's saved instance waits with its room";
    EXPECT_NE(Run_GetRoom(1), nullptr);
    EXPECT_TRUE(Trace().empty()) << "a load runs no Create";
    EXPECT_NE(Buffer_GetFromIndex(saved), nullptr) << "the caller's buffer stays";

    // The persistent room comes back with its instance.
    Run_SetRoomState(1);
    Run_ProcessRoomState();
    EXPECT_NE(InstanceIdMap_Find(100003), nullptr);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(GameStateTest, AGameSavedToAFileComesBackThroughTheRoomStateAndTheNextFrame)
{
    char pattern[] = "/tmp/brennik-savegame-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    FileRoots_OverrideSaveDirectory(folder.c_str());
    StartWorld();
    Function_Game_Init();
    Run_Variables().score = 1200;
    InstanceIdMap_Find(100001)->SetPosition(77.0f, 5.0f);
    brennik::test::Value saved = brennik::test::CallByName("game_save", {brennik::test::Value::String("slot1.sav")});
    EXPECT_TRUE(RValue_ToBool(saved.get()));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "slot1.sav"));

    Run_Variables().score = 3;
    InstanceIdMap_Find(100001)->SetPosition(1.0f, 1.0f);
    brennik::test::CallByName("game_load", {brennik::test::Value::String("slot1.sav")});
    EXPECT_EQ(Run_GetRoomState(), ROOM_STATE_LOAD) << "the load waits for the end of the frame";
    EXPECT_EQ(Run_Variables().score, 3);
    Run_ProcessRoomState();
    ASSERT_TRUE(Game_LoadPending()) << "read at the end of the frame, applied at the next";
    ASSERT_TRUE(Game_ProcessPendingLoad());
    EXPECT_EQ(Run_Variables().score, 1200);
    EXPECT_EQ(InstanceIdMap_Find(100001)->m_x, 77.0f);

    FileRoots_OverrideSaveDirectory(nullptr);
    std::filesystem::remove_all(pattern);
}

TEST_F(GameStateTest, ABufferWithoutTheMagicLoadsNothing)
{
    StartWorld();
    const int32_t bad = NewBuffer();
    RValue v;
    RValue_InitReal(&v, 853);
    Buffer_GetFromIndex(bad)->Write(BUFFER_DATA_S32, &v);
    Run_Variables().score = 7;
    ASSERT_TRUE(Game_LoadBuffer(bad));
    EXPECT_FALSE(Game_ProcessPendingLoad());
    EXPECT_EQ(Run_Variables().score, 7);
    EXPECT_NE(InstanceIdMap_Find(100001), nullptr) << "the room is untouched";
    EXPECT_FALSE(Game_ProcessPendingLoad()) << "nothing queued any more";
}

TEST_F(GameStateTest, QueueMisuseOnlyWarns)
{
    StartWorld();
    ConsoleCapture console;
    EXPECT_FALSE(Game_LoadBuffer(55));
    EXPECT_TRUE(console.Contains("WARNING: No buffer available for 55\n"));
    EXPECT_FALSE(Game_SaveBuffer(55));

    const int32_t first = NewBuffer();
    const int32_t second = NewBuffer();
    ASSERT_TRUE(Game_SaveBuffer(first));
    ASSERT_TRUE(Game_LoadBuffer(first));
    EXPECT_FALSE(Game_LoadBuffer(second));
    EXPECT_TRUE(console.Contains("WARNING: Load game being ignored due to load game already queued\n"));

    EXPECT_FALSE(Game_Load(nullptr));
    EXPECT_TRUE(console.Contains("WARNING: Game load failed, null filename passed\n"));
    EXPECT_FALSE(Game_Load("no_such_save.dat"));
    EXPECT_TRUE(console.Contains("WARNING: Game load failed, no_such_save.dat not found\n"));
}

}  // namespace
