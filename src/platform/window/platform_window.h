// The engine's one top-level window, on SDL2. A headless run still gets a
// window, on SDL's offscreen video driver and never shown, so that the
// start-up follows the same steps everywhere; when even that cannot be had,
// the headless window is a record without a system window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Cursor;

// How the window is framed.
enum PlatformWindowFrame : int32_t {
    WINDOW_FRAME_WINDOWED = 0,    // caption and border
    WINDOW_FRAME_BORDERLESS = 1,  // no decoration at all
    WINDOW_FRAME_FULLSCREEN = 2,  // covers its display
};

// Where a window goes when no position is given: centred on the primary display.
constexpr int32_t kPlatformWindowCentred = INT32_MIN;

struct PlatformWindowDesc {
    int32_t width = 1024;  // client size
    int32_t height = 768;
    // Screen position of the client area's top-left corner.
    int32_t x = kPlatformWindowCentred;
    int32_t y = kPlatformWindowCentred;
    const char* caption = "";
    bool headless = false;
    bool fullscreen = false;
    bool resizable = false;
    bool borderless = false;
    // Created without being shown; PlatformWindow_Show shows it.
    bool hidden = false;
    // Ask for a window that an OpenGL context can draw into.
    bool openGL = true;
};

struct PlatformWindow {
    SDL_Window* sdl = nullptr;  // null for a headless record
    // Client size as last reported by the window system (or requested, for
    // a record without a system window).
    int32_t width = 0;
    int32_t height = 0;
    // Screen position of the client area, likewise.
    int32_t x = 0;
    int32_t y = 0;
    bool headless = false;
    std::string videoDriver;  // SDL's driver name, "" without one
};

// Starts the window system's video (counted: every start needs a stop). A
// headless start uses the offscreen driver unless SDL_VIDEODRIVER names one.
// PlatformWindow_Create starts its own; a caller that wants the display list
// before a window exists starts it here first.
bool PlatformWindow_StartVideo(bool headless, std::string* error);
// The same in the form start-up chose (platform/system/headless.h); held
// tells whether video was started (and a stop is owed). The headless form
// needs no video: when it cannot have it the start still succeeds, with the
// reason in error.
bool PlatformWindow_StartVideo(std::string* error, bool* held);
void PlatformWindow_StopVideo();

// Null and the reason in `error` when no window can be made (a windowed run
// without a display). A headless request never fails; every window is
// headless once start-up chose the headless form.
PlatformWindow* PlatformWindow_Create(const PlatformWindowDesc& desc, std::string* error);
void PlatformWindow_Destroy(PlatformWindow* window);
void PlatformWindow_SetCaption(PlatformWindow* window, const char* caption);

// ------------------------------------------------------------ displays

struct PlatformRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The displays attached to the desktop, in the window system's order, and
// the index of the primary one. Empty while video is not started, and in the
// headless form, whose windows cover no display.
std::vector<PlatformRect> PlatformWindow_Displays(int32_t* primary);

// Decoration the window system adds around a framed window's client area:
// the caption bar and the sizing border on each side. The real values are
// known only once a framed window is on screen; before that these are the
// usual desktop sizes.
struct PlatformFrameMetrics {
    int32_t caption = 0;
    int32_t border = 0;
};
PlatformFrameMetrics PlatformWindow_FrameMetrics(PlatformWindow* window);

// -------------------------------------------------- geometry and styles

// The client area's top-left corner in screen coordinates.
bool PlatformWindow_GetPosition(PlatformWindow* window, int32_t* x, int32_t* y);
void PlatformWindow_SetPosition(PlatformWindow* window, int32_t x, int32_t y);
void PlatformWindow_GetClientSize(PlatformWindow* window, int32_t* width, int32_t* height);
void PlatformWindow_SetClientSize(PlatformWindow* window, int32_t width, int32_t height);
// Client-size limits the user can size the window to; 0 or less: no limit.
void PlatformWindow_SetSizeLimits(PlatformWindow* window, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                                  int32_t maxHeight);
// Frame and full screen together: full screen covers the window's display
// without changing the video mode; leaving it restores the given frame.
void PlatformWindow_SetFrame(PlatformWindow* window, PlatformWindowFrame frame, bool resizable);
bool PlatformWindow_IsFullscreen(PlatformWindow* window);
void PlatformWindow_Show(PlatformWindow* window);
void PlatformWindow_Minimise(PlatformWindow* window);
void PlatformWindow_Restore(PlatformWindow* window);
bool PlatformWindow_IsMinimised(PlatformWindow* window);
// Raises the window and gives it the keyboard focus.
void PlatformWindow_Focus(PlatformWindow* window);
// Icon from 32-bit pixels, 0xAARRGGBB, rows top first. False when the
// window system could not take it.
bool PlatformWindow_SetIcon(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height);

// ---------------------------------------------------------------- cursor

// The system cursor shapes the engine can show. The window system draws
// each; a shape it lacks falls back to the arrow.
enum PlatformCursorShape : int32_t {
    CURSOR_SHAPE_NONE = 0,
    CURSOR_SHAPE_ARROW,
    CURSOR_SHAPE_CROSS,
    CURSOR_SHAPE_IBEAM,
    CURSOR_SHAPE_SIZE_NESW,
    CURSOR_SHAPE_SIZE_NS,
    CURSOR_SHAPE_SIZE_NWSE,
    CURSOR_SHAPE_SIZE_WE,
    CURSOR_SHAPE_UP_ARROW,
    CURSOR_SHAPE_WAIT,
    CURSOR_SHAPE_HAND,
    CURSOR_SHAPE_NO,
    CURSOR_SHAPE_APP_STARTING,
    CURSOR_SHAPE_HELP,
    CURSOR_SHAPE_SIZE_ALL,
};

// A cursor handle: the shape and the window system's cursor (null when the
// shape is none or the video driver has no cursors, as when headless).
struct PlatformCursor {
    PlatformCursorShape shape = CURSOR_SHAPE_NONE;
    SDL_Cursor* sdl = nullptr;
};

// Loads a system cursor; kept until PlatformWindow_FreeCursor.
PlatformCursor PlatformWindow_LoadCursor(PlatformCursorShape shape);
void PlatformWindow_FreeCursor(PlatformCursor* cursor);
// Shows the cursor over the window (shape none hides it).
void PlatformWindow_SetCursor(const PlatformCursor& cursor);
// Moves the cursor to a point of the window's client area.
void PlatformWindow_WarpMouse(PlatformWindow* window, int32_t x, int32_t y);

// -------------------------------------------------------------- messages

// Messages in the shape the engine's window procedure handles: the number
// says what happened, the two words carry it as that procedure expects.
enum PlatformWindowMessageId : uint32_t {
    WINDOW_MSG_DESTROY = 0x2,
    WINDOW_MSG_MOVE = 0x3,          // lParam: client x | y << 16
    WINDOW_MSG_SIZE = 0x5,          // wParam 0 restored, 1 minimised, 2 maximised; lParam: width | height << 16
    WINDOW_MSG_ACTIVATE = 0x6,      // wParam low word: 0 inactive, 1 active; lParam 0: the other window is not ours
    WINDOW_MSG_SETFOCUS = 0x7,
    WINDOW_MSG_KILLFOCUS = 0x8,
    WINDOW_MSG_CLOSE = 0x10,
    WINDOW_MSG_ACTIVATEAPP = 0x1C,  // wParam: non-zero when activated
    WINDOW_MSG_SETCURSOR = 0x20,    // lParam low word: 1 the pointer is over the client area
    WINDOW_MSG_DISPLAYCHANGE = 0x7E,
    WINDOW_MSG_NCACTIVATE = 0x86,   // wParam: 1 active
    WINDOW_MSG_KEYDOWN = 0x100,     // wParam virtual key; lParam bit 24 extended, bit 30 repeat
    WINDOW_MSG_KEYUP = 0x101,
    WINDOW_MSG_CHAR = 0x102,        // wParam: the character's code point
    WINDOW_MSG_SYSKEYDOWN = 0x104,
    WINDOW_MSG_SYSKEYUP = 0x105,
    WINDOW_MSG_SYSCOMMAND = 0x112,  // wParam command (0xF100 key menu, 0xF060 close); lParam the key's character
    // wParam buttons held (1 left, 2 right, 0x10 middle); lParam: x | y << 16 (16-bit each)
    WINDOW_MSG_MOUSEMOVE = 0x200,
    WINDOW_MSG_LBUTTONDOWN = 0x201,
    WINDOW_MSG_LBUTTONUP = 0x202,
    WINDOW_MSG_RBUTTONDOWN = 0x204,
    WINDOW_MSG_RBUTTONUP = 0x205,
    WINDOW_MSG_MBUTTONDOWN = 0x207,
    WINDOW_MSG_MBUTTONUP = 0x208,
    WINDOW_MSG_MOUSEWHEEL = 0x20A,  // wParam high word: signed delta, 120 a notch; low word buttons held
    WINDOW_MSG_XBUTTONDOWN = 0x20B, // wParam high word: 1 first extra button, 2 second
    WINDOW_MSG_XBUTTONUP = 0x20C,
    WINDOW_MSG_MOUSEHWHEEL = 0x20E, // as the wheel, positive to the right
    WINDOW_MSG_CAPTURECHANGED = 0x215,  // lParam: 1 when this window keeps the capture
    WINDOW_MSG_DEVICECHANGE = 0x219,
    WINDOW_MSG_POINTERUPDATE = 0x245,  // wParam low word pointer id; lParam client x | y << 16
    WINDOW_MSG_POINTERDOWN = 0x246,
    WINDOW_MSG_POINTERUP = 0x247,
    WINDOW_MSG_DPICHANGED = 0x2E0,  // wParam: horizontal dpi | vertical dpi << 16
};

struct PlatformWindowMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Drains the window system's event queue into the message queue; true when
// the system asked the process to quit.
bool PlatformWindow_PumpEvents();
// Takes the oldest queued message; false when the queue is empty.
bool PlatformWindow_PopMessage(PlatformWindowMessage* message);
void PlatformWindow_PostMessage(const PlatformWindowMessage& message);
void PlatformWindow_ClearMessages();

// Live keyboard state: bit 0 Shift, bit 1 Alt, bit 2 Control.
uint32_t PlatformWindow_ModifierState();
// Whether the key with this virtual-key code is down right now.
bool PlatformWindow_IsKeyDown(int32_t virtualKey);
// Num Lock: whether it is on, and switching it (the system keeps no
// toggle of its own for a synthetic key, so it is set directly).
bool PlatformWindow_NumLockOn();
// Where the input method's composition window goes (SDL's text-input
// rectangle, one pixel wide and high at the point). The last point given is
// kept so that callers can see where it was put.
void PlatformWindow_SetTextInputPosition(int32_t x, int32_t y);
bool PlatformWindow_LastTextInputPosition(int32_t* x, int32_t* y);
void PlatformWindow_SetNumLock(bool on);
// Keeps mouse events coming while a button is held outside the window.
void PlatformWindow_CaptureMouse(PlatformWindow* window, bool capture);
// Whether the window has the keyboard focus.
bool PlatformWindow_HasFocus(PlatformWindow* window);

// Starts and stops SDL's event queue on its own (no video), for runs and
// tests that take input without a window. Counted: every start needs a stop.
bool PlatformWindow_StartEventQueue();
void PlatformWindow_StopEventQueue();
// Puts events on SDL's own queue, as the system would; the next pump turns
// them into messages. False when SDL's event queue is not running.
bool PlatformWindow_InjectKey(int32_t scancode, bool down, bool repeat);
// The same with the modifier keys the event reports as held (SDL's KMOD_*).
bool PlatformWindow_InjectKeyWithMods(int32_t scancode, bool down, bool repeat, uint16_t mods);
bool PlatformWindow_InjectText(const char* utf8);
bool PlatformWindow_InjectMouseButton(int32_t sdlButton, bool down, int32_t x, int32_t y);
bool PlatformWindow_InjectMouseMotion(int32_t x, int32_t y);
bool PlatformWindow_InjectWheel(int32_t notches);
// Wheel movement in notches on both axes (fractions from smooth scrolling).
bool PlatformWindow_InjectWheelPrecise(float horizontal, float vertical);
// A mouse event that SDL made up from a touch (the touch arrives as well).
bool PlatformWindow_InjectTouchMouseButton(int32_t sdlButton, bool down, int32_t x, int32_t y);
// A finger on a touch device: phase 0 down, 1 moved, 2 up; x and y
// normalised to the window (0..1).
bool PlatformWindow_InjectFinger(int64_t touchId, int64_t fingerId, int32_t phase, float x, float y);
// A window event (SDL_WINDOWEVENT_*) of the window, with its two data words.
bool PlatformWindow_InjectWindowEvent(PlatformWindow* window, int32_t event, int32_t data1, int32_t data2);
bool PlatformWindow_InjectDisplayEvent(int32_t display);

// ------------------------------------------------------------- clipboard
// The desktop clipboard's text, UTF-8 both ways. Without video (headless
// without a window system) the clipboard is a process-local text, so the
// engine behaves the same everywhere.
bool PlatformClipboard_HasText();
std::string PlatformClipboard_GetText();
// The empty text empties the clipboard.
void PlatformClipboard_SetText(const std::string& text);
