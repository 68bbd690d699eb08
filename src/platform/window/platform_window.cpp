#include "platform/window/platform_window.h"

#include <SDL.h>

#include <cstdlib>
#include <deque>

#include "platform/window/key_codes.h"

namespace {

int s_videoUsers = 0;

bool StartVideo(bool headless, std::string* error)
{
    if (s_videoUsers > 0) {
        ++s_videoUsers;
        return true;
    }
    // Headless runs never open a display, whatever the environment offers.
    if (headless && std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    ++s_videoUsers;
    return true;
}

void StopVideo()
{
    if (s_videoUsers > 0 && --s_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

PlatformWindow* PlatformWindow_Create(const PlatformWindowDesc& desc, std::string* error)
{
    auto* window = new PlatformWindow();
    window->width = desc.width;
    window->height = desc.height;
    window->headless = desc.headless;
    std::string reason;
    if (!StartVideo(desc.headless, &reason)) {
        if (desc.headless) return window;
        if (error) *error = reason;
        delete window;
        return nullptr;
    }
    Uint32 flags = 0;
    if (desc.headless) flags |= SDL_WINDOW_HIDDEN;
    // The offscreen driver's GL windows go through EGL pbuffers; the headless
    // device makes its own surfaceless context instead.
    if (desc.openGL && !desc.headless) flags |= SDL_WINDOW_OPENGL;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.fullscreen && !desc.headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (desc.openGL && !desc.headless) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    int w = desc.width > 0 ? desc.width : 1;
    int h = desc.height > 0 ? desc.height : 1;
    window->sdl = SDL_CreateWindow(desc.caption ? desc.caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, flags);
    if (window->sdl == nullptr) {
        reason = SDL_GetError();
        StopVideo();
        if (desc.headless) return window;
        if (error) *error = reason;
        delete window;
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    window->videoDriver = driver ? driver : "";
    // Without a display SDL falls back to drivers that show nothing; a
    // desktop run there would run on with no way to see or close it.
    if (!desc.headless && (window->videoDriver == "offscreen" || window->videoDriver == "dummy")) {
        if (error) *error = "no display (only the " + window->videoDriver + " video driver)";
        PlatformWindow_Destroy(window);
        return nullptr;
    }
    return window;
}

void PlatformWindow_Destroy(PlatformWindow* window)
{
    if (window == nullptr) return;
    if (window->sdl) {
        SDL_DestroyWindow(window->sdl);
        StopVideo();
    }
    delete window;
}

void PlatformWindow_SetCaption(PlatformWindow* window, const char* caption)
{
    if (window && window->sdl) SDL_SetWindowTitle(window->sdl, caption ? caption : "");
}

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

int64_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// Decodes UTF-8 one code point at a time; a broken sequence gives U+FFFD
// for its first byte and resumes after it.
uint32_t NextCodePoint(const unsigned char*& p)
{
    unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t value = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return value;
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    int32_t scancode = key.keysym.scancode;
    int32_t virtualKey = KeyCodes_MessageKey(scancode);
    if (virtualKey == 0) return;
    bool down = key.type == SDL_KEYDOWN;
    int64_t lParam = 1;
    if (KeyCodes_IsExtended(scancode)) lParam |= int64_t{1} << 24;
    if (down && key.repeat) lParam |= int64_t{1} << 30;
    if (!down) lParam |= (int64_t{1} << 30) | (int64_t{1} << 31);
    // With Alt held (and no Control) the system reports keys as system keys.
    bool system = (key.keysym.mod & KMOD_ALT) != 0 && (key.keysym.mod & KMOD_CTRL) == 0;
    if (virtualKey == 0x12) system = true;
    uint32_t message = down ? (system ? WINDOW_MSG_SYSKEYDOWN : WINDOW_MSG_KEYDOWN)
                            : (system ? WINDOW_MSG_SYSKEYUP : WINDOW_MSG_KEYUP);
    Post(message, static_cast<uint64_t>(virtualKey), lParam);
    // The control characters that text input leaves out.
    if (down) {
        switch (scancode) {
        case SDL_SCANCODE_BACKSPACE: Post(WINDOW_MSG_CHAR, 8, lParam); break;
        case SDL_SCANCODE_TAB: Post(WINDOW_MSG_CHAR, 9, lParam); break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: Post(WINDOW_MSG_CHAR, 13, lParam); break;
        case SDL_SCANCODE_ESCAPE: Post(WINDOW_MSG_CHAR, 27, lParam); break;
        default: break;
        }
    }
}

void TranslateButton(const SDL_MouseButtonEvent& button)
{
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

void TranslateWindowEvent(const SDL_WindowEvent& window)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Post(WINDOW_MSG_ACTIVATE, 1, 0);
        Post(WINDOW_MSG_SETFOCUS, 0, 0);
        Post(WINDOW_MSG_ACTIVATEAPP, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Post(WINDOW_MSG_ACTIVATE, 0, 0);
        Post(WINDOW_MSG_KILLFOCUS, 0, 0);
        Post(WINDOW_MSG_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: Post(WINDOW_MSG_SIZE, 0, PackPoint(window.data1, window.data2)); break;
    case SDL_WINDOWEVENT_CLOSE: Post(WINDOW_MSG_CLOSE, 0, 0); break;
    default: break;
    }
}

}  // namespace

bool PlatformWindow_PumpEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        case SDL_TEXTINPUT: {
            const auto* p = reinterpret_cast<const unsigned char*>(event.text.text);
            while (*p != 0) Post(WINDOW_MSG_CHAR, NextCodePoint(p), 1);
            break;
        }
        case SDL_MOUSEMOTION: Post(WINDOW_MSG_MOUSEMOVE, 0, PackPoint(event.motion.x, event.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
        case SDL_MOUSEWHEEL: {
            int32_t notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            int32_t delta = notches * 120;
            if (delta > 32767) delta = 32767;
            if (delta < -32768) delta = -32768;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            Post(WINDOW_MSG_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16, PackPoint(x, y));
            break;
        }
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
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

void PlatformWindow_SetNumLock(bool on)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

void PlatformWindow_CaptureMouse(PlatformWindow* window, bool capture)
{
    if (window && window->sdl) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool PlatformWindow_HasFocus(PlatformWindow* window)
{
    if (window == nullptr || window->sdl == nullptr) return false;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool PlatformWindow_StartEventQueue() { return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0; }

void PlatformWindow_StopEventQueue() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

namespace {
bool Push(SDL_Event& event)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    return SDL_PushEvent(&event) == 1;
}
}  // namespace

bool PlatformWindow_InjectKey(int32_t scancode, bool down, bool repeat)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    Uint16 mod = KMOD_NONE;
    if (scancode == SDL_SCANCODE_LALT) mod = KMOD_LALT;
    if (scancode == SDL_SCANCODE_RALT) mod = KMOD_RALT;
    event.key.keysym.mod = mod;
    return Push(event);
}

bool PlatformWindow_InjectText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8 ? utf8 : "", sizeof(event.text.text));
    return Push(event);
}

bool PlatformWindow_InjectMouseButton(int32_t sdlButton, bool down, int32_t x, int32_t y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = static_cast<Uint8>(sdlButton);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return Push(event);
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
