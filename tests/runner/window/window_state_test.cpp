// The window state scripts read and change: monitors and placement, colour,
// cursor and mouse lock, deferred moves, the window and clipboard built-ins.
// The window is the headless one (a record, or SDL's offscreen driver).
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/platform_window.h"
#include "runner/data_file.h"
#include "runner/input/input_state.h"
#include "runner/runner_test_support.h"
#include "runner/shared_runner_block.h"
#include "runner/window/main_window.h"
#include "runner/misc_builtins.h"
#include "runner/window/window_builtins.h"
#include "runner/window/window_procedure.h"
#include "runtime/array.h"

namespace {

using brennik::test::CallByName;
using brennik::test::Value;

const std::vector<PlatformRect> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};

TEST(MonitorRules, TheLargestOverlapWinsElseTheNearestWhenAllowed)
{
    struct Case {
        int32_t x, y, w, h;
        bool nearest;
        int32_t expect;
    };
    const Case cases[] = {
        {100, 100, 640, 480, false, 0},
        {1800, 100, 640, 480, false, 1},   // 120 wide on the first, 520 on the second
        {1600, 100, 640, 480, false, 0},   // 320 on each: the first of equals
        {4000, 100, 640, 480, false, -1},  // off both
        {4000, 100, 640, 480, true, 1},
        {-900, 2000, 640, 480, true, 0},
        {0, 0, 0, 0, true, 0},  // an empty rectangle overlaps nothing: nearest
    };
    for (const Case& c : cases)
        EXPECT_EQ(Monitor_FindBest(c.x, c.y, c.w, c.h, kTwoMonitors, c.nearest), c.expect)
            << c.x << "," << c.y << " nearest " << c.nearest;
    EXPECT_EQ(Monitor_FindBest(0, 0, 10, 10, {}, true), -1);
}

TEST(MonitorRules, AWindowOffEveryMonitorMovesOntoTheNearest)
{
    struct Case {
        int32_t x, y;
        bool moved;
        int32_t ex, ey;
    };
    const Case cases[] = {
        {100, 100, false, 100, 100},     // on the first
        {-600, 500, false, -600, 500},   // 40 pixels still on it
        {-900, 500, true, 0, 500},       // left of everything
        {3500, 200, true, 2560, 200},    // right of the second: its right edge less the width
        {500, -700, true, 500, 0},       // above
        {500, 1500, true, 500, 600},     // below the first
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(Monitor_KeepOn(kTwoMonitors, 640, 480, &x, &y), c.moved) << c.x << "," << c.y;
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
    int32_t x = -5000, y = 0;
    EXPECT_FALSE(Monitor_KeepOn({}, 640, 480, &x, &y));
    EXPECT_EQ(x, -5000);
}

TEST(MonitorRules, VisibleRectsGiveThePartOnEachMonitorThenTheMonitor)
{
    EXPECT_EQ(Window_GetVisibleRects(kTwoMonitors, 1800, 100, 2000, 300),
              (std::vector<double>{1800, 100, 1920, 300, 0, 0, 1920, 1080, 1920, 100, 2000, 300, 1920, 0, 3200,
                                   1024}));
    // Touching no monitor: four zeros, then the monitor, for each.
    EXPECT_EQ(Window_GetVisibleRects(kTwoMonitors, -500, -500, -100, -100),
              (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, 0, 3200, 1024}));
    EXPECT_TRUE(Window_GetVisibleRects({}, 0, 0, 10, 10).empty());
}

class WindowStateTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Window_ResetProcState();
        SharedRunnerBlock_Reset();
        PlatformWindow_ClearMessages();
        Function_Window_Init();
        Function_Misc_Init();
        Game_Header().infoFlags = 0x20;  // the cursor shown
        Window_Create(320, 240);
    }
    void TearDown() override
    {
        Window_SetMouseLocked(false);
        Window_Destroy();
        Window_ResetProcState();
        SharedRunnerBlock_Reset();
        PlatformWindow_ClearMessages();
        RunnerTest::TearDown();
    }
    static double Real(const char* name, std::vector<Value> args = {})
    {
        return CallByName(name, std::move(args))->real;
    }
};

TEST_F(WindowStateTest, PositionAndSizeRequests)
{
    ASSERT_NE(Window_Main(), nullptr);
    WindowProcState& proc = Window_ProcState();
    CallByName("window_set_position", {Value::Real(100), Value::Real(100)});
    EXPECT_EQ(Real("window_get_x"), 100);
    EXPECT_EQ(Real("window_get_y"), 100);

    // The current size again: not even a reset; a size of 0: nothing.
    proc.displayResetCountdown = 0;
    CallByName("window_set_size", {Value::Real(320), Value::Real(240)});
    CallByName("window_set_size", {Value::Real(0), Value::Real(100)});
    EXPECT_EQ(proc.displayResetCountdown, 0);
    EXPECT_FALSE(Window_SizeChangeRequested());
    EXPECT_EQ(Real("window_get_width"), 320);

    // Position then size; with the reset pending the move waits for it.
    CallByName("window_set_rectangle", {Value::Real(50), Value::Real(60), Value::Real(400), Value::Real(300)});
    EXPECT_EQ(Real("window_get_x"), 50);
    EXPECT_EQ(Real("window_get_width"), 400);
    EXPECT_EQ(proc.displayResetCountdown, 1);
    CallByName("window_set_position", {Value::Real(7), Value::Real(8)});
    EXPECT_EQ(Real("window_get_x"), 50);
    Window_KeepOnMonitor();
    EXPECT_EQ(Real("window_get_x"), 7);
    EXPECT_EQ(Real("window_get_y"), 8);
}

TEST_F(WindowStateTest, ColourBorderAndInertRows)
{
    CallByName("window_set_colour", {Value::Real(0x12345678)});
    EXPECT_EQ(Real("window_get_colour"), 0x345678);
    CallByName("window_set_color", {Value::Real(0xFF)});
    EXPECT_EQ(Real("window_get_color"), 0xFF);

    CallByName("window_set_visible", {Value::Real(0)});
    EXPECT_EQ(Real("window_get_visible"), 1);
    EXPECT_EQ(Real("window_get_sizeable"), 0);

    EXPECT_EQ(Real("window_get_showborder"), 1);
    CallByName("window_set_showborder", {Value::Real(0)});
    EXPECT_EQ(Real("window_get_showborder"), 0);

    EXPECT_EQ(Real("window_get_borderless_fullscreen"), 0);
    CallByName("window_enable_borderless_fullscreen", {Value::Real(1)});
    EXPECT_EQ(Real("window_get_borderless_fullscreen"), 1);

    CallByName("window_set_min_width", {Value::Real(200)});
    CallByName("window_set_max_height", {Value::Real(900)});
    EXPECT_EQ(SharedRunnerBlock_Get().minWidth, 200);
    EXPECT_EQ(SharedRunnerBlock_Get().maxHeight, 900);

    CallByName("window_set_caption", {Value::String("Brennik \xC3\xA9")});
    EXPECT_STREQ(CallByName("window_get_caption")->str->text, "Brennik \xC3\xA9");
}

TEST_F(WindowStateTest, TheCursorStaysHiddenWhileTheMouseIsLocked)
{
    CallByName("window_set_cursor", {Value::Real(-1)});
    EXPECT_EQ(Window_CurrentCursorIndex(), 1);
    CallByName("window_set_cursor", {Value::Real(-3)});
    EXPECT_EQ(Window_CurrentCursorIndex(), 2);

    CallByName("window_mouse_set_locked", {Value::Real(1)});
    EXPECT_EQ(Real("window_mouse_get_locked"), 1);
    EXPECT_EQ(Window_CurrentCursorIndex(), 1);
    for (int32_t kind : {0, -3, -4, -12, -22}) {
        CallByName("window_set_cursor", {Value::Real(kind)});
        EXPECT_EQ(Window_CurrentCursorIndex(), 1) << kind;
        EXPECT_EQ(Real("window_get_cursor"), kind);
    }
    // Released: the constant last set shows again.
    CallByName("window_mouse_set_locked", {Value::Real(0)});
    EXPECT_EQ(Window_CurrentCursorIndex(), 14);
}

TEST_F(WindowStateTest, MousePositionAndDeltasComeFromTheInputStep)
{
    IOFrameState& frame = IO_FrameState();
    frame.mouseX = 33;
    frame.mouseY = 44;
    frame.mouseDeltaX = -5;
    frame.mouseDeltaY = 6;
    EXPECT_EQ(Real("window_mouse_get_x"), 33);
    EXPECT_EQ(Real("window_mouse_get_y"), 44);
    EXPECT_EQ(Real("window_mouse_get_delta_x"), -5);
    EXPECT_EQ(Real("window_mouse_get_delta_y"), 6);
    // No slot set up for the view: 0.
    EXPECT_EQ(Real("window_view_mouse_get_x", {Value::Real(40)}), 0);
    EXPECT_EQ(Real("window_view_mouse_get_y", {Value::Real(3)}), 0);
}

TEST_F(WindowStateTest, ClipboardTextTravelsAsUtf8)
{
    CallByName("clipboard_set_text", {Value::String("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")});
    EXPECT_EQ(Real("clipboard_has_text"), 1);
    EXPECT_STREQ(CallByName("clipboard_get_text")->str->text, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    CallByName("clipboard_set_text", {Value::String("")});
    EXPECT_EQ(Real("clipboard_has_text"), 0);
    EXPECT_STREQ(CallByName("clipboard_get_text")->str->text, "");
    // Any other value goes in as its text form.
    CallByName("clipboard_set_text", {Value::Real(5)});
    EXPECT_STREQ(CallByName("clipboard_get_text")->str->text, "5");
    CallByName("clipboard_set_text", {Value::String("")});
}

}  // namespace
