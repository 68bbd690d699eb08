// The game family's table (its rows in their fixed order with their counts)
// and the room and game built-ins it adds: room neighbours, sleep on the
// engine clock's wait, the buffer forms' missing result and game_change.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/files/file_roots.h"
#include "platform/system/clock.h"
#include "runner/game_flow_builtins.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"
#include "world/world_fixture.h"

namespace {

using brennik::test::CallByName;
using brennik::test::Value;
using brennik::test::WorldTest;

// The family's rows in registration order with their argument counts.
const std::vector<std::pair<const char*, int32_t>> kRows = {
    {"move_random", 2}, {"place_free", 2}, {"place_empty", 2}, {"place_meeting", 3}, {"place_snapped", 2},
    {"move_snap", 2}, {"move_towards_point", 3}, {"move_contact_solid", 2}, {"move_contact_all", 2},
    {"move_outside_solid", 2}, {"move_outside_all", 2}, {"move_and_collide", 5}, {"move_bounce_solid", 1},
    {"move_bounce_all", 1}, {"move_wrap", 3}, {"motion_set", 2}, {"motion_add", 2}, {"distance_to_point", 2},
    {"distance_to_object", 1}, {"sphere_is_visible", 4}, {"path_start", 4}, {"path_end", 0},
    {"mp_linear_step", 4}, {"mp_linear_path", 5}, {"mp_linear_step_object", 4}, {"mp_linear_path_object", 5},
    {"mp_potential_settings", 4}, {"mp_potential_step", 4}, {"mp_potential_path", 6},
    {"mp_potential_step_object", 4}, {"mp_potential_path_object", 6}, {"mp_grid_create", 6},
    {"mp_grid_destroy", 1}, {"mp_grid_clear_all", 1}, {"mp_grid_clear_cell", 3}, {"mp_grid_clear_rectangle", 5},
    {"mp_grid_add_cell", 3}, {"mp_grid_get_cell", 3}, {"mp_grid_add_rectangle", 5}, {"mp_grid_add_instances", 3},
    {"mp_grid_path", 7}, {"mp_grid_draw", 1}, {"mp_grid_to_ds_grid", 1}, {"collision_point", 5},
    {"collision_point_list", 7}, {"collision_rectangle", 7}, {"collision_rectangle_list", 9},
    {"collision_circle", 6}, {"collision_circle_list", 8}, {"collision_ellipse", 7}, {"collision_ellipse_list", 9},
    {"collision_line", 7}, {"collision_line_list", 9}, {"instance_find", 2}, {"instance_exists", 1},
    {"instance_number", 1}, {"instance_position", 3}, {"instance_position_list", 4}, {"instance_nearest", 3},
    {"instance_furthest", 3}, {"instance_place", 3}, {"instance_place_list", 5}, {"instance_create_depth", -1},
    {"instance_create_layer", -1}, {"instance_copy", 1}, {"instance_change", 2}, {"instance_destroy", -1},
    {"position_empty", 2}, {"position_meeting", 3}, {"position_destroy", 2}, {"position_change", 4},
    {"instance_id_get", 1}, {"instance_deactivate_all", 1}, {"instance_deactivate_object", 1},
    {"instance_deactivate_region", 6}, {"instance_activate_all", 0}, {"instance_activate_object", 1},
    {"instance_activate_region", 5}, {"room_goto", 1}, {"room_goto_previous", 0}, {"room_goto_next", 0},
    {"room_previous", 1}, {"room_next", 1}, {"room_restart", 0}, {"game_end", -1}, {"game_restart", 0},
    {"game_load", 1}, {"game_save", 1}, {"game_save_buffer", 1}, {"game_load_buffer", 1}, {"game_change", 2},
    {"sleep", 1}, {"scheduler_resolution_set", 1}, {"scheduler_resolution_get", 0}, {"point_in_rectangle", 6},
    {"point_in_triangle", 8}, {"point_in_circle", 5}, {"rectangle_in_rectangle", 8}, {"rectangle_in_triangle", 10},
    {"rectangle_in_circle", 7}};

TEST(GameFamilyTableTest, RegistersItsRowsInOrderWithTheirCounts)
{
    ASSERT_EQ(kRows.size(), 100u);
    Function_Clear();
    Function_Game_Init();
    // The planner and grid rows (path_start and path_end excepted) come with
    // the motion-planning block; until it registers them they are skipped
    // here, and every other row must be at its place.
    std::vector<std::pair<std::string, int32_t>> expected;
    for (const auto& [name, count] : kRows) {
        int32_t index;
        const bool planner = std::string(name).rfind("mp_", 0) == 0;
        if (planner && !Function_Find(name, &index)) continue;
        expected.emplace_back(name, count);
    }
    std::vector<std::pair<std::string, int32_t>> registered;
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetDetails(i, &name, &function, &count);
        registered.emplace_back(name, count);
    }
    EXPECT_EQ(registered, expected);
    EXPECT_GE(expected.size(), 79u);
    Function_Clear();
}

class GameBuiltinsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        s_waits.clear();
        Timing_SetWaitFunction(&RecordWait);
    }
    void TearDown() override
    {
        Timing_SetWaitFunction(nullptr);
        Runner_SetGameChangeLauncher(nullptr);
        LiveWallpaper_SetActive(false);
        WorldTest::TearDown();
    }
    void Start()
    {
        for (const char* name : {"r0", "r1", "r2"}) m_writer.AddRoom({.name = name});
        m_writer.header.roomOrder = {2, 0, 1};
        // Loading registers the built-in table.
        ASSERT_TRUE(LoadWorld()) << m_loadError;
    }
    static void RecordWait(int64_t microseconds) { s_waits.push_back(microseconds); }
    static int32_t Launch(const char*, const char*)
    {
        ++s_launches;
        return 0;
    }

    static inline std::vector<int64_t> s_waits;
    static inline int s_launches = 0;
};

TEST_F(GameBuiltinsTest, RoomNeighboursFollowTheRoomOrderAndEndInTheNoRoomReference)
{
    Start();
    auto next = [](const char* f, int32_t room) {
        Value r = CallByName(f, {Value::Ref(REFTYPE_ROOM, room)});
        EXPECT_EQ(r.kind(), VALUE_REF);
        EXPECT_EQ(Ref_TypeCode(r.get()), REFTYPE_ROOM);
        return Ref_Index(r.get());
    };
    EXPECT_EQ(next("room_next", 2), 0);
    EXPECT_EQ(next("room_next", 0), 1);
    EXPECT_EQ(next("room_next", 1), -1) << "the last room";
    EXPECT_EQ(next("room_previous", 2), -1) << "the first room";
    EXPECT_EQ(next("room_previous", 1), 0);
    EXPECT_EQ(next("room_next", 7), -1) << "no such room";
}

TEST_F(GameBuiltinsTest, SleepWaitsOnTheEngineClockAtMostThreeSeconds)
{
    Start();
    CallByName("sleep", {Value::Real(0)});
    CallByName("sleep", {Value::Real(-5)});
    EXPECT_TRUE(s_waits.empty());
    CallByName("sleep", {Value::Real(5000)});
    EXPECT_EQ(s_waits, (std::vector<int64_t>{3000000})) << "one wait, capped at 3 seconds";
    s_waits.clear();
    CallByName("sleep", {Value::Real(2.5)});
    EXPECT_EQ(s_waits, (std::vector<int64_t>{2500}));
}

TEST_F(GameBuiltinsTest, BufferFormsLeaveTheResultUndefinedAndGameChangeRespectsLiveWallpapers)
{
    Start();
    EXPECT_EQ(CallByName("game_save_buffer", {Value::Real(999)}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallByName("game_load_buffer", {Value::Real(999)}).kind(), VALUE_UNDEFINED);

    s_launches = 0;
    Runner_SetGameChangeLauncher(&Launch);
    LiveWallpaper_SetActive(true);
    EXPECT_EQ(brennik::test::RaisedByName("game_change", {Value::String("dir"), Value::String("-game x")}),
              "Error :: game_change invalid in a Live Wallpaper\n");
    EXPECT_EQ(s_launches, 0);
    LiveWallpaper_SetActive(false);
    CallByName("game_change", {Value::String("dir"), Value::String("-game x")});
    EXPECT_EQ(s_launches, 1);
}

}  // namespace
