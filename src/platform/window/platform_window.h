// The engine's one top-level window, on SDL2. A headless run still gets a
// window, on SDL's offscreen video driver and never shown, so that the
// start-up follows the same steps everywhere; when even that cannot be had,
// the headless window is a record without a system window.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

struct PlatformWindowDesc {
    int32_t width = 1024;
    int32_t height = 768;
    const char* caption = "";
    bool headless = false;
    bool fullscreen = false;
    bool resizable = false;
    bool borderless = false;
    // Ask for a window that an OpenGL context can draw into.
    bool openGL = true;
};

struct PlatformWindow {
    SDL_Window* sdl = nullptr;  // null for a headless record
    int32_t width = 0;
    int32_t height = 0;
    bool headless = false;
    std::string videoDriver;  // SDL's driver name, "" without one
};

// Null and the reason in `error` when no window can be made (a windowed run
// without a display). A headless request never fails.
PlatformWindow* PlatformWindow_Create(const PlatformWindowDesc& desc, std::string* error);
void PlatformWindow_Destroy(PlatformWindow* window);
void PlatformWindow_SetCaption(PlatformWindow* window, const char* caption);

// Messages in the shape the engine's window procedure handles: the number
// says what happened, the two words carry it as that procedure expects.
enum PlatformWindowMessageId : uint32_t {
    WINDOW_MSG_DESTROY = 0x2,
    WINDOW_MSG_SIZE = 0x5,          // lParam: width | height << 16
    WINDOW_MSG_ACTIVATE = 0x6,      // wParam low word: 0 inactive, 1 active
    WINDOW_MSG_SETFOCUS = 0x7,
    WINDOW_MSG_KILLFOCUS = 0x8,
    WINDOW_MSG_CLOSE = 0x10,
    WINDOW_MSG_ACTIVATEAPP = 0x1C,  // wParam: non-zero when activated
    WINDOW_MSG_KEYDOWN = 0x100,     // wParam virtual key; lParam bit 24 extended, bit 30 repeat
    WINDOW_MSG_KEYUP = 0x101,
    WINDOW_MSG_CHAR = 0x102,        // wParam: the character's code point
    WINDOW_MSG_SYSKEYDOWN = 0x104,
    WINDOW_MSG_SYSKEYUP = 0x105,
    WINDOW_MSG_SYSCOMMAND = 0x112,
    WINDOW_MSG_MOUSEMOVE = 0x200,   // lParam: x | y << 16 (16-bit each)
    WINDOW_MSG_LBUTTONDOWN = 0x201,
    WINDOW_MSG_LBUTTONUP = 0x202,
    WINDOW_MSG_RBUTTONDOWN = 0x204,
    WINDOW_MSG_RBUTTONUP = 0x205,
    WINDOW_MSG_MBUTTONDOWN = 0x207,
    WINDOW_MSG_MBUTTONUP = 0x208,
    WINDOW_MSG_MOUSEWHEEL = 0x20A,  // wParam high word: signed delta, 120 a notch
    WINDOW_MSG_XBUTTONDOWN = 0x20B, // wParam high word: 1 first extra button, 2 second
    WINDOW_MSG_XBUTTONUP = 0x20C,
    WINDOW_MSG_CAPTURECHANGED = 0x215,
    WINDOW_MSG_DEVICECHANGE = 0x219,
    WINDOW_MSG_POINTERUPDATE = 0x245,  // wParam low word pointer id; lParam x | y << 16
    WINDOW_MSG_POINTERDOWN = 0x246,
    WINDOW_MSG_POINTERUP = 0x247,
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
bool PlatformWindow_InjectText(const char* utf8);
bool PlatformWindow_InjectMouseButton(int32_t sdlButton, bool down, int32_t x, int32_t y);
bool PlatformWindow_InjectMouseMotion(int32_t x, int32_t y);
bool PlatformWindow_InjectWheel(int32_t notches);
