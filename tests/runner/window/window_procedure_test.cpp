#include <gtest/gtest.h>

#include <csignal>

#include "platform/system/signals.h"
#include "platform/window/key_codes.h"
#include "platform/window/platform_window.h"
#include "runner/input/input_state.h"
#include "runner/runner_test_support.h"
#include "runner/shared_runner_block.h"
#include "runner/window/main_window.h"
#include "runner/window/window_procedure.h"
#include "runtime/runner_hooks.h"

namespace {

uint32_t s_modifiers = 0;
uint32_t FakeModifiers() { return s_modifiers; }
bool NoSystemKey(int32_t) { return false; }
int s_pauses = 0;
void CountPause() { ++s_pauses; }

class WindowProcedureTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        s_modifiers = 0;
        s_pauses = 0;
        Window_ResetProcState();
        SharedRunnerBlock_Reset();
        PlatformWindow_ClearMessages();
        Window_SetModifierQuery(&FakeModifiers);
        Window_SetPauseHandler(&CountPause);
        IO_SetSystemKeyQuery(&NoSystemKey);
        IO_FrameState() = IOFrameState();
        IO_WindowState() = IOWindowState();
        IO_Init();
        Runner_ClearQuitRequest();
    }
    void TearDown() override
    {
        PlatformWindow_ClearMessages();
        SharedRunnerBlock_Reset();
        Window_SetModifierQuery(nullptr);
        Window_SetPauseHandler(nullptr);
        IO_SetSystemKeyQuery(nullptr);
        Runner_ClearQuitRequest();
        RunnerTest::TearDown();
    }

    static int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0)
    {
        return Window_Proc(nullptr, message, wParam, lParam);
    }
    static int64_t Point(int x, int y) { return (x & 0xFFFF) | ((y & 0xFFFF) << 16); }
};

TEST_F(WindowProcedureTest, ModifierKeysReportGenericThenSideCodes)
{
    struct Case {
        uint32_t message;
        int32_t key;
        bool extended;
        int32_t side;
    };
    const Case cases[] = {
        {WINDOW_MSG_SYSKEYDOWN, 0x12, true, 0xA5},
        {WINDOW_MSG_SYSKEYDOWN, 0x12, false, 0xA4},
        {WINDOW_MSG_KEYDOWN, 0x11, true, 0xA3},
        {WINDOW_MSG_KEYDOWN, 0x11, false, 0xA2},
    };
    for (const Case& c : cases) {
        IO_ClearKeyboard();
        int64_t lParam = 1 | (c.extended ? (int64_t{1} << 24) : 0);
        EXPECT_EQ(Send(c.message, c.key, lParam), 0);
        IO_Update();
        EXPECT_TRUE(IO_KeyIsDown(c.key)) << c.side;
        EXPECT_TRUE(IO_KeyIsDown(c.side)) << c.side;
        // The side code is the last one reported.
        EXPECT_EQ(IO_GetKey(), c.side);
        EXPECT_EQ(Send(c.message + 1, c.key, lParam), 0);
        IO_Update();
        EXPECT_FALSE(IO_KeyIsDown(c.side)) << c.side;
        EXPECT_TRUE(IO_KeyWasReleased(c.side)) << c.side;
    }
}

TEST_F(WindowProcedureTest, KeyRepeatBitAndIgnoredKeys)
{
    Send(WINDOW_MSG_KEYDOWN, 'D', 1);
    IO_Update();
    Send(WINDOW_MSG_KEYDOWN, 'D', 1 | (int64_t{1} << 30));
    Send(WINDOW_MSG_KEYDOWN, 0xE5, 1);
    Send(WINDOW_MSG_KEYDOWN, 0xF2, 1);
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('D'));
    EXPECT_FALSE(IO_KeyWasPressed('D'));
    EXPECT_FALSE(IO_KeyIsDown(0xE5));
    EXPECT_FALSE(IO_KeyIsDown(0xF2));
    // Alt+F4 goes to the default handling, not to the game.
    int before = Window_ProcState().defaultCount;
    Send(WINDOW_MSG_SYSKEYDOWN, 0x73, 1);
    EXPECT_EQ(Window_ProcState().defaultCount, before + 1);
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown(0x73));
}

TEST_F(WindowProcedureTest, CaptureCountStaysBalanced)
{
    WindowProcState& state = Window_ProcState();
    Send(WINDOW_MSG_XBUTTONDOWN, uint64_t{1} << 16, Point(3, 4));
    Send(WINDOW_MSG_XBUTTONDOWN, uint64_t{2} << 16, Point(3, 4));
    EXPECT_EQ(state.captureCount, 2);
    IO_Update();
    EXPECT_TRUE(IO_Mouse_ButtonDown(4, 0));
    EXPECT_TRUE(IO_Mouse_ButtonDown(5, 0));
    Send(WINDOW_MSG_XBUTTONUP, uint64_t{1} << 16, Point(3, 4));
    Send(WINDOW_MSG_XBUTTONUP, uint64_t{2} << 16, Point(3, 4));
    EXPECT_EQ(state.captureCount, 0);
    IO_Update();
    EXPECT_TRUE(IO_Mouse_ButtonReleased(4, 0));
    // A capture taken by another window resets the count; a later release
    // does not take it below zero.
    Send(WINDOW_MSG_LBUTTONDOWN, 0, Point(1, 1));
    Send(WINDOW_MSG_CAPTURECHANGED, 0, kWindowCaptureThisWindow);
    EXPECT_EQ(state.captureCount, 1);
    Send(WINDOW_MSG_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(state.captureCount, 0);
    Send(WINDOW_MSG_NC_LBUTTONUP, 0, Point(1, 1));
    EXPECT_EQ(state.captureCount, 0);
}

TEST_F(WindowProcedureTest, PointerSlots)
{
    WindowProcState& state = Window_ProcState();
    EXPECT_EQ(Send(WINDOW_MSG_POINTERDOWN, 7, Point(40, 50)), 0);
    EXPECT_EQ(state.pointers[0].id, 7);
    EXPECT_EQ(state.pointers[0].state, kPointerWentDown);
    EXPECT_EQ(Send(WINDOW_MSG_POINTERUPDATE, 7, Point(41, 52)), 0);
    EXPECT_EQ(state.pointers[0].state, kPointerMoved);
    EXPECT_EQ(state.pointers[0].y, 52);
    IO_Update();
    EXPECT_TRUE(IO_Mouse_ButtonDown(1, 0));
    EXPECT_EQ(Send(WINDOW_MSG_POINTERUP, 7, Point(41, 52)), 0);
    EXPECT_EQ(state.pointers[0].id, -1);
    EXPECT_EQ(state.pointers[0].state, 0);
    int before = state.defaultCount;
    Send(WINDOW_MSG_POINTERUPDATE, 99, 0);
    Send(WINDOW_MSG_POINTERUP, 99, 0);
    EXPECT_EQ(state.defaultCount, before + 2);

    for (int i = 0; i < kPointerSlotCount; ++i) ASSERT_EQ(Send(WINDOW_MSG_POINTERDOWN, 100 + i, 0), 0);
    before = state.defaultCount;
    Send(WINDOW_MSG_POINTERDOWN, 500, 0);
    EXPECT_EQ(state.defaultCount, before + 1);
    // Losing focus frees every slot in contact.
    Send(WINDOW_MSG_KILLFOCUS);
    for (const PointerSlot& slot : state.pointers) {
        EXPECT_EQ(slot.state, 0);
        EXPECT_EQ(slot.id, -1);
    }
}

TEST_F(WindowProcedureTest, WheelMessages)
{
    EXPECT_EQ(Send(WINDOW_MSG_MOUSEWHEEL, 0, Point(5, 5)), 1);
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_EQ(IO_GetWheelY(0), 0.0f);
    EXPECT_EQ(Send(WINDOW_MSG_MOUSEWHEEL, uint64_t{120} << 16, Point(5, 5)), 0);
    IO_Update();
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FLOAT_EQ(IO_GetWheelY(0), 1.0f);
    Send(WINDOW_MSG_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16, Point(5, 5));
    IO_Update();
    EXPECT_TRUE(IO_WheelDown(0));
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_FLOAT_EQ(IO_GetWheelY(0), -2.0f);
}

TEST_F(WindowProcedureTest, MouseMoveIsSigned)
{
    Send(WINDOW_MSG_MOUSEMOVE, 0, Point(-3, 200));
    IO_Update();
    EXPECT_EQ(IO_FrameState().mouseX, -3);
    EXPECT_EQ(IO_FrameState().mouseY, 200);
    EXPECT_EQ(IO_FrameState().deviceX[0], -3);
}

TEST_F(WindowProcedureTest, CloseEndsTheGameWith254)
{
    brennik::test::ConsoleCapture console;
    EXPECT_EQ(Send(WINDOW_MSG_CLOSE), 0);
    EXPECT_TRUE(console.Contains("###game_end###254\n"));
    EXPECT_TRUE(Runner_QuitRequested());
}

TEST_F(WindowProcedureTest, ActivationAndFocus)
{
    WindowProcState& state = Window_ProcState();
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    state.activationLogging = true;
    brennik::test::ConsoleCapture console;
    Send(WINDOW_MSG_KEYDOWN, 'A', 1);
    IO_Update();
    Send(WINDOW_MSG_SETFOCUS);
    EXPECT_TRUE(block.hasFocus);
    Send(WINDOW_MSG_ACTIVATEAPP, 0);
    EXPECT_FALSE(block.hasFocus);
    EXPECT_TRUE(console.Contains("WM_ACTIVATEAPP when we do already have focus, setting it to 0\n"));
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown('A'));
    Send(WINDOW_MSG_ACTIVATE, 0, 0);
    EXPECT_EQ(s_pauses, 1);
    Send(WINDOW_MSG_ACTIVATE, 1, 0);
    EXPECT_EQ(s_pauses, 1);
    EXPECT_TRUE(console.Contains("WM_ACTIVATE called with wParam 1 being ignored\n"));
    Send(WINDOW_MSG_NCACTIVATE, 1);
    EXPECT_TRUE(block.hasFocus);
    EXPECT_TRUE(console.Contains("WM_NCACTIVATE when we don't have focus, forcing focus\n"));
    EXPECT_EQ(Send(WINDOW_MSG_ERASEBKGND), 1);
    EXPECT_EQ(Send(WINDOW_MSG_MENUCHAR), 0x10000);
}

TEST_F(WindowProcedureTest, SizeOfAResizableWindowBecomesTheCanvas)
{
    WindowProcState& state = Window_ProcState();
    state.resizable = true;
    Send(WINDOW_MSG_SIZE, 0, Point(800, 600));
    EXPECT_EQ(state.pendingCanvasWidth, 800);
    EXPECT_EQ(state.pendingCanvasHeight, 600);
    EXPECT_EQ(state.displayResetCountdown, 1);
    Send(WINDOW_MSG_SIZE, 0, Point(0, 0));
    EXPECT_EQ(state.pendingCanvasWidth, -1);
    state = WindowProcState();
    Send(WINDOW_MSG_SIZE, 0, Point(800, 600));
    EXPECT_EQ(state.displayResetCountdown, 0);
    // Alt+Enter switches full screen when allowed.
    EXPECT_EQ(Send(WINDOW_MSG_SYSCOMMAND, 0xF100, 13), 0);
    EXPECT_TRUE(SharedRunnerBlock_Get().fullscreen);
    state.fullscreenSwitchAllowed = false;
    Send(WINDOW_MSG_SYSCOMMAND, 0xF100, 13);
    EXPECT_TRUE(SharedRunnerBlock_Get().fullscreen);
}

// Real SDL events through the platform queue, without a window.
TEST_F(WindowProcedureTest, InjectedSdlEventsReachTheKeyboardState)
{
    ASSERT_TRUE(PlatformWindow_StartEventQueue());
    PlatformWindow_ClearMessages();
    PlatformWindow_PumpEvents();
    PlatformWindow_ClearMessages();
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode('H'), true, false));
    ASSERT_TRUE(PlatformWindow_InjectText("h\xC3\xA9"));
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode('H'), false, false));
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode(0x08), true, false));
    ASSERT_TRUE(PlatformWindow_InjectText("x"));
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode(0xA5), true, false));
    ASSERT_TRUE(PlatformWindow_InjectMouseMotion(30, 40));
    ASSERT_TRUE(PlatformWindow_InjectMouseButton(3, true, 30, 40));
    ASSERT_TRUE(PlatformWindow_InjectWheel(1));
    PlatformWindow_PumpEvents();
    Window_DispatchQueuedMessages(nullptr);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasPressed('H'));
    EXPECT_TRUE(IO_KeyWasReleased('H'));
    EXPECT_STREQ(IO_GetKeyboardString(), "hx");
    EXPECT_EQ(IO_GetLastChar(), 'x');
    EXPECT_EQ(IO_GetKey(), 0xA5);
    EXPECT_TRUE(IO_KeyIsDown(0x12));
    EXPECT_TRUE(IO_Mouse_ButtonDown(2, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_EQ(IO_FrameState().mouseX, 30);
    PlatformWindow_StopEventQueue();
}

TEST_F(WindowProcedureTest, NonClientActivationAsksForTheFullScreenItLost)
{
    WindowProcState& state = Window_ProcState();
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    state.activationLogging = true;
    brennik::test::ConsoleCapture console;
    block.fullscreen = true;
    Send(WINDOW_MSG_NCACTIVATE, 1);
    EXPECT_EQ(state.displayResetCountdown, 1);
    EXPECT_TRUE(console.Contains("Trying to reset display as we're not in fullscreen but should be\n"));
    // Not when full screen is in force, nor when it is a borderless window.
    for (bool borderless : {false, true}) {
        state.displayResetCountdown = 0;
        block.exclusiveActive = !borderless;
        block.borderlessAllowed = borderless;
        Send(WINDOW_MSG_NCACTIVATE, 1);
        EXPECT_EQ(state.displayResetCountdown, 0) << borderless;
    }
    // Over the client area the cursor is the procedure's to set.
    EXPECT_EQ(Send(WINDOW_MSG_SETCURSOR, 0, 1), 1);
    int before = state.defaultCount;
    EXPECT_EQ(Send(WINDOW_MSG_SETCURSOR, 0, 2), 0);
    EXPECT_EQ(state.defaultCount, before + 1);
}

// SDL events through the platform queue into the procedure, as the message
// pump runs them.
class WindowQueueTest : public WindowProcedureTest {
protected:
    void SetUp() override
    {
        WindowProcedureTest::SetUp();
        ASSERT_TRUE(PlatformWindow_StartEventQueue());
        PlatformWindow_PumpEvents();
        PlatformWindow_ClearMessages();
        PlatformWindowDesc desc;
        desc.width = 200;
        desc.height = 100;
        desc.headless = true;
        m_window = PlatformWindow_Create(desc, nullptr);
        ASSERT_NE(m_window, nullptr);
        PlatformWindow_PumpEvents();
        PlatformWindow_ClearMessages();
    }
    void TearDown() override
    {
        PlatformWindow_Destroy(m_window);
        PlatformWindow_StopEventQueue();
        WindowProcedureTest::TearDown();
    }
    void Run()
    {
        PlatformWindow_PumpEvents();
        Window_DispatchQueuedMessages(m_window);
    }
    PlatformWindow* m_window = nullptr;
};

constexpr uint16_t kLeftAlt = 0x0100;  // SDL's KMOD_LALT
constexpr int32_t kScancodeReturn = 40, kScancodeF4 = 61;
// SDL's window event numbers.
constexpr int32_t kEventSizeChanged = 6, kEventMinimized = 7, kEventFocusGained = 12, kEventFocusLost = 13;

TEST_F(WindowQueueTest, AltEnterSwitchesFullScreenAndTypesNothing)
{
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeReturn, true, false, kLeftAlt));
    Run();
    EXPECT_TRUE(SharedRunnerBlock_Get().fullscreen);
    IO_Update();
    EXPECT_NE(IO_GetLastChar(), 13);
    // A held key's repeats do not switch back and forth.
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeReturn, true, true, kLeftAlt));
    Run();
    EXPECT_TRUE(SharedRunnerBlock_Get().fullscreen);
    Window_ProcState().fullscreenSwitchAllowed = false;
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeReturn, true, false, kLeftAlt));
    Run();
    EXPECT_TRUE(SharedRunnerBlock_Get().fullscreen);
    // Plain Enter is a key and a character.
    ASSERT_TRUE(PlatformWindow_InjectKey(kScancodeReturn, true, false));
    Run();
    IO_Update();
    EXPECT_EQ(IO_GetLastChar(), 13);
}

TEST_F(WindowQueueTest, AltF4ClosesTheGame)
{
    brennik::test::ConsoleCapture console;
    ASSERT_TRUE(PlatformWindow_InjectKeyWithMods(kScancodeF4, true, false, kLeftAlt));
    Run();
    EXPECT_TRUE(Runner_QuitRequested());
    EXPECT_EQ(console.Count("###game_end###254\n"), 1);
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown(0x73));
}

// A stop signal reaches the game as the window's close message, once.
TEST_F(WindowQueueTest, AStopSignalClosesTheGameAsTheCloseButtonDoes)
{
    brennik::test::ConsoleCapture console;
    PlatformSignals_InstallStopHandlers();
    raise(SIGTERM);
    Run();
    EXPECT_TRUE(Runner_QuitRequested());
    EXPECT_EQ(console.Count("###game_end###254\n"), 1);
    Runner_ClearQuitRequest();
    Run();
    EXPECT_FALSE(Runner_QuitRequested()) << "one signal, one close";
    // The handler remembers the stop it saw; the next run of this test in
    // the same process would be ended by its signal.
    PlatformSignals_RemoveStopHandlers();
}

TEST_F(WindowQueueTest, LosingTheFocusPausesAndLetsGoOfEverything)
{
    WindowProcState& state = Window_ProcState();
    SharedRunnerBlock& block = SharedRunnerBlock_Get();
    ASSERT_TRUE(PlatformWindow_InjectKey(KeyCodes_ToScancode('A'), true, false));
    ASSERT_TRUE(PlatformWindow_InjectMouseButton(1, true, 10, 10));
    ASSERT_TRUE(PlatformWindow_InjectFinger(3, 9, 0, 0.5f, 0.5f));
    Run();
    EXPECT_EQ(state.captureCount, 1);
    EXPECT_EQ(state.pointers[0].state, kPointerWentDown);

    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kEventFocusLost, 0, 0));
    Run();
    EXPECT_EQ(s_pauses, 1);
    EXPECT_FALSE(block.hasFocus);
    EXPECT_EQ(state.captureCount, 0);
    EXPECT_EQ(state.pointers[0].state, 0);
    EXPECT_EQ(state.pointers[0].id, -1);
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown('A'));

    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kEventFocusGained, 0, 0));
    Run();
    EXPECT_TRUE(block.hasFocus);
    EXPECT_EQ(s_pauses, 1);
}

TEST_F(WindowQueueTest, SizeEventsBecomeThePendingCanvas)
{
    WindowProcState& state = Window_ProcState();
    state.resizable = true;
    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kEventSizeChanged, 800, 600));
    Run();
    EXPECT_EQ(state.clientWidth, 800);
    EXPECT_EQ(state.pendingCanvasWidth, 800);
    EXPECT_EQ(state.pendingCanvasHeight, 600);
    EXPECT_EQ(state.displayResetCountdown, 1);
    ASSERT_TRUE(PlatformWindow_InjectWindowEvent(m_window, kEventMinimized, 0, 0));
    Run();
    EXPECT_EQ(state.pendingCanvasWidth, -1);
    EXPECT_EQ(state.pendingCanvasHeight, -1);
}

TEST_F(WindowQueueTest, FingersFillThePointerSlots)
{
    WindowProcState& state = Window_ProcState();
    const int64_t bigFinger = int64_t{1} << 40;
    ASSERT_TRUE(PlatformWindow_InjectFinger(5, bigFinger, 0, 0.5f, 0.25f));
    ASSERT_TRUE(PlatformWindow_InjectFinger(5, 7, 0, 0.1f, 0.9f));
    Run();
    const PointerSlot& first = state.pointers[0];
    const PointerSlot& second = state.pointers[1];
    EXPECT_EQ(first.state, kPointerWentDown);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 25);
    EXPECT_EQ(second.x, 20);
    EXPECT_EQ(second.y, 90);
    EXPECT_GT(first.id, 0);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(IO_TouchSlots()[1].x, 20);

    ASSERT_TRUE(PlatformWindow_InjectFinger(5, bigFinger, 1, 0.75f, 0.5f));
    // SDL's mouse copies of touches, and a mouse SDL reports as a finger,
    // are not input of their own.
    ASSERT_TRUE(PlatformWindow_InjectTouchMouseButton(1, true, 150, 50));
    ASSERT_TRUE(PlatformWindow_InjectFinger(-1, 1, 0, 0.3f, 0.3f));
    Run();
    EXPECT_EQ(first.state, kPointerMoved);
    EXPECT_EQ(first.x, 150);
    EXPECT_EQ(state.pointers[2].state, 0);
    EXPECT_EQ(state.captureCount, 0);
    EXPECT_EQ(IO_WindowState().mouseHeld[0], 0);

    ASSERT_TRUE(PlatformWindow_InjectFinger(5, bigFinger, 2, 0.75f, 0.5f));
    ASSERT_TRUE(PlatformWindow_InjectFinger(5, 12345, 2, 0.5f, 0.5f));  // never went down
    int before = state.defaultCount;
    Run();
    EXPECT_EQ(first.state, 0);
    EXPECT_EQ(first.id, -1);
    EXPECT_EQ(second.state, kPointerWentDown);
    EXPECT_EQ(state.defaultCount, before);
}

TEST_F(WindowQueueTest, WheelAxes)
{
    WindowProcState& state = Window_ProcState();
    ASSERT_TRUE(PlatformWindow_InjectWheelPrecise(0.0f, 0.5f));
    Run();
    IO_Update();
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FLOAT_EQ(IO_GetWheelY(0), 0.5f);
    // Sideways scrolling is the system's business only.
    int before = state.defaultCount;
    ASSERT_TRUE(PlatformWindow_InjectWheelPrecise(2.0f, 0.0f));
    Run();
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_EQ(state.defaultCount, before + 1);
}

}  // namespace
