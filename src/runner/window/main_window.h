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

// ------------------------------------------------ further window state

// Window_SetPosition, then Window_SetClientSize.
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Centres the client area on the display the window is on (the primary
// one when it is on none); nothing in full screen. While a display reset is
// pending the reset centres the window again.
void Window_Centre();
void Window_SetBorderlessAllowed(bool allowed);
bool Window_GetBorderlessAllowed();
// Whether the style outside full screen is the bordered one.
bool Window_GetShowBorder();
void Window_Minimise();
void Window_Restore();
// Client-size limits the user can size the window to (-1: none).
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
// The background colour, kept as 0xAABBGGRR with alpha always full; the
// getter gives the low 24 bits.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// Locks the mouse to the client centre (it then reports deltas) or frees
// it; the cursor is hidden while locked, whatever the cursor constant.
void Window_SetMouseLocked(bool locked);
bool Window_GetMouseLocked();
// The last movement the input step measured.
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
// Device 0's window position as the input step keeps it.
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
// The size the game's display is laid out for: the window size chosen at
// start-up, later the application-surface size.
int32_t Window_GetBaseWidth();
int32_t Window_GetBaseHeight();
void Window_SetBaseSize(int32_t width, int32_t height);

// Per monitor eight numbers: the part of (x1, y1)-(x2, y2) on the monitor
// (four zeros when the rectangle misses it) and the monitor's rectangle.
std::vector<double> Window_GetVisibleRects(const std::vector<PlatformRect>& monitors, double x1, double y1,
                                           double x2, double y2);
// The monitor the rectangle overlaps most (the first of equals); when it
// overlaps none, the nearest one if allowNearest, else -1.
int32_t Monitor_FindBest(int32_t x, int32_t y, int32_t width, int32_t height,
                         const std::vector<PlatformRect>& monitors, bool allowNearest);
// Where a window at (x, y) of the given size goes to be on the nearest
// monitor; unchanged when it overlaps one already. False when it stays.
bool Monitor_KeepOn(const std::vector<PlatformRect>& monitors, int32_t width, int32_t height, int32_t* x,
                    int32_t* y);
// The display reset's window step: a position asked for while the reset
// was pending and a pending centring are applied, then a window off every
// monitor is moved onto the nearest.
void Window_KeepOnMonitor();
// Whether the system gives the keyboard focus to the game window (a
// headless window: the focus the runner block records).
bool Window_IsForeground();

// Its row of the engine's lifecycle table: the window, destroyed after the graphics device that draws into it.
Subsystem MainWindow_Subsystem();
