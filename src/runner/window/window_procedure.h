// The main window's message handling: every message the window system
// delivers goes through Window_Proc on the main thread, which calls the
// window-side input handlers directly (nothing is posted elsewhere).
// Messages come from the platform window's queue (Window_ProcessMessages
// drains it) or, in tests, straight from the caller.
#pragma once

#include <cstdint>

struct PlatformWindow;

// Window-side touch state, copied whole into the frame before every frame.
struct PointerSlot {
    int32_t state = 0;  // 0 free; negative: went down or moved; bit 1 in contact
    int32_t x = 0;
    int32_t y = 0;
    int32_t spare = 0;
    int32_t id = -1;  // -1 when free
};
constexpr int kPointerSlotCount = 128;
constexpr int32_t kPointerWentDown = static_cast<int32_t>(0x80000003u);
constexpr int32_t kPointerMoved = static_cast<int32_t>(0x80000002u);

// Messages the engine posts to itself (same words as the input handlers),
// and the window system's messages that only the procedure names.
enum : uint32_t {
    WINDOW_MSG_INPUT_KEYDOWN = 0x400,  // wParam key, lParam bit 0 repeat, other bits modifiers
    WINDOW_MSG_INPUT_KEYUP = 0x401,
    WINDOW_MSG_INPUT_MOUSEDOWN = 0x402,  // wParam button, lParam x | y << 16
    WINDOW_MSG_INPUT_MOUSEUP = 0x403,
    WINDOW_MSG_INPUT_SIZE = 0x404,
    WINDOW_MSG_ERASEBKGND = 0x14,
    WINDOW_MSG_MENUCHAR = 0x120,
    WINDOW_MSG_SIZING = 0x214,
    WINDOW_MSG_EXITSIZEMOVE = 0x232,
    WINDOW_MSG_IME_NOTIFY = 0x282,
    WINDOW_MSG_NC_LBUTTONUP = 0xA2,
    WINDOW_MSG_NC_RBUTTONUP = 0xA5,
    WINDOW_MSG_NC_MBUTTONUP = 0xA8,
    WINDOW_MSG_NC_XBUTTONUP = 0xAC,
};
// System commands of WINDOW_MSG_SYSCOMMAND.
constexpr uint64_t kWindowCommandKeyMenu = 0xF100;
constexpr uint64_t kWindowCommandClose = 0xF060;
// lParam of a capture-changed message naming this window.
constexpr int64_t kWindowCaptureThisWindow = 1;

// The procedure's own state. The focus and full-screen flags and the size
// limits live in the shared runner block (runner/shared_runner_block.h).
struct WindowProcState {
    int32_t captureCount = 0;
    bool beingSized = false;
    bool activationLogging = false;  // "DebugActivation"
    // Window_CursorVisible: the cursor shows over the client area.
    bool cursorVisible = true;
    // Window_FullscreenSwitchAllowed: Alt+Enter switches full screen.
    bool fullscreenSwitchAllowed = true;
    bool resizable = false;  // header flag 0x40
    // Window_SizeChangeRequested: a size change the game asked for is in
    // progress; the user's sizing does not become the canvas meanwhile.
    bool sizeChangeRequested = false;
    bool swapChainExists = true;
    // The client area as the window system last reported it.
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    // Window_PendingCanvasSize; -1 x -1 none.
    int32_t pendingCanvasWidth = -1;
    int32_t pendingCanvasHeight = -1;
    // Set to 1 when the display must be reset; the frame loop counts it down.
    int32_t displayResetCountdown = 0;
    PointerSlot pointers[kPointerSlotCount];
    // How many messages went on to the default handling (the system's own
    // handling behind the window is mostly the window system's here; the
    // count lets callers see the routing).
    int32_t defaultCount = 0;
};

WindowProcState& Window_ProcState();
// Back to the start-up state (tests, relaunch).
void Window_ResetProcState();

int64_t Window_Proc(PlatformWindow* window, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t Window_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void Window_KeyDown(int32_t virtualKey, bool repeat);
void Window_KeyUp(int32_t virtualKey);
// Runs every queued platform message through Window_Proc.
void Window_DispatchQueuedMessages(PlatformWindow* window);

// The live modifier state (bit 0 Shift, bit 1 Alt, bit 2 Control) and the
// live mouse-button state for wheel messages; null restores the window
// layer's.
using WindowModifierQuery = uint32_t (*)();
void Window_SetModifierQuery(WindowModifierQuery query);
// Raised when the window is deactivated (the pause event); the game-state
// side installs it.
using WindowPauseHandler = void (*)();
void Window_SetPauseHandler(WindowPauseHandler handler);
