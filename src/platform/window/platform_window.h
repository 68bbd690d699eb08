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

// Drains the window system's event queue; true when it asked to quit.
bool PlatformWindow_PumpEvents();
