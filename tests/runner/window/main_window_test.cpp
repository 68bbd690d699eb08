#include <gtest/gtest.h>

#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/runner_test_support.h"
#include "runner/shared_runner_block.h"
#include "runner/window/main_window.h"
#include "runner/window/window_procedure.h"

namespace {

TEST(WindowFit, RequestedSizesShrinkToTheScreen)
{
    struct Case {
        int32_t width, height, screenWidth, screenHeight, frame;
        bool keepAspect;
        int32_t expectWidth, expectHeight;
    };
    const Case cases[] = {
        // Too wide: the aspect rule takes the height down with it, and the
        // height check then has nothing to do.
        {1920, 1080, 1280, 800, 32, true, 1280, 720},
        // Without it only the width is cut; the height keeps what the
        // caption and frame leave.
        {1920, 1080, 1280, 800, 32, false, 1280, 768},
        // Too tall only: the width follows the height with the rule.
        {800, 1000, 1280, 800, 32, true, 614, 768},
        {800, 1000, 1280, 800, 32, false, 800, 768},
        // A borderless window has no frame to leave room for.
        {640, 800, 1280, 800, 0, true, 640, 800},
        // Fits already.
        {640, 480, 1280, 800, 32, true, 640, 480},
        // Bad requests never give an empty or negative window.
        {0, -5, 1280, 800, 32, true, 1, 1},
        {100000, 1, 1280, 800, 32, true, 1280, 1},
        // A screen smaller than the frame does not clamp to nothing.
        {640, 480, 640, 20, 32, true, 640, 480},
    };
    for (const Case& c : cases) {
        WindowSize size =
            Window_FitToScreen(c.width, c.height, c.screenWidth, c.screenHeight, c.frame, c.keepAspect);
        EXPECT_EQ(size.width, c.expectWidth) << c.width << "x" << c.height << " aspect " << c.keepAspect;
        EXPECT_EQ(size.height, c.expectHeight) << c.width << "x" << c.height << " aspect " << c.keepAspect;
    }
}

class MainWindowTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Window_ResetProcState();
        SharedRunnerBlock_Reset();
        PlatformWindow_ClearMessages();
    }
    void TearDown() override
    {
        Window_Destroy();
        Window_ResetProcState();
        SharedRunnerBlock_Reset();
        PlatformWindow_ClearMessages();
        RunnerTest::TearDown();
    }
};

TEST_F(MainWindowTest, AHeadlessWindowIsMadeAtTheRequestedSize)
{
    brennik::test::ConsoleCapture console;
    Game_Header().caption = "Tiny Quest";
    Game_Header().infoFlags = kWindowFlagKeepAspect | kWindowFlagShowCursor | kWindowFlagResizable;
    Window_Create(1920, 1080);
    ASSERT_NE(Window_Main(), nullptr);
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    // A headless run has no screen to fit to.
    EXPECT_TRUE(Window_Monitors().empty());
    EXPECT_EQ(block.clientWidth, 1920);
    EXPECT_EQ(block.clientHeight, 1080);
    EXPECT_EQ(Window_GetClientWidth(), 1920);
    EXPECT_EQ(Window_GetClientHeight(), 1080);
    EXPECT_EQ(block.windowedStyle, kWindowStyleWindowedResizable);
    EXPECT_EQ(block.borderlessStyle, kWindowStyleBorderless);
    EXPECT_EQ(block.currentStyle, kWindowStyleWindowedResizable);
    EXPECT_EQ(block.createStyle, kWindowStyleWindowedResizable);
    EXPECT_EQ(block.window, Window_Main());
    EXPECT_STREQ(Window_GetCaption(), "Tiny Quest");
    EXPECT_TRUE(Window_ProcState().resizable);
    EXPECT_TRUE(console.Contains("RegisterClassEx\n"));
    EXPECT_TRUE(console.Contains("AdjustWindowRectEx\n"));
    EXPECT_TRUE(console.Contains("CreateWindowEx\n"));
    EXPECT_FALSE(console.Contains("Failed to create mainwindow\n"));
    Window_Destroy();
    EXPECT_EQ(Window_Main(), nullptr);
    EXPECT_EQ(SharedRunnerBlock_Get().window, nullptr);
}

TEST_F(MainWindowTest, HeaderFlagsChooseStylesAndTheFirstCursor)
{
    struct Case {
        uint32_t flags;
        bool cursorSetting;
        uint32_t currentStyle;
        uint32_t createStyle;
        int32_t cursorIndex;
        int32_t cursorKind;
    };
    const Case cases[] = {
        {kWindowFlagShowCursor, true, kWindowStyleWindowed, kWindowStyleWindowed, 0, 0},
        // The header's flag and the game option must both show the cursor.
        {kWindowFlagShowCursor, false, kWindowStyleWindowed, kWindowStyleWindowed, 1, -1},
        {0, true, kWindowStyleWindowed, kWindowStyleWindowed, 1, -1},
        {kWindowFlagBorderless | kWindowFlagResizable, true, kWindowStyleBorderless, kWindowStyleBorderless, 1, -1},
        {HEADER_FLAG_FULLSCREEN, true, kWindowStyleWindowed, kWindowStyleFullscreen, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Window_ResetProcState();
        SharedRunnerBlock_Reset();
        Window_SetCursorVisible(c.cursorSetting);
        Game_Header().infoFlags = c.flags;
        Window_Create(400, 300);
        ASSERT_NE(Window_Main(), nullptr);
        const SharedRunnerBlock& block = SharedRunnerBlock_Get();
        EXPECT_EQ(block.currentStyle, c.currentStyle);
        EXPECT_EQ(block.createStyle, c.createStyle);
        EXPECT_EQ(Window_CurrentCursorIndex(), c.cursorIndex);
        EXPECT_EQ(Window_GetCursor(), c.cursorKind);
        bool fullscreen = (c.flags & HEADER_FLAG_FULLSCREEN) != 0;
        EXPECT_EQ(Window_IsFullscreen(), fullscreen);
        // Starting in full screen remembers the size to come back to.
        EXPECT_EQ(block.savedWindowedWidth, fullscreen ? 400 : -1);
        EXPECT_EQ(block.savedWindowedHeight, fullscreen ? 300 : -1);
        Window_Destroy();
    }
}

TEST_F(MainWindowTest, ARelaunchTakesTheWindowFromTheBlock)
{
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    block.clientWidth = 300;
    block.clientHeight = 200;
    block.windowX = 40;
    block.windowY = 50;
    block.createStyle = kWindowStyleBorderless;
    block.currentStyle = kWindowStyleBorderless;
    block.windowedStyle = kWindowStyleWindowed;
    block.borderlessStyle = kWindowStyleBorderless;
    SharedRunnerBlock_SetNew(false);
    Game_Header().infoFlags = kWindowFlagResizable;
    Window_Create(1024, 768);
    ASSERT_NE(Window_Main(), nullptr);
    EXPECT_EQ(Window_GetClientWidth(), 300);
    EXPECT_EQ(Window_GetClientHeight(), 200);
    // The header's styles do not replace the block's.
    EXPECT_EQ(block.windowedStyle, kWindowStyleWindowed);
    EXPECT_EQ(block.currentStyle, kWindowStyleBorderless);
}

TEST_F(MainWindowTest, WallpaperModeRunsAsANormalWindow)
{
    brennik::test::ConsoleCapture console;
    Runner_Options().wallpaper = true;
    Runner_Options().monitorMode = MONITOR_SPAN;
    Window_Create(320, 240);
    ASSERT_NE(Window_Main(), nullptr);
    EXPECT_EQ(Window_GetClientWidth(), 320);
    EXPECT_FALSE(Window_IsFullscreen());
    EXPECT_TRUE(console.Contains("running in a normal window"));
}

TEST_F(MainWindowTest, FullScreenRemembersAndRestoresTheWindowedSize)
{
    Game_Header().infoFlags = kWindowFlagResizable;
    Window_Create(320, 240);
    ASSERT_NE(Window_Main(), nullptr);
    WindowProcState& proc = Window_ProcState();
    SharedRunnerBlock& block = SharedRunnerBlock_Get();

    Window_SetFullscreen(true);
    EXPECT_TRUE(Window_IsFullscreen());
    EXPECT_EQ(block.savedWindowedWidth, 320);
    EXPECT_EQ(block.savedWindowedHeight, 240);
    EXPECT_EQ(proc.displayResetCountdown, 1);
    // The same state again changes nothing.
    proc.displayResetCountdown = 0;
    Window_SetFullscreen(true);
    EXPECT_EQ(proc.displayResetCountdown, 0);
    // In full screen a size request only waits for the canvas, and the
    // window cannot be moved.
    Window_SetClientSize(640, 480);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(Window_PendingCanvasSize(&w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(Window_SizeChangeRequested());
    EXPECT_EQ(proc.displayResetCountdown, 0);
    int32_t x = Window_GetClientScreenX();
    Window_SetPosition(x + 17, 5);
    EXPECT_EQ(Window_GetClientScreenX(), x);

    Window_SetFullscreen(false);
    EXPECT_FALSE(Window_IsFullscreen());
    EXPECT_EQ(proc.displayResetCountdown, 1);
    EXPECT_EQ(Window_GetClientWidth(), 320);
    EXPECT_EQ(Window_GetClientHeight(), 240);
    // With the reset pending the position waits for the reset's window step.
    const int32_t before = Window_GetClientScreenX();
    Window_SetPosition(30, 40);
    EXPECT_EQ(Window_GetClientScreenX(), before);
    Window_KeepOnMonitor();
    EXPECT_EQ(Window_GetClientScreenX(), 30);
    EXPECT_EQ(Window_GetClientScreenY(), 40);
}

TEST_F(MainWindowTest, ClientSizeRequests)
{
    Window_Create(320, 240);
    ASSERT_NE(Window_Main(), nullptr);
    WindowProcState& proc = Window_ProcState();
    // The size it has already, and sizes that are no size, do nothing.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{0, 100}, std::pair{100, -1}}) {
        Window_SetClientSize(w, h);
        EXPECT_FALSE(Window_SizeChangeRequested()) << w << "x" << h;
        EXPECT_FALSE(Window_PendingCanvasSize(nullptr, nullptr));
        EXPECT_EQ(proc.displayResetCountdown, 0);
    }
    Window_SetClientSize(500, 400);
    EXPECT_TRUE(Window_SizeChangeRequested());
    EXPECT_EQ(proc.pendingCanvasWidth, 500);
    EXPECT_EQ(proc.pendingCanvasHeight, 400);
    EXPECT_EQ(proc.displayResetCountdown, 1);
    EXPECT_EQ(Window_GetClientWidth(), 500);
    EXPECT_EQ(Window_GetClientHeight(), 400);
    EXPECT_EQ(SharedRunnerBlock_Get().clientWidth, 500);
}

TEST_F(MainWindowTest, StyleChangesOutsideAndInsideFullScreen)
{
    Window_Create(320, 240);
    ASSERT_NE(Window_Main(), nullptr);
    WindowProcState& proc = Window_ProcState();
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    Window_SetStyle(true);  // already windowed
    EXPECT_EQ(proc.displayResetCountdown, 0);
    Window_SetStyle(false);
    EXPECT_EQ(block.currentStyle, kWindowStyleBorderless);
    EXPECT_EQ(proc.displayResetCountdown, 1);
    EXPECT_EQ(Window_GetClientWidth(), 320);
    // In full screen the style waits for full screen to end.
    Window_SetFullscreen(true);
    proc.displayResetCountdown = 0;
    Window_SetStyle(true);
    EXPECT_EQ(block.currentStyle, kWindowStyleWindowed);
    EXPECT_EQ(proc.displayResetCountdown, 0);
}

TEST_F(MainWindowTest, CursorConstantsSelectTheirTableEntries)
{
    const std::pair<int32_t, int32_t> table[] = {
        {0, 0},   {-2, 0},  {-1, 1},  {-5, 1},   {-3, 2},   {-4, 3},   {-6, 4},   {-7, 5},  {-8, 6},
        {-9, 7},  {-10, 8}, {-11, 9}, {-12, 10}, {-21, 10}, {-13, 11}, {-18, 11}, {-19, 12}, {-22, 14},
        {-20, -1}, {1, -1}, {-23, -1},
    };
    for (auto [kind, index] : table) EXPECT_EQ(Window_CursorIndex(kind), index) << kind;

    Game_Header().infoFlags = kWindowFlagShowCursor;
    Window_Create(64, 64);
    ASSERT_NE(Window_Main(), nullptr);
    Window_SetCursor(-3);
    EXPECT_EQ(Window_CurrentCursorIndex(), 2);
    EXPECT_EQ(Window_GetCursor(), -3);
    // A constant that selects nothing is kept but leaves the cursor.
    Window_SetCursor(-20);
    EXPECT_EQ(Window_GetCursor(), -20);
    EXPECT_EQ(Window_CurrentCursorIndex(), 2);
    // With the cursor option off the constant is only stored.
    Window_SetCursorVisible(false);
    Window_SetCursor(-4);
    EXPECT_EQ(Window_GetCursor(), -4);
    EXPECT_EQ(Window_CurrentCursorIndex(), 2);
}

TEST_F(MainWindowTest, GameOptionsSetTheCursorAndAltEnterSettings)
{
    struct Case {
        uint64_t flags;
        bool cursor, altEnter;
    };
    const Case cases[] = {
        {0, false, false},
        {uint64_t{1} << 4, true, false},
        {uint64_t{1} << 9, false, true},
        {(uint64_t{1} << 4) | (uint64_t{1} << 9), true, true},
    };
    for (const Case& c : cases) {
        brennik::datafile::DataFileWriter game = brennik::test::SmallGame();
        game.SetOptions(c.flags | (uint64_t{1} << 29));
        ASSERT_EQ(Load(game).outcome, LoadOutcome::Ok);
        EXPECT_EQ(Window_CursorVisible(), c.cursor) << c.flags;
        EXPECT_EQ(Window_FullscreenSwitchAllowed(), c.altEnter) << c.flags;
    }
}

}  // namespace
