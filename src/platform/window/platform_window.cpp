#include "platform/window/platform_window.h"

#include <SDL.h>

#include <cstdlib>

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

bool PlatformWindow_PumpEvents()
{
    if (s_videoUsers == 0) return false;
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) quit = true;
    return quit;
}
