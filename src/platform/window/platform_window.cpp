#include "platform/window/platform_window.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <deque>

#include "platform/system/signals.h"
#include "platform/system/headless.h"
#include "platform/system/utf8.h"
#include "platform/window/key_codes.h"

namespace {

int s_videoUsers = 0;
// The window the engine made last; events that name no window of the
// system (injected ones, a record without a system window) belong to it.
PlatformWindow* s_current = nullptr;

int64_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

}  // namespace

bool PlatformWindow_StartVideo(bool headless, std::string* error)
{
    if (s_videoUsers > 0) {
        ++s_videoUsers;
        return true;
    }
    // Headless runs never open a display, whatever the environment offers.
    if (headless && std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // A mouse must not also arrive as a finger; the reverse (SDL's mouse
    // events made from touches) is dropped when the queue is drained, since
    // fingers reach the engine as pointers of their own.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The stop signals are the engine's own (platform/system/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    ++s_videoUsers;
    return true;
}

bool PlatformWindow_StartVideo(std::string* error, bool* held)
{
    bool headless = Platform_HeadlessSelected();
    *held = PlatformWindow_StartVideo(headless, error);
    return *held || headless;
}

void PlatformWindow_StopVideo()
{
    if (s_videoUsers > 0 && --s_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PlatformWindow* PlatformWindow_Create(const PlatformWindowDesc& desc, std::string* error)
{
    auto* window = new PlatformWindow();
    window->width = desc.width;
    window->height = desc.height;
    window->x = desc.x == kPlatformWindowCentred ? 0 : desc.x;
    window->y = desc.y == kPlatformWindowCentred ? 0 : desc.y;
    const bool headless = desc.headless || Platform_HeadlessSelected();
    window->headless = headless;
    std::string reason;
    if (!PlatformWindow_StartVideo(headless, &reason)) {
        if (error) *error = reason;
        if (headless) return s_current = window;
        delete window;
        return nullptr;
    }
    Uint32 flags = 0;
    if (headless || desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    // The offscreen driver's GL windows go through EGL pbuffers; the headless
    // device makes its own surfaceless context instead.
    if (desc.openGL && !headless) flags |= SDL_WINDOW_OPENGL;
    if (desc.resizable && !desc.borderless) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.fullscreen && !headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (desc.openGL && !headless) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    int w = desc.width > 0 ? desc.width : 1;
    int h = desc.height > 0 ? desc.height : 1;
    int x = desc.x == kPlatformWindowCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.x;
    int y = desc.y == kPlatformWindowCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.y;
    window->sdl = SDL_CreateWindow(desc.caption ? desc.caption : "", x, y, w, h, flags);
    if (window->sdl == nullptr) {
        reason = SDL_GetError();
        PlatformWindow_StopVideo();
        if (error) *error = reason;
        if (headless) return s_current = window;
        delete window;
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    window->videoDriver = driver ? driver : "";
    // Without a display SDL falls back to drivers that show nothing; a
    // desktop run there would run on with no way to see or close it.
    if (!headless && (window->videoDriver == "offscreen" || window->videoDriver == "dummy")) {
        if (error) *error = "no display (only the " + window->videoDriver + " video driver)";
        PlatformWindow_Destroy(window);
        return nullptr;
    }
    SDL_GetWindowPosition(window->sdl, &x, &y);
    window->x = x;
    window->y = y;
    return s_current = window;
}

void PlatformWindow_Destroy(PlatformWindow* window)
{
    if (window == nullptr) return;
    if (s_current == window) s_current = nullptr;
    if (window->sdl) {
        SDL_DestroyWindow(window->sdl);
        PlatformWindow_StopVideo();
    }
    delete window;
}

void PlatformWindow_SetCaption(PlatformWindow* window, const char* caption)
{
    if (window && window->sdl) SDL_SetWindowTitle(window->sdl, caption ? caption : "");
}

// ------------------------------------------------------------ displays

std::vector<PlatformRect> PlatformWindow_Displays(int32_t* primary)
{
    std::vector<PlatformRect> displays;
    // SDL lists the primary display first.
    if (primary) *primary = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || Platform_HeadlessSelected()) return displays;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        displays.push_back({bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
    }
    return displays;
}

PlatformFrameMetrics PlatformWindow_FrameMetrics(PlatformWindow* window)
{
    // The sizes a common desktop theme gives a caption bar and a sizing border.
    PlatformFrameMetrics metrics{24, 4};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window && window->sdl && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_BORDERLESS) == 0 &&
        SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) == 0 && top > bottom) {
        metrics.caption = top - bottom;
        metrics.border = bottom;
    }
    return metrics;
}

// -------------------------------------------------- geometry and styles

bool PlatformWindow_GetPosition(PlatformWindow* window, int32_t* x, int32_t* y)
{
    if (window == nullptr) return false;
    if (window->sdl) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window->sdl, &wx, &wy);
        window->x = wx;
        window->y = wy;
    }
    if (x) *x = window->x;
    if (y) *y = window->y;
    return true;
}

void PlatformWindow_SetPosition(PlatformWindow* window, int32_t x, int32_t y)
{
    if (window == nullptr) return;
    window->x = x;
    window->y = y;
    if (window->sdl) SDL_SetWindowPosition(window->sdl, x, y);
}

void PlatformWindow_GetClientSize(PlatformWindow* window, int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    if (window) {
        if (window->sdl) {
            int sw = 0, sh = 0;
            SDL_GetWindowSize(window->sdl, &sw, &sh);
            window->width = sw;
            window->height = sh;
        }
        w = window->width;
        h = window->height;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void PlatformWindow_SetClientSize(PlatformWindow* window, int32_t width, int32_t height)
{
    if (window == nullptr || width <= 0 || height <= 0) return;
    window->width = width;
    window->height = height;
    if (window->sdl) SDL_SetWindowSize(window->sdl, width, height);
}

void PlatformWindow_SetSizeLimits(PlatformWindow* window, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                                  int32_t maxHeight)
{
    if (window == nullptr || window->sdl == nullptr) return;
    SDL_SetWindowMinimumSize(window->sdl, minWidth > 0 ? minWidth : 0, minHeight > 0 ? minHeight : 0);
    // SDL takes 0 on an axis as no limit there.
    SDL_SetWindowMaximumSize(window->sdl, maxWidth > 0 ? maxWidth : 0, maxHeight > 0 ? maxHeight : 0);
}

void PlatformWindow_SetFrame(PlatformWindow* window, PlatformWindowFrame frame, bool resizable)
{
    // A headless window covers no display.
    if (window == nullptr || window->sdl == nullptr || window->headless) return;
    if (frame == WINDOW_FRAME_FULLSCREEN) {
        SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window->sdl, 0);
    SDL_SetWindowBordered(window->sdl, frame == WINDOW_FRAME_WINDOWED ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window->sdl, frame == WINDOW_FRAME_WINDOWED && resizable ? SDL_TRUE : SDL_FALSE);
}

bool PlatformWindow_IsFullscreen(PlatformWindow* window)
{
    if (window == nullptr || window->sdl == nullptr) return false;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PlatformWindow_Show(PlatformWindow* window)
{
    if (window && window->sdl && !window->headless) SDL_ShowWindow(window->sdl);
}

void PlatformWindow_Minimise(PlatformWindow* window)
{
    if (window && window->sdl) SDL_MinimizeWindow(window->sdl);
}

void PlatformWindow_Restore(PlatformWindow* window)
{
    if (window && window->sdl) SDL_RestoreWindow(window->sdl);
}

bool PlatformWindow_IsMinimised(PlatformWindow* window)
{
    if (window == nullptr || window->sdl == nullptr) return false;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

void PlatformWindow_Focus(PlatformWindow* window)
{
    if (window == nullptr || window->sdl == nullptr || window->headless) return;
    SDL_RaiseWindow(window->sdl);
    SDL_SetWindowInputFocus(window->sdl);
}

bool PlatformWindow_SetIcon(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    if (window == nullptr || window->sdl == nullptr) return true;  // nothing shows an icon
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return false;
    SDL_SetWindowIcon(window->sdl, surface);
    SDL_FreeSurface(surface);
    return true;
}

// ---------------------------------------------------------------- cursor

PlatformCursor PlatformWindow_LoadCursor(PlatformCursorShape shape)
{
    PlatformCursor cursor;
    cursor.shape = shape;
    SDL_SystemCursor system = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    case CURSOR_SHAPE_NONE: return cursor;
    case CURSOR_SHAPE_CROSS: system = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case CURSOR_SHAPE_IBEAM: system = SDL_SYSTEM_CURSOR_IBEAM; break;
    case CURSOR_SHAPE_SIZE_NESW: system = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case CURSOR_SHAPE_SIZE_NS: system = SDL_SYSTEM_CURSOR_SIZENS; break;
    case CURSOR_SHAPE_SIZE_NWSE: system = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case CURSOR_SHAPE_SIZE_WE: system = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case CURSOR_SHAPE_WAIT: system = SDL_SYSTEM_CURSOR_WAIT; break;
    case CURSOR_SHAPE_HAND: system = SDL_SYSTEM_CURSOR_HAND; break;
    case CURSOR_SHAPE_NO: system = SDL_SYSTEM_CURSOR_NO; break;
    case CURSOR_SHAPE_APP_STARTING: system = SDL_SYSTEM_CURSOR_WAITARROW; break;
    case CURSOR_SHAPE_SIZE_ALL: system = SDL_SYSTEM_CURSOR_SIZEALL; break;
    // SDL has no up-arrow or help cursor: the arrow stands in for them.
    default: break;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) cursor.sdl = SDL_CreateSystemCursor(system);
    return cursor;
}

void PlatformWindow_FreeCursor(PlatformCursor* cursor)
{
    if (cursor == nullptr) return;
    if (cursor->sdl && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FreeCursor(cursor->sdl);
    cursor->sdl = nullptr;
}

void PlatformWindow_SetCursor(const PlatformCursor& cursor)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (cursor.shape == CURSOR_SHAPE_NONE) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(cursor.sdl ? cursor.sdl : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

void PlatformWindow_WarpMouse(PlatformWindow* window, int32_t x, int32_t y)
{
    if (window && window->sdl && !window->headless) SDL_WarpMouseInWindow(window->sdl, x, y);
}

// -------------------------------------------------------------- messages

namespace {

std::deque<PlatformWindowMessage> s_messages;

void Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    PlatformWindowMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    s_messages.push_back(m);
}

// The window an event names, or the engine's window for one that names
// none the system knows.
PlatformWindow* WindowOf(Uint32 windowId)
{
    if (s_current == nullptr) return nullptr;
    if (windowId != 0 && s_current->sdl != nullptr && SDL_GetWindowID(s_current->sdl) != windowId) return nullptr;
    return s_current;
}

// The held-button bits that mouse messages carry in their low word.
uint64_t HeldButtons(Uint32 sdlState)
{
    uint64_t bits = 0;
    if (sdlState & SDL_BUTTON_LMASK) bits |= 0x1;
    if (sdlState & SDL_BUTTON_RMASK) bits |= 0x2;
    if (sdlState & SDL_BUTTON_MMASK) bits |= 0x10;
    if (sdlState & SDL_BUTTON_X1MASK) bits |= 0x20;
    if (sdlState & SDL_BUTTON_X2MASK) bits |= 0x40;
    return bits;
}

// The modifiers of the last key event, in queue order.
Uint16 s_keyMods = 0;

// Whether keys go to the window's key menu rather than to typing: Alt held
// without Control. A right Alt that the keyboard layout makes AltGr types
// characters, as Control+Alt does.
bool SystemModifiers(Uint16 mod)
{
    bool altGr = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) == SDLK_MODE;
    bool alt = (mod & KMOD_LALT) != 0 || ((mod & KMOD_RALT) != 0 && !altGr);
    return alt && (mod & KMOD_CTRL) == 0;
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    s_keyMods = key.keysym.mod;
    int32_t scancode = key.keysym.scancode;
    int32_t virtualKey = KeyCodes_MessageKey(scancode);
    if (virtualKey == 0) return;
    bool down = key.type == SDL_KEYDOWN;
    int64_t lParam = 1;
    if (KeyCodes_IsExtended(scancode)) lParam |= int64_t{1} << 24;
    if (down && key.repeat) lParam |= int64_t{1} << 30;
    if (!down) lParam |= (int64_t{1} << 30) | (int64_t{1} << 31);
    // With Alt held (and no Control) the system reports keys as system keys,
    // and F10 on its own too.
    bool system = SystemModifiers(key.keysym.mod);
    if (virtualKey == 0x12 || virtualKey == 0x79) system = true;
    uint32_t message = down ? (system ? WINDOW_MSG_SYSKEYDOWN : WINDOW_MSG_KEYDOWN)
                            : (system ? WINDOW_MSG_SYSKEYUP : WINDOW_MSG_KEYUP);
    Post(message, static_cast<uint64_t>(virtualKey), lParam);
    if (!down) return;
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (system) {
        // A system character goes to the window's key menu; Alt+Enter is
        // the one the engine acts on.
        if (enter && !key.repeat) Post(WINDOW_MSG_SYSCOMMAND, 0xF100, 13);
        return;
    }
    // The control characters that text input leaves out.
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: Post(WINDOW_MSG_CHAR, 8, lParam); break;
    case SDL_SCANCODE_TAB: Post(WINDOW_MSG_CHAR, 9, lParam); break;
    case SDL_SCANCODE_ESCAPE: Post(WINDOW_MSG_CHAR, 27, lParam); break;
    default:
        if (enter) Post(WINDOW_MSG_CHAR, 13, lParam);
        break;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& button)
{
    // SDL repeats every touch as a mouse event; the touch itself arrives as
    // a pointer, so the copy would press the button twice.
    if (button.which == SDL_TOUCH_MOUSEID) return;
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message = 0;
    uint64_t wParam = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WINDOW_MSG_LBUTTONDOWN : WINDOW_MSG_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WINDOW_MSG_RBUTTONDOWN : WINDOW_MSG_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WINDOW_MSG_MBUTTONDOWN : WINDOW_MSG_MBUTTONUP; break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        message = down ? WINDOW_MSG_XBUTTONDOWN : WINDOW_MSG_XBUTTONUP;
        wParam = static_cast<uint64_t>(button.button == SDL_BUTTON_X1 ? 1 : 2) << 16;
        break;
    default: return;
    }
    Post(message, wParam, PackPoint(button.x, button.y));
}

// One notch is 120; smooth scrolling gives fractions of it.
int32_t WheelDelta(float notches, int32_t whole)
{
    double delta = notches != 0.0f ? std::lround(static_cast<double>(notches) * 120.0) : whole * 120.0;
    if (delta > 32767) delta = 32767;
    if (delta < -32768) delta = -32768;
    return static_cast<int32_t>(delta);
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel)
{
    if (wheel.which == SDL_TOUCH_MOUSEID) return;
    int32_t sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    int32_t vertical = sign * WheelDelta(wheel.preciseY, wheel.y);
    int32_t horizontal = sign * WheelDelta(wheel.preciseX, wheel.x);
    uint64_t held = HeldButtons(SDL_GetMouseState(nullptr, nullptr));
    int64_t point = PackPoint(wheel.mouseX, wheel.mouseY);
    auto word = [held](int32_t delta) { return (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | held; };
    if (vertical != 0) Post(WINDOW_MSG_MOUSEWHEEL, word(vertical), point);
    if (horizontal != 0) Post(WINDOW_MSG_MOUSEHWHEEL, word(horizontal), point);
}

// Fingers get small pointer ids of their own: SDL's finger ids are 64-bit
// and only unique per touch device, the messages carry 16 bits.
struct FingerId {
    SDL_TouchID touch;
    SDL_FingerID finger;
    uint16_t id;
};
std::vector<FingerId> s_fingers;
uint16_t s_nextPointerId = 1;

int32_t PointerIdOf(SDL_TouchID touch, SDL_FingerID finger, bool take, bool release)
{
    for (size_t i = 0; i < s_fingers.size(); ++i) {
        if (s_fingers[i].touch == touch && s_fingers[i].finger == finger) {
            uint16_t id = s_fingers[i].id;
            if (release) s_fingers.erase(s_fingers.begin() + static_cast<std::ptrdiff_t>(i));
            return id;
        }
    }
    if (!take) return -1;
    for (;;) {
        uint16_t id = s_nextPointerId++;
        if (s_nextPointerId == 0) s_nextPointerId = 1;
        bool used = false;
        for (const FingerId& f : s_fingers) used = used || f.id == id;
        if (!used) {
            s_fingers.push_back({touch, finger, id});
            return id;
        }
    }
}

void TranslateFinger(const SDL_TouchFingerEvent& finger)
{
    // A mouse that SDL reports as a touch is a mouse here.
    if (finger.touchId == SDL_MOUSE_TOUCHID) return;
    bool down = finger.type == SDL_FINGERDOWN;
    bool up = finger.type == SDL_FINGERUP;
    int32_t id = PointerIdOf(finger.touchId, finger.fingerId, down, up);
    if (id < 0) return;  // a finger that went down before the queue ran
    // SDL gives the point as a fraction of the window; the messages carry
    // client pixels.
    int32_t width = 0, height = 0;
    PlatformWindow_GetClientSize(WindowOf(finger.windowID), &width, &height);
    auto x = static_cast<int32_t>(std::lround(static_cast<double>(finger.x) * width));
    auto y = static_cast<int32_t>(std::lround(static_cast<double>(finger.y) * height));
    uint32_t message = down ? WINDOW_MSG_POINTERDOWN : up ? WINDOW_MSG_POINTERUP : WINDOW_MSG_POINTERUPDATE;
    Post(message, static_cast<uint64_t>(id), PackPoint(x, y));
}

uint64_t DisplayDpi(int display)
{
    float h = 96.0f, v = 96.0f;
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &h, &v) != 0) h = v = 96.0f;
    auto hx = static_cast<uint64_t>(std::lround(h)) & 0xFFFF;
    auto vy = static_cast<uint64_t>(std::lround(v)) & 0xFFFF;
    return hx | (vy << 16);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    PlatformWindow* window = WindowOf(event.windowID);
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The order in which the system tells a window it became active.
        Post(WINDOW_MSG_ACTIVATEAPP, 1, 0);
        Post(WINDOW_MSG_NCACTIVATE, 1, 0);
        Post(WINDOW_MSG_ACTIVATE, 1, 0);
        Post(WINDOW_MSG_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Post(WINDOW_MSG_NCACTIVATE, 0, 0);
        Post(WINDOW_MSG_ACTIVATE, 0, 0);
        Post(WINDOW_MSG_ACTIVATEAPP, 0, 0);
        Post(WINDOW_MSG_KILLFOCUS, 0, 0);
        // A window that loses the focus loses the mouse capture with it.
        Post(WINDOW_MSG_CAPTURECHANGED, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        if (window) {
            window->width = event.data1;
            window->height = event.data2;
        }
        bool maximised = window && window->sdl && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MAXIMIZED) != 0;
        Post(WINDOW_MSG_SIZE, maximised ? 2 : 0, PackPoint(event.data1, event.data2));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: Post(WINDOW_MSG_SIZE, 1, 0); break;
    case SDL_WINDOWEVENT_RESTORED: {
        // Coming back from the task bar keeps the size, so no size change
        // follows; the client area is there again all the same.
        int32_t width = 0, height = 0;
        PlatformWindow_GetClientSize(window, &width, &height);
        Post(WINDOW_MSG_SIZE, 0, PackPoint(width, height));
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        if (window) {
            window->x = event.data1;
            window->y = event.data2;
        }
        Post(WINDOW_MSG_MOVE, 0, PackPoint(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_ENTER: Post(WINDOW_MSG_SETCURSOR, 0, 1 | (int64_t{WINDOW_MSG_MOUSEMOVE} << 16)); break;
    case SDL_WINDOWEVENT_CLOSE: Post(WINDOW_MSG_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: Post(WINDOW_MSG_DPICHANGED, DisplayDpi(event.data1), 0); break;
    default: break;
    }
}

void TranslateDisplayEvent(const SDL_DisplayEvent&)
{
    int32_t primary = 0;
    std::vector<PlatformRect> displays = PlatformWindow_Displays(&primary);
    int64_t size = 0;
    if (!displays.empty()) {
        const PlatformRect& r = displays[static_cast<size_t>(primary)];
        size = PackPoint(r.right - r.left, r.bottom - r.top);
    }
    Post(WINDOW_MSG_DISPLAYCHANGE, 32, size);
}

}  // namespace

bool PlatformWindow_PumpEvents()
{
    // A stop signal closes the window as its close button does.
    if (PlatformSignals_TakeStopRequest()) Post(WINDOW_MSG_CLOSE, 0, 0);
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        case SDL_TEXTINPUT: {
            // Alt+letter selects from the window's menu; it types nothing.
            if (SystemModifiers(s_keyMods)) break;
            const auto* p = reinterpret_cast<const unsigned char*>(event.text.text);
            while (*p != 0) Post(WINDOW_MSG_CHAR, Utf8_DecodeNext(p), 1);
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            Post(WINDOW_MSG_MOUSEMOVE, HeldButtons(event.motion.state), PackPoint(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
        case SDL_MOUSEWHEEL: TranslateWheel(event.wheel); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: TranslateFinger(event.tfinger); break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        case SDL_DISPLAYEVENT: TranslateDisplayEvent(event.display); break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED: Post(WINDOW_MSG_DEVICECHANGE, 7, 0); break;
        default: break;
        }
    }
    return quit;
}

bool PlatformWindow_PopMessage(PlatformWindowMessage* message)
{
    if (s_messages.empty()) return false;
    if (message) *message = s_messages.front();
    s_messages.pop_front();
    return true;
}

void PlatformWindow_PostMessage(const PlatformWindowMessage& message) { s_messages.push_back(message); }

void PlatformWindow_ClearMessages() { s_messages.clear(); }

uint32_t PlatformWindow_ModifierState()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
    SDL_Keymod mod = SDL_GetModState();
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= 1;
    if (mod & KMOD_ALT) bits |= 2;
    if (mod & KMOD_CTRL) bits |= 4;
    return bits;
}

bool PlatformWindow_IsKeyDown(int32_t virtualKey)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || virtualKey < 0 || virtualKey > 255) return false;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    switch (virtualKey) {
    case 0x10: return keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT];
    case 0x11: return keys[SDL_SCANCODE_LCTRL] || keys[SDL_SCANCODE_RCTRL];
    case 0x12: return keys[SDL_SCANCODE_LALT] || keys[SDL_SCANCODE_RALT];
    default: break;
    }
    int32_t scancode = KeyCodes_ToScancode(virtualKey);
    return scancode != 0 && keys[scancode] != 0;
}

bool PlatformWindow_NumLockOn()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

namespace {
bool s_textInputPositionSet = false;
int32_t s_textInputX = 0;
int32_t s_textInputY = 0;
}  // namespace

void PlatformWindow_SetTextInputPosition(int32_t x, int32_t y)
{
    s_textInputPositionSet = true;
    s_textInputX = x;
    s_textInputY = y;
    SDL_Rect rect{x, y, 1, 1};
    SDL_SetTextInputRect(&rect);
}

bool PlatformWindow_LastTextInputPosition(int32_t* x, int32_t* y)
{
    if (!s_textInputPositionSet) return false;
    *x = s_textInputX;
    *y = s_textInputY;
    return true;
}

void PlatformWindow_SetNumLock(bool on)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

void PlatformWindow_CaptureMouse(PlatformWindow* window, bool capture)
{
    if (window && window->sdl && !window->headless) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool PlatformWindow_HasFocus(PlatformWindow* window)
{
    if (window == nullptr || window->sdl == nullptr) return false;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool PlatformWindow_StartEventQueue()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

void PlatformWindow_StopEventQueue() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

namespace {
bool Push(SDL_Event& event)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    return SDL_PushEvent(&event) == 1;
}
}  // namespace

bool PlatformWindow_InjectKeyWithMods(int32_t scancode, bool down, bool repeat, uint16_t mods)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = mods;
    return Push(event);
}

bool PlatformWindow_InjectKey(int32_t scancode, bool down, bool repeat)
{
    Uint16 mod = KMOD_NONE;
    if (scancode == SDL_SCANCODE_LALT) mod = KMOD_LALT;
    if (scancode == SDL_SCANCODE_RALT) mod = KMOD_RALT;
    return PlatformWindow_InjectKeyWithMods(scancode, down, repeat, mod);
}

bool PlatformWindow_InjectText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8 ? utf8 : "", sizeof(event.text.text));
    return Push(event);
}

namespace {
bool InjectButton(Uint32 which, int32_t sdlButton, bool down, int32_t x, int32_t y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.which = which;
    event.button.button = static_cast<Uint8>(sdlButton);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return Push(event);
}
}  // namespace

bool PlatformWindow_InjectMouseButton(int32_t sdlButton, bool down, int32_t x, int32_t y)
{
    return InjectButton(0, sdlButton, down, x, y);
}

bool PlatformWindow_InjectTouchMouseButton(int32_t sdlButton, bool down, int32_t x, int32_t y)
{
    return InjectButton(SDL_TOUCH_MOUSEID, sdlButton, down, x, y);
}

bool PlatformWindow_InjectMouseMotion(int32_t x, int32_t y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return Push(event);
}

bool PlatformWindow_InjectWheel(int32_t notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

bool PlatformWindow_InjectWheelPrecise(float horizontal, float vertical)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = static_cast<Sint32>(horizontal);
    event.wheel.y = static_cast<Sint32>(vertical);
    event.wheel.preciseX = horizontal;
    event.wheel.preciseY = vertical;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

bool PlatformWindow_InjectFinger(int64_t touchId, int64_t fingerId, int32_t phase, float x, float y)
{
    SDL_Event event{};
    event.type = phase == 0 ? SDL_FINGERDOWN : phase == 2 ? SDL_FINGERUP : SDL_FINGERMOTION;
    event.tfinger.touchId = touchId;
    event.tfinger.fingerId = fingerId;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = phase == 2 ? 0.0f : 1.0f;
    if (s_current && s_current->sdl) event.tfinger.windowID = SDL_GetWindowID(s_current->sdl);
    return Push(event);
}

bool PlatformWindow_InjectWindowEvent(PlatformWindow* window, int32_t windowEvent, int32_t data1, int32_t data2)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(windowEvent);
    event.window.data1 = data1;
    event.window.data2 = data2;
    if (window && window->sdl) event.window.windowID = SDL_GetWindowID(window->sdl);
    return Push(event);
}

bool PlatformWindow_InjectDisplayEvent(int32_t display)
{
    SDL_Event event{};
    event.type = SDL_DISPLAYEVENT;
    event.display.display = static_cast<Uint32>(display);
    event.display.event = SDL_DISPLAYEVENT_CONNECTED;
    return Push(event);
}

// ------------------------------------------------------------- clipboard

namespace {

// The offscreen and dummy drivers keep no clipboard of their own.
std::string s_localClipboard;

bool DesktopClipboard()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
}

}  // namespace

bool PlatformClipboard_HasText()
{
    if (!DesktopClipboard()) return !s_localClipboard.empty();
    return SDL_HasClipboardText() == SDL_TRUE;
}

std::string PlatformClipboard_GetText()
{
    if (!DesktopClipboard()) return s_localClipboard;
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    SDL_free(text);
    return result;
}

void PlatformClipboard_SetText(const std::string& text)
{
    if (!DesktopClipboard()) {
        s_localClipboard = text;
        return;
    }
    SDL_SetClipboardText(text.c_str());
}
