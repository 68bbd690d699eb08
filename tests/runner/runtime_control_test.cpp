#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/containers/ds_tables.h"
#include "graphics/display_device.h"
#include "runner/game_speed.h"
#include "runner/misc_builtins.h"
#include "runner/runner_test_support.h"
#include "runner/runtime_control.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/stack_trace.h"
#include "world/world_seams.h"

namespace {

using brennik::test::ArrayOf;
using brennik::test::CallByName;
using brennik::test::Value;

// The runtime error a call raises ("" for none), recorded instead of reported.
std::string RaisedByName(const char* name, std::vector<Value> args)
{
    ErrorSuppressGuard suppress;
    Error_ClearPending();
    CallByName(name, std::move(args));
    return Error_PendingWhileSuppressed() ? Error_LastText() : "";
}

std::vector<std::string> s_pieces;
void RecordPiece(const char* text) { s_pieces.emplace_back(text); }

class RuntimeControlTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Function_Clear();
        Function_Misc_Init();
        RuntimeControl_Reset();
        m_speed = GameSpeed_GetFPS();
        s_pieces.clear();
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        Debug_SetUsedMemoryReader(nullptr);
        GameSpeed_SetFPS(m_speed);
        GC_SetThreadSetting(true);
        RuntimeControl_Reset();
        Function_Clear();
        RunnerTest::TearDown();
    }

    static double Member(const Value& s, const char* name)
    {
        const RValue* member = Struct_FindMember(s->obj, name);
        return member != nullptr ? RValue_ToReal(member) : -12345.0;
    }

    double m_speed = 0;
};

TEST_F(RuntimeControlTest, LongMessagesGoOutInPiecesAndPlaceholdersAreFilled)
{
    DebugOverlay_SetOutputHook(&RecordPiece);
    const std::string message(3000, 'x');
    CallByName("show_debug_message", {Value::String(message.c_str())});
    ASSERT_EQ(s_pieces.size(), 3u);
    EXPECT_EQ(s_pieces[0], std::string(1023, 'x'));
    EXPECT_EQ(s_pieces[1], std::string(1023, 'x'));
    EXPECT_EQ(s_pieces[2], std::string(954, 'x') + "\n");

    s_pieces.clear();
    CallByName("show_debug_message", {Value::String("a={0} b={1}"), Value::Real(1), Value::String("b")});
    CallByName("show_debug_message_ext", {Value::String("[{1}|{0}]"), ArrayOf({Value::String("p"), Value::Real(2)})});
    CallByName("show_debug_message", {Value::Real(7), Value::String("ignored")});
    ASSERT_EQ(s_pieces.size(), 3u);
    EXPECT_EQ(s_pieces[0], "a=1 b=b\n");
    EXPECT_EQ(s_pieces[1], "[2|p]\n");
    EXPECT_EQ(s_pieces[2], "7\n") << "a first argument that is no string prints alone";

    EXPECT_EQ(RaisedByName("show_debug_message_ext", {Value::String("{0}"), Value::Real(1)}),
              "show_debug_message_ext :: argument 1 is not an array");
    EXPECT_EQ(RaisedByName("show_debug_message_ext", {Value::Real(1), ArrayOf({})}),
              "show_debug_message_ext :: argument 0 is not a string");
}

TEST_F(RuntimeControlTest, GameSpeedTakesFramesOrMicrosecondsAndRefusesNegatives)
{
    GameSpeed_SetFixedStep(true);
    CallByName("game_set_speed", {Value::Real(40), Value::Real(0)});
    EXPECT_EQ(GameSpeed_GetSpeed(), 40.0);
    EXPECT_EQ(RaisedByName("game_set_speed", {Value::Real(-1), Value::Real(0)}),
              "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(GameSpeed_GetSpeed(), 40.0);
    CallByName("game_set_speed", {Value::Real(60), Value::Real(2)});
    EXPECT_EQ(GameSpeed_GetSpeed(), 40.0) << "an unknown type changes nothing";
    CallByName("game_set_speed", {Value::Real(16666), Value::Real(1)});
    EXPECT_NEAR(CallByName("game_get_speed", {Value::Real(1)})->real, 16666.0, 0.01);
    EXPECT_NEAR(CallByName("game_get_speed", {Value::Real(0)})->real, 60.0, 0.01);
    CallByName("game_set_speed", {Value::Real(0), Value::Real(1)});
    EXPECT_EQ(GameSpeed_GetSpeed(), 0.0);
}

TEST_F(RuntimeControlTest, OverlaySwitchesKeepTheWindowBits)
{
    CallByName("show_debug_overlay", {Value::Bool(true)});
    EXPECT_EQ(CallByName("is_debug_overlay_open")->real, 1.0);
    CallByName("show_debug_log", {Value::Bool(true)});
    CallByName("show_debug_overlay", {Value::Bool(false), Value::Undefined(), Value::Real(9), Value::Real(-1)});
    const DebugOverlayState& overlay = DebugOverlay_State();
    EXPECT_EQ(CallByName("is_debug_overlay_open")->real, 0.0);
    EXPECT_EQ(overlay.openBits, 0x00000006u) << "only bit 30 is cleared";
    EXPECT_EQ(overlay.scale, 4.0f);
    EXPECT_EQ(overlay.alpha, 0.0f);
    EXPECT_TRUE(overlay.gamepadNavigation);
    EXPECT_EQ(overlay.gamepadIndex, -1);
    CallByName("show_debug_log", {Value::Bool(false)});
    EXPECT_EQ(overlay.openBits, 0x00000002u);
}

TEST_F(RuntimeControlTest, DebugEventMatchesWordPrefixesAndFillsItsStruct)
{
    brennik::test::ConsoleCapture console;
    Value dump = CallByName("debug_event", {Value::String("DumpMe"), Value::Bool(true)});
    ASSERT_EQ(dump.kind(), VALUE_OBJECT);
    EXPECT_NE(Struct_FindMember(dump->obj, "totalUsed"), nullptr) << "DumpMe acts as DumpMemory";

    const int32_t list = DsList_Create();
    console.Clear();
    Value quiet = CallByName("debug_event", {Value::String("ResourceCounts"), Value::Bool(true)});
    EXPECT_EQ(Member(quiet, "listCount"), 1.0);
    EXPECT_EQ(Member(quiet, "timelineCount"), 0.0);
    EXPECT_EQ(Member(quiet, "mpGridArrayAllocatedSize"), 0.0);
    EXPECT_FALSE(console.Contains("Resource Counts"));
    CallByName("debug_event", {Value::String("ResourceCounts"), Value::Bool(true), Value::Real(0)});
    EXPECT_TRUE(console.Contains("Resource Counts\n"));
    EXPECT_TRUE(console.Contains("DS Lists: 1 (Max Index"));
    EXPECT_TRUE(console.Contains("Timelines: 0\n"));
    DsList_Destroy(list);

    Value unknown = CallByName("debug_event", {Value::String("NoSuchWord")});
    ASSERT_EQ(unknown.kind(), VALUE_OBJECT);
    EXPECT_EQ(Struct_FindMember(unknown->obj, "usedMem"), nullptr);

    Debug_SetUsedMemoryReader([]() -> int64_t { return 4096; });
    EXPECT_EQ(Member(CallByName("debug_event", {Value::String("GetUsedMem")}), "usedMem"), 4096.0);

    CallByName("debug_event", {Value::String("MultithreadGCOffAndMore")});
    EXPECT_FALSE(GC_GetThreadSetting()) << "matched on its first 15 characters";
    CallByName("debug_event", {Value::String("WinPresentDoNotWaitOn")});
    CallByName("debug_event", {Value::String("WinPresentDoNotWaitOf")});
    EXPECT_FALSE(Debug_Switches().presentDoNotWait);
    const bool tearing = Display_Device().allowTearing;
    CallByName("debug_event", {Value::String(tearing ? "WinAllowTearingOff" : "WinAllowTearingOn")});
    EXPECT_NE(Display_Device().allowTearing, tearing);
    Display_Device().allowTearing = tearing;
    Display_Device().forceRecreate = false;
}

TEST_F(RuntimeControlTest, CallstackListsFramesInnermostFirstAndEndsWithZero)
{
    StackTraceFrame outer{};
    StackTraceFrame inner{};
    StackTraceFrame builtin{};
    StackTrace_Push(&outer, "gml_Script_outer", 4);
    StackTrace_Push(&inner, "gml_Script_inner", 0);
    StackTrace_Push(&builtin, "array_foreach", -1);
    Value all = CallByName("debug_get_callstack");
    Value two = CallByName("debug_get_callstack", {Value::Real(2)});
    Value none = CallByName("debug_get_callstack", {Value::Real(0)});
    StackTrace_Pop(&builtin);
    StackTrace_Pop(&inner);
    StackTrace_Pop(&outer);
    ASSERT_EQ(all.kind(), VALUE_ARRAY);
    ASSERT_EQ(Array_Length(all->arr), 4);
    EXPECT_EQ(Array_ElementAt(all->arr, 3)->real, 0.0);
    EXPECT_EQ(std::string(RValue_TextOrEmpty(Array_ElementAt(all->arr, 0))), "array_foreach");
    EXPECT_EQ(std::string(RValue_TextOrEmpty(Array_ElementAt(all->arr, 1))), "gml_Script_inner:1");
    EXPECT_EQ(std::string(RValue_TextOrEmpty(Array_ElementAt(all->arr, 2))), "gml_Script_outer:5");
    ASSERT_EQ(Array_Length(two->arr), 3);
    EXPECT_EQ(Array_ElementAt(two->arr, 2)->real, 0.0);
    ASSERT_EQ(Array_Length(none->arr), 1);
    EXPECT_EQ(Array_ElementAt(none->arr, 0)->real, 0.0);
}

}  // namespace
