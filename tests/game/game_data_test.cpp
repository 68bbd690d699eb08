// The game's data file as the builder writes it from the game's lists and
// the game library's compiled-script table, loaded by the engine.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/assets/object_indexes.h"
#include "game/assets/room_indexes.h"
#include "game/game_fixture.h"
#include "game_server.h"
#include "runner/data_file.h"
#include "runner/step_phases.h"
#include "runtime/code_object.h"
#include "runtime/instance.h"
#include "runtime/script_api.h"
#include "runtime/script_table.h"
#include "world/instance_lists.h"
#include "world/instance_events.h"
#include "world/object_def.h"
#include "world/world_loaders.h"

namespace {

using brennik::test::GameRowNames;
using brennik::test::GameTest;
using brennik::test::TestTable;

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(GameTest, TheFileHoldsTheFixedObjectsRoomsAndHeader)
{
    ASSERT_TRUE(Build()) << game::GameData_ReportText(m_report);
    LoadResult result = LoadBuilt();
    ASSERT_EQ(result.outcome, LoadOutcome::Ok) << result.fatalText;

    struct Fixed {
        int32_t index;
        const char* name;
        int32_t parent;
    };
    const Fixed objects[] = {
        {18, "obj_collision", -1},
        {21, "obj_drop_gold", -1},
        {22, "obj_drops_bag", -1},
        {47, "obj_gui", -1},
        {61, "obj_network", -1},
        {62, "obj_npc_alchemist", 76},
        {63, "obj_npc_artisan", 76},
        {64, "obj_npc_bank", 76},
        {65, "obj_npc_blacksmith", 76},
        {66, "obj_npc_cultist", 76},
        {67, "obj_npc_dragon_hunter", 76},
        {68, "obj_npc_easter_bunny", -1},
        {69, "obj_npc_elder", 76},
        {70, "obj_npc_hunter", 76},
        {71, "obj_npc_merchant", 76},
        {72, "obj_npc_scroll_shop", 76},
        {73, "obj_npc_shipper", -1},
        {74, "obj_npc_tamer", 76},
        {75, "obj_npc_tasks", -1},
        {76, "obj_npc_parent", -1},
        {83, "obj_player", -1},
        {game::obj_boss_deimos, "obj_boss_deimos", game::obj_enemies_father},
        {game::obj_enemie_boss_lava, "obj_enemie_boss_lava", game::obj_enemies_father},
        {game::obj_enemie_boss_shadow, "obj_enemie_boss_shadow", game::obj_enemies_father},
    };
    for (const Fixed& f : objects) {
        SCOPED_TRACE(f.name);
        CObjectDef* object = Object_FindByIndex(f.index);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_name, f.name);
        EXPECT_EQ(object->m_parentIndex, f.parent);
    }
    const CObjectDef* parent = Object_FindByIndex(76);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetEvent(EVENT_CREATE, 0), nullptr) << "the NPC parent has no events of its own";

    const char* rooms[] = {"rm_boss_lava",
                           "rm_loading",
                           "rm_location_1_beach_crabs",
                           "rm_location_1_beach_squids",
                           "rm_location_1_fortress_hallways",
                           "rm_location_1_fortress_secret_room",
                           "rm_location_1_fortress",
                           "rm_location_1_mining_cave_1",
                           "rm_location_1_rats_2",
                           "rm_location_1_rats",
                           "rm_location_1_worms",
                           "rm_location_1",
                           "rm_location_2_forest_2_1",
                           "rm_location_2_forest_2",
                           "rm_location_2_forest",
                           "rm_location_cinnabar_castle",
                           "rm_location_cinnabar_corridors_2",
                           "rm_location_cinnabar_corridors",
                           "rm_location_cinnabar_dungeon",
                           "rm_location_volcano_black_dragons",
                           "rm_location_volcano_demoniac_warriors",
                           "rm_location_volcano_dragons",
                           "rm_location_volcano_infernal_demons",
                           "rm_main_menu",
                           "rm_swamp_frogs",
                           "rm_swamp_lizards",
                           "rm_store",
                           "rm_blacksmith"};
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(rooms)); ++index) {
        SCOPED_TRACE(rooms[index]);
        CRoom* room = Room_Get(index);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->m_name, rooms[index]);
        EXPECT_EQ(room->m_width % 32, 0);
        EXPECT_EQ(room->m_height % 32, 0);
        EXPECT_GE(room->m_width, 1280);
        EXPECT_GE(room->m_height, 720);
        EXPECT_TRUE(room->m_enableViews);
        EXPECT_FALSE(room->m_views[0].visible);
        EXPECT_TRUE(room->m_views[1].visible);
        EXPECT_EQ(room->m_views[1].wview, 640.0f);
        EXPECT_EQ(room->m_views[1].hview, 360.0f);
        EXPECT_EQ(room->m_views[1].wport, 1280);
        EXPECT_EQ(room->m_views[1].hport, 720);
    }

    const GameHeader& header = Game_Header();
    ASSERT_FALSE(header.roomOrder.empty());
    EXPECT_EQ(header.roomOrder.front(), 1) << "the loading room starts the game";
    EXPECT_EQ(header.roomOrder.size(), std::size(rooms));
    EXPECT_EQ(header.gameSpeed, 60.0);
    EXPECT_EQ(header.version, 17);
    EXPECT_EQ(header.windowWidth, 1280);
    EXPECT_EQ(header.windowHeight, 720);
    EXPECT_EQ(header.gameName, "BrennikOnline");
}

TEST_F(GameTest, CodeEntriesFollowTheTableAndAFileOfAnotherBuildIsRefused)
{
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_writer.CompiledRowNames(), GameRowNames()) << "CODE entry i carries row i's name";

    // The same lists built by a game with one more function: every row
    // after it moves down by one.
    std::vector<std::string> names = GameRowNames();
    TestTable other;
    for (const std::string& name : names) other.AddEvent(name);
    other.Add("bsl_Script_an_extra_function");
    ASSERT_TRUE(Build(other.Descriptor()));
    names.push_back("bsl_Script_an_extra_function");
    std::sort(names.begin(), names.end());
    const std::vector<std::string> gameRows = GameRowNames();
    size_t firstMoved = 0;
    while (firstMoved < gameRows.size() && gameRows[firstMoved] == names[firstMoved]) ++firstMoved;

    m_code = bsl::RegisterGame();
    LoadResult result = LoadBuilt();
    EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(result.fatalText, "Error on load\nBad code index " + std::to_string(firstMoved) + " in chunk CODE\n");
}

TEST_F(GameTest, ACodeIndexPastTheTableIsALoadError)
{
    TestTable table;
    table.AddEvent("bsl_Object_obj_a_Create_0");
    struct Case {
        const char* where;
        std::function<void(brennik::datafile::DataFileWriter&)> use;
    };
    const Case cases[] = {
        {"object event",
         [](brennik::datafile::DataFileWriter& w) {
             brennik::datafile::ObjectEntry object;
             object.name = "obj_a";
             object.events.push_back({0, 0, 7});
             w.AddObject(object);
         }},
        {"placement pre-create code",
         [](brennik::datafile::DataFileWriter& w) {
             brennik::datafile::ObjectEntry object;
             object.name = "obj_a";
             w.AddObject(object);
             brennik::datafile::RoomEntry room;
             room.name = "rm_a";
             room.instances.push_back({.x = 0, .y = 0, .object = 0, .id = 100001, .preCreationCode = 7});
             w.AddRoom(room);
         }},
        {"global initialisation",
         [](brennik::datafile::DataFileWriter& w) { w.SetGlobalInitOrder({7}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        m_code = table.Descriptor();
        m_writer = brennik::datafile::DataFileWriter();
        m_writer.AddScript({"bsl_Object_obj_a_Create_0", "", false, false});
        m_writer.header.roomOrder = {0};
        c.use(m_writer);
        if (c.where != std::string("placement pre-create code")) {
            brennik::datafile::RoomEntry room;
            room.name = "rm_a";
            m_writer.AddRoom(room);
        }
        LoadResult result = LoadBuilt();
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, "Error on load\nBad code index 7 in chunk CODE\n");
        World_FreeLoaded();
        Script_Free();
        Code_FreeAll();
        Code_ForgetCompiled();
    }
}

std::vector<std::string>& Ran()
{
    static std::vector<std::string> ran;
    return ran;
}

template <const char* Name>
RValue* Initialiser(KVObjectBase*, KVObjectBase*, RValue* result, int32_t, RValue**)
{
    Ran().push_back(Name);
    return result;
}
constexpr char kTexts[] = "scr_game_texts";
constexpr char kNetwork[] = "scr_network";
constexpr char kTcp[] = "scr_tcp";
constexpr char kAccess[] = "scr_access_levels";

TEST_F(GameTest, ScriptsResolveByNameAndInitialisersRunInTheListsOrder)
{
    TestTable table;
    for (const std::string& name : GameRowNames()) table.AddEvent(name);
    table.Add("bsl_GlobalScript_scr_tcp", &Initialiser<kTcp>);
    table.Add("bsl_GlobalScript_scr_network", &Initialiser<kNetwork>);
    table.Add("bsl_GlobalScript_scr_access_levels", &Initialiser<kAccess>);
    table.Add("bsl_GlobalScript_scr_game_texts", &Initialiser<kTexts>);
    table.Add("bsl_Script_lang_get");
    table.Add("bsl_Script_tcp_send");
    ASSERT_TRUE(Build(table.Descriptor())) << game::GameData_ReportText(m_report);
    Ran().clear();
    LoadResult result = LoadBuilt();
    ASSERT_EQ(result.outcome, LoadOutcome::Ok) << result.fatalText;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Ran(), (std::vector<std::string>{"scr_game_texts", "scr_access_levels", "scr_network", "scr_tcp"}));

    for (const char* name : {"lang_get", "tcp_send", "scr_tcp", "scr_game_texts"}) {
        SCOPED_TRACE(name);
        const int32_t index = Script_FindByName(name);
        ASSERT_GE(index, 100000);
        const CScript* record = Script_GetRecord(index - 100000);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->m_compiledRow, nullptr);
        EXPECT_TRUE(std::string(record->m_compiledRow->name).ends_with(name));
    }
    EXPECT_EQ(Script_FindByName("obj_gui_Alarm_3"), -1) << "an event is code, not a script";
}

TEST_F(GameTest, ListChecksFailTheBuildNamingTheFault)
{
    struct Case {
        const char* add;     // a row the table has besides the game's
        const char* remove;  // a row of the game's the table lacks
        const char* error;
    };
    const Case cases[] = {
        {nullptr, "bsl_Object_obj_gui_Alarm_3", "object obj_gui: no compiled function bsl_Object_obj_gui_Alarm_3"},
        {"bsl_Object_obj_guy_Alarm_3", nullptr, "compiled function bsl_Object_obj_guy_Alarm_3 is attached to nothing"},
        {"bsl_RoomCC_rm_loading_0_PreCreate", nullptr,
         "compiled function bsl_RoomCC_rm_loading_0_PreCreate is attached to nothing"},
        {"bsl_GlobalScript_scr_no_such_asset", nullptr,
         "compiled function bsl_GlobalScript_scr_no_such_asset is attached to nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TestTable table;
        for (const std::string& name : GameRowNames())
            if (c.remove == nullptr || name != c.remove) table.AddEvent(name);
        if (c.add != nullptr) table.AddEvent(c.add);
        EXPECT_FALSE(Build(table.Descriptor()));
        EXPECT_TRUE(Contains(m_report.errors, c.error)) << game::GameData_ReportText(m_report);
        EXPECT_EQ(m_report.errors.size(), 1u) << game::GameData_ReportText(m_report);
    }
}

TEST(GameLists, AnIndexOrANameTwiceInAKindFailsTheBuild)
{
    using game::ObjectAsset;
    using game::RoomAsset;
    using game::ScriptAsset;
    struct Case {
        std::vector<ObjectAsset> objects;
        std::vector<RoomAsset> rooms;
        std::vector<ScriptAsset> scripts;
        const char* error;
    };
    const Case cases[] = {
        {{{.index = 3, .name = "obj_a"}, {.index = 3, .name = "obj_b"}}, {}, {}, "object index 3 is used twice"},
        {{{.index = 3, .name = "obj_a"}, {.index = 4, .name = "obj_a"}}, {}, {}, "object name obj_a is used twice"},
        {{}, {{.index = 0, .name = "rm_a"}, {.index = 0, .name = "rm_b"}}, {}, "room index 0 is used twice"},
        {{}, {{.index = 0, .name = "rm_a"}, {.index = 1, .name = "rm_a"}}, {}, "room name rm_a is used twice"},
        {{}, {}, {{"scr_a", false}, {"scr_a", true}}, "script asset name scr_a is used twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        game::BuildReport report;
        game::GameData_CheckLists(c.objects, c.rooms, c.scripts, &report);
        EXPECT_EQ(report.errors, std::vector<std::string>{c.error});
    }
    game::BuildReport report;
    game::GameData_CheckLists(game::Objects(), game::Rooms(), game::ScriptAssets(), &report);
    EXPECT_TRUE(report.errors.empty()) << game::GameData_ReportText(report);
}

TEST_F(GameTest, AnUnwrittenEventIsReportedAndRunsNothing)
{
    ASSERT_TRUE(Build());
    EXPECT_TRUE(Contains(m_report.notYetWritten,
                         "bsl_Object_obj_register_controler_Create_0 (object obj_register_controler)"));
    EXPECT_TRUE(Contains(m_report.notYetWritten, "bsl_GlobalScript_scr_game_texts (script asset scr_game_texts)"));
    EXPECT_FALSE(Contains(m_report.notYetWritten, "bsl_Object_obj_gui_Alarm_3 (object obj_gui)"));
    ASSERT_EQ(LoadBuilt().outcome, LoadOutcome::Ok);
    const CObjectDef* controller = Object_FindByIndex(game::obj_register_controler);
    ASSERT_NE(controller, nullptr);
    const CEvent* create = controller->GetEvent(EVENT_CREATE, 0);
    EXPECT_TRUE(create == nullptr || create->m_pCode == nullptr || create->m_pCode->m_compiledRow == nullptr);
}

TEST_F(GameTest, TheLoadingRoomComesFirstWithItsControllers)
{
    ASSERT_TRUE(Build());
    ASSERT_EQ(LoadBuilt().outcome, LoadOutcome::Ok);
    CRoom* room = EnterRoom(Game_Header().roomOrder.front());
    EXPECT_EQ(room->m_name, "rm_loading");
    for (int32_t object : {game::obj_register_controler, game::obj_network, game::obj_gp_savedgames})
        EXPECT_EQ(InstancesOf(object).size(), 1u) << object;
    EXPECT_NE(Object_FindByIndex(game::obj_gp_savedgames)->m_flags & OBJECT_DEF_PERSISTENT, 0u);

    // The game's code runs on the game's objects.
    CInstance* signin = room->CreateInstance(0, 0, game::obj_gp_signin);
    ASSERT_NE(signin, nullptr);
    Instance_PerformEvent(signin, signin, EVENT_CREATE, 0);
    EXPECT_EQ(signin->m_imageIndex, 2.0f);
}

TEST_F(GameTest, AlarmsCountDownOnlyWhereTheObjectHasTheEvent)
{
    ASSERT_TRUE(Build());
    ASSERT_EQ(LoadBuilt().outcome, LoadOutcome::Ok);
    EnterRoom(game::rm_location_1);
    ASSERT_EQ(InstancesOf(game::obj_gui).size(), 1u);
    ASSERT_EQ(InstancesOf(game::obj_network).size(), 1u);
    CInstance* gui = InstancesOf(game::obj_gui).front();
    CInstance* network = InstancesOf(game::obj_network).front();
    gui->m_alarms[3] = 2;
    network->m_alarms[3] = 2;
    const int expected[] = {1, 0, -1};
    for (int phase = 0; phase < 3; ++phase) {
        Run_AlarmEvents();
        Run_EndStage();
        EXPECT_EQ(gui->m_alarms[3], expected[phase]) << "after " << phase + 1 << " phases";
        EXPECT_EQ(network->m_alarms[3], 2) << "obj_network has no Alarm 3";
    }
}

TEST_F(GameTest, StepsRunFramesOnTheTestsClockAndPumpTheServer)
{
    fake_server::GameServer::Options options;
    options.clock = &GameTest::ClockMilliseconds;
    options.tcpPingIntervalMs = 100;
    fake_server::GameServer server(options);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(Build());
    ASSERT_EQ(LoadBuilt().outcome, LoadOutcome::Ok);
    EnterRoom(game::rm_location_1);
    CInstance* gui = InstancesOf(game::obj_gui).front();
    gui->m_alarms[4] = 30;

    const int64_t start = ClockMicroseconds();
    Step(30, &server);
    EXPECT_EQ(ClockMicroseconds() - start, 30 * (1000000 / 60)) << "60 frames a second of the test's clock";
    EXPECT_EQ(gui->m_alarms[4], 0) << "30 alarm phases ran";
    Step(1, &server);
    EXPECT_EQ(gui->m_alarms[4], -1);
    EXPECT_EQ(server.Received("check_ping").size(), 0u) << "nothing of the game speaks to the server yet";
}

TEST(GameExecutable, RunsHeadlessOnTheGamesDataFile)
{
    char outName[] = "/tmp/brennik_game_runXXXXXX";
    const int fd = mkstemp(outName);
    ASSERT_GE(fd, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        execl(BRENNIK_EXECUTABLE, BRENNIK_EXECUTABLE, "-game", BRENNIK_GAME_DATA, "-headless",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string out;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(fd);
    unlink(outName);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("Entering main loop."), std::string::npos) << out;
    EXPECT_EQ(out.find("Error on load"), std::string::npos) << out;
}

}  // namespace
