#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/dates/current_date.h"
#include "runner/game_speed.h"
#include "runner/global_variables.h"
#include "runner/runner_test_support.h"
#include "runner/startup.h"
#include "runtime/builtin_variables.h"
#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/instance_variables.h"
#include "world/instance_lists.h"

using brennik::test::ConsoleCapture;
using brennik::test::Value;

namespace {

// The text of the runtime error the body raises ("" for none), with errors
// recorded instead of reported.
template <typename F>
std::string RaisedMessage(F&& body)
{
    ErrorSuppressGuard suppress;
    Error_ClearPending();
    body();
    return Error_PendingWhileSuppressed() ? Error_LastText() : "";
}

class GlobalVariablesTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, &Variable_BuiltIn_RegisterInstance);
        Runner_InstallGlobalVariables();
        Variable_BuiltIn_Init();
        Run_InitState();
        m_speed = GameSpeed_GetFPS();
    }

    void TearDown() override
    {
        Room_SetCurrent(nullptr);
        Date_SetNowSource(nullptr);
        Date_SetUseUtc(false);
        GameSpeed_SetFPS(m_speed);
        Code_SetCurrentArguments(nullptr, 0);
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_GLOBAL, nullptr);
        Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, nullptr);
        Variable_BuiltIn_Init();
        RunnerTest::TearDown();
    }

    static Value Read(const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        Value out;
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        Variable_BuiltIn_Get(nullptr, id, index, out.get());
        return out;
    }
    static bool Write(const char* name, Value value, int32_t index = ARRAY_INDEX_NONE)
    {
        return Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find(name), index, value.get());
    }

    double m_speed = 0;
};

TEST_F(GlobalVariablesTest, RowsFollowTheFixedOrderBehindTheInstanceRows)
{
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), INSTANCE_VARIABLE_COUNT);
    EXPECT_EQ(Variable_BuiltIn_GlobalBoundary(), INSTANCE_VARIABLE_COUNT);
    const std::vector<const char*> order = {
        "argument_relative", "argument", "argument0", "argument15", "argument_count", "debug_mode",
        "room", "room_first", "transition_kind", "score", "temp_directory", "cache_directory",
        "instance_id", "room_speed", "view_camera", "mouse_x", "keyboard_key", "keyboard_string",
        "cursor_sprite", "fps", "fps_real", "current_second", "event_action", "audio_bus_main",
        "os_type", "browser_height", "rollback_current_frame", "rollback_api_server", "wallpaper_config",
        "wallpaper_subscription_data"};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(Variable_BuiltIn_Find(order[i - 1]), Variable_BuiltIn_Find(order[i])) << order[i];
    EXPECT_EQ(Variable_BuiltIn_Find("argument15") - Variable_BuiltIn_Find("argument0"), 15);
    EXPECT_EQ(Variable_BuiltIn_Find("browser_height") - Variable_BuiltIn_Find("os_type"), 5);
    EXPECT_EQ(Variable_BuiltIn_Count() - 1, Variable_BuiltIn_Find("wallpaper_subscription_data"));
    EXPECT_EQ(Read("os_type")->real, 0.0);
    EXPECT_EQ(Read("os_device")->real, -1.0);
}

TEST_F(GlobalVariablesTest, ArgumentsReadAndWriteTheRunningScriptsArguments)
{
    Value arguments[2] = {Value::Real(10), brennik::test::ArrayOf({Value::Real(7), Value::Real(8)})};
    RValue flat[2] = {*arguments[0].get(), *arguments[1].get()};
    Code_SetCurrentArguments(flat, 2);

    EXPECT_EQ(Read("argument2").kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Read("argument_count")->real, 2.0);
    EXPECT_EQ(Read("argument0")->real, 10.0);
    EXPECT_EQ(Read("argument1", 1)->real, 8.0);
    EXPECT_EQ(Read("argument", 1).kind(), VALUE_ARRAY);
    const std::string notProvided = "illegal access of argument, argument is not provided to script";
    EXPECT_EQ(RaisedMessage([&] { Read("argument", 2); }), notProvided);
    EXPECT_EQ(RaisedMessage([&] { Read("argument0", 0); }), "trying to index a variable which is not an array");

    EXPECT_TRUE(Write("argument", Value::Real(5)));
    EXPECT_EQ(flat[0].real, 5.0);
    // The argument list is the caller's: a write past its count is refused.
    EXPECT_EQ(RaisedMessage([&] { Write("argument", Value::Real(1), 3); }), notProvided);
    EXPECT_EQ(RaisedMessage([&] { Write("argument2", Value::Real(1)); }), notProvided);
    EXPECT_TRUE(Write("argument0", Value::Real(6)));
    EXPECT_EQ(flat[0].real, 6.0);
    for (RValue& v : flat) RValue_Release(&v);
    arguments[1] = Value();
}

TEST_F(GlobalVariablesTest, ConstantsHaveTheirKinds)
{
    EXPECT_EQ(Read("undefined").kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(std::isnan(Read("NaN")->real));
    EXPECT_TRUE(std::isinf(Read("infinity")->real));
    Value invalid = Read("pointer_invalid");
    EXPECT_EQ(invalid.kind(), VALUE_PTR);
    EXPECT_EQ(invalid->ptr, reinterpret_cast<void*>(-1));
    EXPECT_EQ(Read("pointer_null")->ptr, nullptr);
    EXPECT_EQ(Read("debug_mode")->real, 1.0);
    Game_Header().quiet = 1;
    EXPECT_EQ(Read("debug_mode")->real, 0.0);
}

TEST_F(GlobalVariablesTest, ViewsAndRoomRowsWithAndWithoutARoom)
{
    EXPECT_EQ(Read("view_wport", 9)->real, -1.0);
    EXPECT_TRUE(Write("view_wport", Value::Real(99), 0));
    EXPECT_EQ(Read("room_width")->real, -1.0);
    EXPECT_EQ(Read("instance_count")->real, -1.0);

    CRoom room;
    room.m_views[0].wport = 320;
    room.m_views[3].wport = 100;
    Room_SetCurrent(&room);
    EXPECT_EQ(Read("view_wport", 9)->real, 320.0);
    EXPECT_EQ(Read("view_wport")->real, 320.0);
    EXPECT_EQ(Read("view_wport", 3)->real, 100.0);
    EXPECT_TRUE(Write("view_xview", Value::Real(12.5), 2));
    EXPECT_EQ(room.m_views[2].xview, 12.5f);
    EXPECT_TRUE(Write("view_hborder", Value::Real(3.6), 2));
    EXPECT_EQ(room.m_views[2].hborder, 4);
    EXPECT_EQ(Read("instance_count")->real, 0.0);

    Value noone = Read("instance_id", -1);
    EXPECT_EQ(noone.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(noone.get()), REFTYPE_INSTANCE);
    EXPECT_EQ(Ref_Index(noone.get()), INSTANCE_ID_NOONE);
    EXPECT_TRUE(Write("room_caption", Value::String("Cave")));
    EXPECT_EQ(Read("room_caption")->str->text, std::string("Cave"));
}

TEST_F(GlobalVariablesTest, RoomSpeedAndTransitionKindRefuseWhatTheyCannotDo)
{
    EXPECT_EQ(RaisedMessage([&] { Write("room_speed", Value::Real(0.4)); }),
              "Trying to set the room speed to a value <= 0.");
    EXPECT_TRUE(Write("room_speed", Value::Real(0.6)));
    EXPECT_DOUBLE_EQ(GameSpeed_GetFPS(), 0.6);

    ConsoleCapture console;
    EXPECT_TRUE(Write("transition_kind", Value::Real(3)));
    EXPECT_TRUE(console.Contains(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n"));
    EXPECT_EQ(Read("transition_kind")->real, 0.0);
}

TEST_F(GlobalVariablesTest, ScoreCaptionsAndShowFlags)
{
    EXPECT_TRUE(Write("score", Value::Real(41.6)));
    EXPECT_EQ(Read("score")->real, 42.0);
    EXPECT_TRUE(Write("health", Value::Real(12.25)));
    EXPECT_EQ(Read("health")->real, 12.25);
    EXPECT_TRUE(Write("show_score", Value::Real(0)));
    EXPECT_EQ(Read("show_score")->real, 0.0);
    EXPECT_TRUE(Run_Variables().showScoreSetByGame);
    EXPECT_TRUE(Write("caption_lives", Value::String("Lives: ")));
    EXPECT_EQ(Read("caption_lives")->str->text, std::string("Lives: "));
    EXPECT_TRUE(Write("error_occurred", Value::Real(0.5)));
    EXPECT_EQ(Read("error_occurred")->real, 1.0);
    EXPECT_TRUE(Write("font_texture_page_size", Value::Real(2048)));
    EXPECT_EQ(Read("font_texture_page_size").kind(), VALUE_INT64);
    EXPECT_EQ(Read("font_texture_page_size")->i64, 2048);
}

int64_t FixedDate() { return 1704628800; }  // Sunday 7 January 2024, 12:00:00 UTC

TEST_F(GlobalVariablesTest, DateRowsReadTheInjectedClock)
{
    Date_SetNowSource(&FixedDate);
    Date_SetUseUtc(true);
    struct Case {
        const char* name;
        double value;
    };
    for (const Case& c : {Case{"current_year", 2024}, Case{"current_month", 1}, Case{"current_day", 7},
                          Case{"current_weekday", 0}, Case{"current_hour", 12}, Case{"current_minute", 0},
                          Case{"current_second", 0}})
        EXPECT_EQ(Read(c.name)->real, c.value) << c.name;
}

}  // namespace
