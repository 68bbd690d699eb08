// The interaction built-ins as scripts call them: key and button queries
// with their special codes, key maps, clearing, the error box and the
// on-screen keyboard's composition window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/platform_window.h"
#include "runner/input/input_state.h"
#include "runner/input/interaction_builtins.h"
#include "runner/input/keyboard_direct.h"
#include "runner/runner_test_support.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"

namespace {

using brennik::test::CallByName;
using brennik::test::RaisedByName;
using brennik::test::Value;

double Call(const char* name, std::vector<double> args = {})
{
    std::vector<Value> values;
    for (double a : args) values.push_back(Value::Real(a));
    Value result = CallByName(name, values);
    // Built-ins without a result leave it undefined.
    return RValue_Kind(result.get()) == VALUE_UNDEFINED ? 0.0 : RValue_ToReal(result.get());
}

class InteractionTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Runtime_SetStarted(true);  // errors raise as in a running game
        Function_Interaction_Init();
        Keyboard_ReleaseSynthetic();
        IO_FrameState() = IOFrameState();
        IO_WindowState() = IOWindowState();
        IO_Init();
    }
    void TearDown() override
    {
        Keyboard_ReleaseSynthetic();
        Keyboard_SetVirtualShown(true);
        RunnerTest::TearDown();
    }
};

TEST_F(InteractionTest, KeyQueriesAnswerForNoKeyAnyKeyAndOneKey)
{
    struct Case {
        const char* name;
        double key;
        double idle;  // no key active
        double held;  // A went down this frame
    };
    const Case cases[] = {
        {"keyboard_check", 0, 1, 0},          {"keyboard_check", 1, 0, 1},
        {"keyboard_check", 'A', 0, 1},        {"keyboard_check", 'B', 0, 0},
        {"keyboard_check", 300, 0, 0},        {"keyboard_check", -1, 0, 0},
        {"keyboard_check_pressed", 1, 0, 1},  {"keyboard_check_pressed", 0, 1, 0},
        {"keyboard_check_pressed", -5, 0, 0}, {"keyboard_check_pressed", 256, 0, 0},
        {"keyboard_check_released", 1, 0, 0}, {"keyboard_check_released", 0, 1, 1},
    };
    IO_Update();
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {c.key}), c.idle) << c.name << " " << c.key << " idle";
    IO_OnKeyDown('A', 0, false);
    IO_Update();
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {c.key}), c.held) << c.name << " " << c.key << " held";
    IO_OnKeyUp('A', 0);
    IO_Update();
    EXPECT_EQ(Call("keyboard_check_released", {1}), 1.0);
    EXPECT_EQ(Call("keyboard_check_released", {'A'}), 1.0);
    EXPECT_EQ(Call("keyboard_check", {0}), 1.0);
}

TEST_F(InteractionTest, ButtonQueriesWheelAndMouseClear)
{
    IO_OnMouseDown(2, 0, 0);
    IO_OnWheelUp(0, 0, 0);
    IO_Update();
    EXPECT_EQ(Call("mouse_check_button", {-1}), 1.0);
    EXPECT_EQ(Call("mouse_check_button", {0}), 0.0);
    EXPECT_EQ(Call("mouse_check_button", {2}), 1.0);
    EXPECT_EQ(Call("mouse_check_button", {6}), 0.0);
    EXPECT_EQ(Call("mouse_wheel_up"), 1.0);
    EXPECT_EQ(Call("mouse_wheel_down"), 0.0);

    IO_OnMouseDown(1, 0, 0);
    IO_Update();
    EXPECT_EQ(Call("mouse_check_button_pressed", {1}), 1.0);
    Call("mouse_clear", {-1});
    EXPECT_EQ(Call("mouse_check_button_pressed", {1}), 0.0) << "cleared for the rest of the frame";
    EXPECT_EQ(Call("mouse_check_button", {-1}), 0.0) << "-1 clears every button";
    EXPECT_EQ(Call("mouse_check_button", {0}), 1.0);
}

TEST_F(InteractionTest, KeyMapsAndClears)
{
    Call("keyboard_set_map", {'A', 'B'});
    EXPECT_EQ(Call("keyboard_get_map", {'A'}), 'B');
    EXPECT_EQ(Call("keyboard_get_map", {300}), 300.0) << "outside the table a code maps to itself";
    IO_OnKeyDown('A', 0, false);
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {'B'}), 1.0) << "the mapped code is what the frame sees";
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {'A'}), 'A');

    Call("keyboard_clear", {'B'});
    EXPECT_EQ(Call("keyboard_check", {'B'}), 0.0);
    Call("keyboard_clear", {999});  // out of range: nothing, no error

    IO_OnKeyDown('C', 0, false);
    IO_OnMouseDown(1, 0, 0);
    IO_Update();
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {1}), 0.0);
    EXPECT_EQ(Call("mouse_check_button", {-1}), 0.0);
}

TEST_F(InteractionTest, ShowErrorShowsItsTextAsWritten)
{
    std::vector<Value> args;
    args.push_back(Value::String("bad %d value %s"));
    args.push_back(Value::Bool(false));
    EXPECT_EQ(RaisedByName("show_error", args), "bad %d value %s");
}

TEST_F(InteractionTest, InfoBuiltInsOnlySayTheyAreNotSupported)
{
    brennik::test::ConsoleCapture console;
    Call("show_info");
    EXPECT_EQ(Call("load_info", {1}), 0.0);
    EXPECT_TRUE(console.Contains("show_info(str) not supported\n"));
    EXPECT_TRUE(console.Contains("load_info(str) not supported\n"));
}

TEST_F(InteractionTest, CompositionWindowMovesOnlyAfterTheFirstHide)
{
    int32_t x = -1, y = -1;
    Call("keyboard_virtual_set_position", {11, 12});
    EXPECT_FALSE(PlatformWindow_LastTextInputPosition(&x, &y) && x == 11 && y == 12);
    Call("keyboard_virtual_show", {0, 0, 0, 0});
    EXPECT_EQ(Call("keyboard_virtual_status"), 1.0);
    Call("keyboard_virtual_set_position", {11, 12});
    EXPECT_FALSE(PlatformWindow_LastTextInputPosition(&x, &y) && x == 11 && y == 12)
        << "showing alone does not take the input method over";
    Call("keyboard_virtual_hide");
    EXPECT_EQ(Call("keyboard_virtual_status"), 0.0);
    Call("keyboard_virtual_set_position", {21, 22});
    ASSERT_TRUE(PlatformWindow_LastTextInputPosition(&x, &y));
    EXPECT_EQ(x, 21);
    EXPECT_EQ(y, 22);
    Call("keyboard_virtual_show", {0, 0, 0, 0});
    Call("keyboard_virtual_set_position", {31, 32});
    ASSERT_TRUE(PlatformWindow_LastTextInputPosition(&x, &y));
    EXPECT_EQ(x, 31) << "once taken over it stays placeable";
}

TEST_F(InteractionTest, DirectKeysIgnoreCodesOutsideTheirRange)
{
    for (double key : {0.0, 255.0, -3.0}) {
        Call("keyboard_key_press", {key});
        EXPECT_FALSE(Keyboard_IsSyntheticDown(static_cast<int32_t>(key))) << key;
    }
    Call("keyboard_key_press", {'K'});
    EXPECT_TRUE(Keyboard_IsSyntheticDown('K'));
    Call("keyboard_key_release", {'K'});
    EXPECT_FALSE(Keyboard_IsSyntheticDown('K'));
}

}  // namespace
