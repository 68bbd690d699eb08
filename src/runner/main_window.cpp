#include "runner/main_window.h"

#include <string>

#include "platform/window/platform_window.h"
#include "runner/data_file.h"
#include "runner/runner_state.h"
#include "runner/window_procedure.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"

namespace {
PlatformWindow* s_window = nullptr;
std::string s_caption = "Made with Brennik";
}  // namespace

void Window_Create(int32_t width, int32_t height)
{
    const GameHeader& header = Game_Header();
    PlatformWindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.headless = Runner_IsHeadless();
    desc.fullscreen = (header.infoFlags & HEADER_FLAG_FULLSCREEN) != 0;
    desc.resizable = (header.infoFlags & 0x40) != 0;
    desc.borderless = (header.infoFlags & 0x4000) != 0;
    std::string error;
    s_window = PlatformWindow_Create(desc, &error);
    if (s_window == nullptr) {
        g_pMainConsole->Output("Failed to create mainwindow\n");
        g_pDebugConsole->Output("%s\n", error.c_str());
        return;
    }
    if (s_window->sdl == nullptr) g_pDebugConsole->Output("Headless window without a video driver: %s\n", error.c_str());
    else g_pDebugConsole->Output("Window: %d by %d on the %s video driver\n", width, height, s_window->videoDriver.c_str());
    Window_SetCaption(header.caption.c_str(), true);
    WindowProcState& proc = Window_ProcState();
    proc.resizable = desc.resizable;
    proc.fullscreen = desc.fullscreen;
    proc.clientWidth = width;
    proc.clientHeight = height;
    // A hidden (headless) window never receives focus; it still counts as
    // the active window so that input injected into it is read.
    proc.focus = desc.headless || PlatformWindow_HasFocus(s_window);
}

void Window_Destroy()
{
    PlatformWindow_Destroy(s_window);
    s_window = nullptr;
}

PlatformWindow* Window_Main() { return s_window; }

void Window_SetCaption(const char* caption, bool /*force*/)
{
    s_caption = caption ? caption : "";
    PlatformWindow_SetCaption(s_window, s_caption.c_str());
}

const char* Window_GetCaption() { return s_caption.c_str(); }

void Window_ProcessMessages()
{
    if (!Runner_IsMainThread()) return;
    bool quit = PlatformWindow_PumpEvents();
    Window_DispatchQueuedMessages(s_window);
    if (Runner_QuitRequested()) {
        Runner_ClearQuitRequest();
        quit = true;
    }
    if (quit) {
        RunnerState& state = Runner_State();
        state.running = false;
        state.quitReceived = true;
    }
}
