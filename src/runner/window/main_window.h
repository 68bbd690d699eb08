// The main window as the start-up sees it: created at "Create Window" with
// the header's size, pumped by Window_ProcessMessages, destroyed when the
// subsystems are freed. The window itself lives in platform/window; its
// lasting state (sizes, styles, full-screen flags, focus) is in the shared
// runner block.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/lifecycle.h"

struct PlatformWindow;
struct PlatformRect;

// Window styles as the shared runner block keeps them.
constexpr uint32_t kWindowStyleWindowed = 0xCA0000;
constexpr uint32_t kWindowStyleWindowedResizable = 0xCF0000;  // with the sizing border
constexpr uint32_t kWindowStyleBorderless = 0x80080000;
constexpr uint32_t kWindowStyleFullscreen = 0x80000000;

// Header info flags that shape the window.
constexpr uint32_t kWindowFlagKeepAspect = 0x10;  // keep the aspect ratio when shrinking to fit
constexpr uint32_t kWindowFlagShowCursor = 0x20;
constexpr uint32_t kWindowFlagResizable = 0x40;
constexpr uint32_t kWindowFlagBorderless = 0x4000;

// Creates the main window: fitted to the primary display on a first launch,
// taken from the shared runner block on a relaunch. On failure logs
// "Failed to create mainwindow\n" and leaves none (a headless run always
// gets one, never fitted to a screen it does not have).
void Window_Create(int32_t width, int32_t height);
void Window_Destroy();
// Hands the display the window state it reads and writes (sizes, flags, the
// pending canvas size and the reset countdown) and the frame settings.
void Window_InstallDisplayHost();
// The window is made hidden and shown by the first present.
bool Window_NotShownYet();
PlatformWindow* Window_Main();

struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
};
// The client size a requested size becomes on a screen: too wide is cut to
// the screen width, too tall to the screen height less the frame height;
// with `keepAspect` the other side shrinks in proportion. Sizes below 1
// become 1.
WindowSize Window_FitToScreen(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                              int32_t frameHeight, bool keepAspect);

// The displays attached when the window was made, and the primary one's
// index; empty for a headless run.
const std::vector<PlatformRect>& Window_Monitors();
int32_t Window_PrimaryMonitor();

// Keeps the caption and gives it to the window.
void Window_SetCaption(const char* caption, bool force);
const char* Window_GetCaption();

// The block's full-screen flag and its borderless-full-screen flag.
bool Window_IsFullscreen();
bool Window_IsBorderlessFullscreen();
// Enters or leaves full screen (a window covering its display; the video
// mode is never changed). Entering remembers the windowed client size,
// leaving restores it. Sets the display-reset countdown.
void Window_SetFullscreen(bool on);
// The windowed (true) or borderless (false) style becomes the style
// outside full screen; the window is restyled at once unless full screen
// is in force.
void Window_SetStyle(bool windowed);
// Moves the window so that its client area starts at the screen point;
// nothing in full screen.
void Window_SetPosition(int32_t x, int32_t y);
// A client size the game asks for: both above 0 and different from the
// current one. Becomes the pending canvas size; outside full screen the
// window takes it at once.
void Window_SetClientSize(int32_t width, int32_t height);
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// Screen position of the client area's top-left corner.
int32_t Window_GetClientScreenX();
int32_t Window_GetClientScreenY();
// Applies the block's minimum and maximum client sizes (0 or less: none)
// to the user's sizing of the window.
void Window_ApplySizeLimits();
// Window_PendingCanvasSize: false (and -1 x -1) when none is pending.
bool Window_PendingCanvasSize(int32_t* width, int32_t* height);
bool Window_SizeChangeRequested();

// Moves the system cursor to a client point, only while the window has the
// focus.
void Window_SetCursorPos(int32_t x, int32_t y);

// The cursor table: 16 system cursors in the order arrow, none, cross,
// I-beam, size NE-SW, size N-S, size NW-SE, size W-E, up arrow, wait, hand,
// no, app-starting, help, size-all, none.
constexpr int kWindowCursorCount = 16;
// The table index a cursor constant selects, or -1 for a constant that
// selects none (the shown cursor then stays).
int32_t Window_CursorIndex(int32_t kind);
// Stores the cursor constant and, while the cursor is shown at all
// (Window_CursorVisible), shows the cursor it selects.
void Window_SetCursor(int32_t kind);
int32_t Window_GetCursor();
// Index of the cursor shown over the client area.
int32_t Window_CurrentCursorIndex();
// The procedure's cursor request for the client area: the current cursor
// when `visible`, no cursor otherwise.
void Window_ShowClientCursor(bool visible);
// Window_CursorVisible and Window_FullscreenSwitchAllowed, the settings the
// game options give (show the cursor; Alt+Enter switches full screen).
bool Window_CursorVisible();
void Window_SetCursorVisible(bool visible);
bool Window_FullscreenSwitchAllowed();
void Window_SetFullscreenSwitchAllowed(bool allowed);

// Drains the window system's queue on the main thread (nothing elsewhere),
// running each message through the window procedure.
// A quit request clears the running flag and sets the quit-received flag.
void Window_ProcessMessages();

// Its row of the engine's lifecycle table: the window, destroyed after the graphics device that draws into it.
Subsystem MainWindow_Subsystem();
