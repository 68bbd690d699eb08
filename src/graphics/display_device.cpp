#include "graphics/display_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/frame_setup.h"
#include "graphics/presentation.h"
#include "graphics/state_manager.h"
#include "platform/system/clock.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"

namespace {

DisplayDevice s_display;
DisplayBackend s_backend = Display_PlatformBackend();
DisplayHost s_host;
DisplayDeviceHooks s_hooks;
// The window state kept here while no window module is installed.
DisplayWindowState s_localWindow;
bool s_localVSync = false;

constexpr uint32_t kFeatureLevel11_0 = 0xB000;

void Verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Verbose(const char* format, ...)
{
    if (!s_display.verbose) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_pDebugConsole->Output("%s", text);
}

void Call(void (*hook)())
{
    if (hook) hook();
}

GfxDevice* PlatformCreate(PlatformWindow* window, std::string* error)
{
    return GfxDevice_Create(window, GfxDeviceDesc{}, error);
}

uint32_t PlatformPresent(GfxDevice* device)
{
    switch (GfxDevice_Present(device)) {
    case GfxPresentResult::Ok: return 0;
    case GfxPresentResult::DeviceReset: return kDxgiDeviceReset;
    case GfxPresentResult::Failed: return kDxgiInvalidCall;
    }
    return kHrFail;
}

bool ExclusiveWanted(const DisplayWindowState& w) { return w.fullscreen && !w.borderless; }

// The display under the window's centre, into the display size; its id, or
// 0 when the platform cannot say.
int32_t SelectOutput()
{
    GfxDisplayInfo info;
    if (s_display.device == nullptr || s_backend.displayUnderWindow == nullptr ||
        !s_backend.displayUnderWindow(s_display.device, &info))
        return 0;
    s_display.actualDisplayWidth = info.width;
    s_display.actualDisplayHeight = info.height;
    Verbose("Restricting swap chain to output: display %d\n", info.id);
    return info.id;
}

void ReleaseSwapChain()
{
    s_display.swapChain = false;
    s_display.outputMonitor = 0;
    s_display.legacySwapChain = false;
    s_display.swapChainFullscreen = false;
    s_display.vsyncAtCreation = false;
    s_display.flagsAtCreation = 0;
}

// Everything made on the device, released before the device goes.
void ReleaseDeviceObjects()
{
    Call(s_hooks.freeWindowTargets);
    Call(s_hooks.releaseBatchBuffers);
    Call(s_hooks.releaseShaderAssets);
    Call(s_hooks.releaseAllTextures);
    Call(s_hooks.releaseStateObjects);
    s_display.deviceReady = false;
}

void DestroyDevice()
{
    if (s_display.device && s_backend.destroy) s_backend.destroy(s_display.device);
    s_display.device = nullptr;
}

// Everything made on a new device: targets, shaders, state groups.
void CreateDeviceObjects()
{
    Call(s_hooks.createStateObjects);
    Call(s_hooks.createWindowTargets);
    Call(s_hooks.createBuiltinShaders);
    Call(s_hooks.createShaderAssets);
    StateManager_MarkAllDirty();
    s_display.deviceReady = s_display.device != nullptr;
}

}  // namespace

DisplayDevice& Display_Device() { return s_display; }
DisplayBackend& Display_Backend() { return s_backend; }
DisplayHost& Display_Host() { return s_host; }
DisplayDeviceHooks& Display_Hooks() { return s_hooks; }

DisplayBackend Display_PlatformBackend()
{
    DisplayBackend b;
    b.create = &PlatformCreate;
    b.destroy = &GfxDevice_Destroy;
    b.adapter = &GfxDevice_GetAdapterInfo;
    b.generation = &GfxDevice_Generation;
    b.resize = &GfxDevice_ResizeBackBuffer;
    b.setSwapInterval = &GfxDevice_SetSwapInterval;
    b.tearingSupported = &GfxDevice_TearingSupported;
    b.present = &PlatformPresent;
    b.displayUnderWindow = &GfxDevice_DisplayUnderWindow;
    b.clearBackBuffer = &GfxDevice_ClearBackBuffer;
    b.setViewport = &GfxDevice_SetViewport;
    b.setScissor = &GfxDevice_SetScissor;
    b.clock = &Timing_GetMicroseconds;
    b.sleep = &Timing_Delay;
    return b;
}

DisplayWindowState Display_ReadWindow()
{
    if (s_host.read == nullptr) return s_localWindow;
    DisplayWindowState state;
    s_host.read(&state);
    return state;
}

void Display_WriteWindow(const DisplayWindowState& state)
{
    if (s_host.write) s_host.write(state);
    else s_localWindow = state;
}

bool Display_VSync() { return s_host.vsync ? s_host.vsync() : s_localVSync; }

void GR_D3D_SetVSync(bool on)
{
    if (s_host.setVSync) s_host.setVSync(on);
    else s_localVSync = on;
}

GfxDevice* GR_Device() { return s_display.device; }
bool GR_D3D_DeviceExists() { return s_display.device != nullptr; }
bool GR_D3D_ShadersSupported() { return true; }

void GR_D3D_CheckHResult(uint32_t hr, const char* call, const char* path, int32_t line)
{
    if ((hr & 0x80000000u) == 0 || s_display.deviceRemovedReported) return;
    const char* file = path ? path : "";
    if (const char* slash = std::strrchr(file, '/')) file = slash;
    if (const char* backslash = std::strrchr(file, '\\')) file = backslash;
    const char* system = nullptr;
    switch (hr) {
    case kHrFail: system = "Unspecified error"; break;
    case kHrOutOfMemory: system = "Not enough memory resources are available to complete this operation."; break;
    case kHrInvalidArg: system = "The parameter is incorrect."; break;
    case kDxgiDeviceRemoved: system = "The GPU device instance has been suspended."; break;
    case kDxgiDeviceReset: system = "The GPU will not respond to more commands."; break;
    default: break;
    }
    char message[1024];
    int used;
    if (system)
        used = std::snprintf(message, sizeof message, "Win32 function failed: HRESULT: 0x%x - %s\n\nCall: %s at line %d in file %s",
                             hr, system, call ? call : "", line, file);
    else
        used = std::snprintf(message, sizeof message, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s", hr,
                             call ? call : "", line, file);
    if (hr == kDxgiDeviceRemoved) {
        s_display.deviceRemovedReported = true;
        // A lost GL context has no reason of its own: it is the removal itself.
        if (used >= 0 && static_cast<size_t>(used) < sizeof message)
            std::snprintf(message + used, sizeof message - static_cast<size_t>(used), "\nDevice lost - reason: 0x%x\n",
                          kDxgiDeviceRemoved);
        g_pDebugConsole->Output("%s", message);
        return;
    }
    ShowMessageBox(message);
}

void GR_D3D_CreateDevice()
{
    s_display.deviceRemovedReported = false;
    std::string error;
    GfxDevice* device = s_backend.create ? s_backend.create(s_display.window, &error) : nullptr;
    if (device == nullptr) {
        g_pDebugConsole->Output("Unable to create the graphics device: %s\n", error.c_str());
        GR_D3D_CheckHResult(kHrFail, "", __FILE__, __LINE__);
        s_display.featureLevel = 0;
        return;
    }
    s_display.device = device;
    s_display.featureLevel = kFeatureLevel11_0;
    s_display.generation = s_backend.generation ? s_backend.generation(device) : 0;
    const GfxAdapterInfo& info = s_backend.adapter(device);
    g_pDebugConsole->Output(info.software ? "DirectX11: Using warp device\n" : "DirectX11: Using hardware device\n");
    g_pDebugConsole->Output("OpenGL: %s / %s, %s (GLSL %s) through %s\n", info.vendor.c_str(), info.renderer.c_str(),
                            info.version.c_str(), info.shadingLanguage.c_str(), info.api.c_str());
    s_display.maxTextureSize = info.maxTextureSize;
}

bool GR_D3D_SwapChainNeedsRecreate(uint32_t flags)
{
    const bool vsync = Display_VSync();
    if (vsync != s_display.vsyncAtCreation) {
        g_pDebugConsole->Output("VSync setting changed (was: %d, want: %d) - need to recreate swap chain\n",
                                s_display.vsyncAtCreation ? 1 : 0, vsync ? 1 : 0);
        return true;
    }
    if (flags != s_display.flagsAtCreation) {
        g_pDebugConsole->Output("Screen flags changed (was: 0x%08X, want: 0x%08X) - need to recreate swap chain\n",
                                s_display.flagsAtCreation, flags);
        return true;
    }
    const DisplayWindowState window = Display_ReadWindow();
    const bool exclusive = ExclusiveWanted(window);
    if (s_display.swapChainFullscreen != exclusive) {
        g_pDebugConsole->Output("Fullscreen state changed (was: %d, want: %d) - need to recreate swap chain\n",
                                s_display.swapChainFullscreen ? 1 : 0, exclusive ? 1 : 0);
        return true;
    }
    const bool needLegacy = exclusive || (flags & kScreenFlagDiscardModel) != 0;
    if (s_display.legacySwapChain != needLegacy) {
        g_pDebugConsole->Output(
            "Swapchain API type changed (was legacy: %d, need legacy: %d) - need to recreate swap chain\n",
            s_display.legacySwapChain ? 1 : 0, needLegacy ? 1 : 0);
        return true;
    }
    // The display under the window's centre; none known (headless) counts as unchanged.
    GfxDisplayInfo info;
    if (s_display.device && s_backend.displayUnderWindow &&
        s_backend.displayUnderWindow(s_display.device, &info) && info.id != s_display.outputMonitor)
        return true;
    return false;
}

void GR_D3D_CreateSwapChain(PlatformWindow* window, int32_t width, int32_t height, uint32_t flags)
{
    DisplayDevice& d = s_display;
    d.window = window;
    d.screenFlags = flags;
    d.backBufferWidth = d.swapChainWidth = width;
    d.backBufferHeight = d.swapChainHeight = height;
    DisplayWindowState w = Display_ReadWindow();
    if (w.minimised) {
        Verbose("Not recreating swapchain as current window is minimised\n");
        return;
    }
    if (width < 1 || height < 1) {
        g_pDebugConsole->Output("Not recreating swapchain as requested dimensions (%d) by (%d) are invalid\n", width,
                                height);
        return;
    }
    if (d.device == nullptr) return;
    const bool vsync = Display_VSync();
    const bool discard = (flags & kScreenFlagDiscardModel) != 0;
    if (d.swapChain) {
        bool recreate = GR_D3D_SwapChainNeedsRecreate(flags) || d.forceRecreate;
        d.forceRecreate = false;
        if (!recreate) {
            Verbose("Resizing swap chain to %d by %d...\n", width, height);
            // Full screen is the window module's window over its display.
            w.exclusiveActive = ExclusiveWanted(w);
            Display_WriteWindow(w);
            if (!s_backend.resize(d.device, width, height)) {
                GR_D3D_CheckHResult(kHrInvalidArg, "", __FILE__, __LINE__);
            }
            goto finish;
        }
        Verbose("Destroying swap chain for recreation\n");
        if (d.swapChainFullscreen) g_pDebugConsole->Output("Exiting fullscreen before destroying swap chain\n");
        ReleaseSwapChain();
    }
    {
        // Creation: the display, tearing, the swap interval and the back buffer.
        if (discard) {
            d.tearingSupported = false;
            g_pDebugConsole->Output(
                "DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported when using DXGI_SWAP_EFFECT_DISCARD - frame rate may "
                "be capped to monitor refresh rate\n");
        } else {
            d.tearingSupported = s_backend.tearingSupported && s_backend.tearingSupported(d.device);
            Verbose(d.tearingSupported
                        ? "DXGI_FEATURE_PRESENT_ALLOW_TEARING is supported - variable refresh rate displays will work "
                          "correctly\n"
                        : "DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported - frame rate may be capped to monitor "
                          "refresh rate\n");
        }
        d.outputMonitor = SelectOutput();
        Verbose("Creating swap chain at %d by %d\n", width, height);
        const bool exclusive = ExclusiveWanted(w);
        d.legacySwapChain = exclusive || discard;
        d.swapChainFullscreen = exclusive;
        w.exclusiveActive = exclusive;
        if (!s_backend.resize(d.device, width, height)) GR_D3D_CheckHResult(kHrInvalidArg, "", __FILE__, __LINE__);
        const int32_t interval = vsync ? 1 : (d.allowTearing && d.tearingSupported && !exclusive ? -1 : 0);
        if (s_backend.setSwapInterval) s_backend.setSwapInterval(d.device, interval);
        d.swapChain = true;
        d.vsyncAtCreation = vsync;
        d.flagsAtCreation = flags;
    }
finish:
    Verbose("Setting viewport to %d by %d\n\n", width, height);
    if (s_backend.clearBackBuffer) s_backend.clearBackBuffer(d.device, 1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    w.pendingWidth = w.pendingHeight = -1;
    Display_WriteWindow(w);
    Presentation_ResetFrameStatistics();
}

void GR_D3D_RecreateDevice()
{
    ReleaseSwapChain();
    Call(s_hooks.freeAllSurfaces);
    ReleaseDeviceObjects();
    DestroyDevice();
    GR_D3D_CreateDevice();
    if (s_display.device == nullptr) return;  // lost for good: drawing does nothing
    GR_D3D_CreateSwapChain(s_display.window, s_display.swapChainWidth, s_display.swapChainHeight, s_display.screenFlags);
    CreateDeviceObjects();
}

void GR_D3D_Shutdown()
{
    if (s_display.device) {
        Call(s_hooks.freeAllSurfaces);
        ReleaseDeviceObjects();
    }
    ReleaseSwapChain();
    DestroyDevice();
    s_display.deviceReady = false;
}

void GR_D3D_Finalise()
{
    FrameSetup_FreeWhiteTexture();
    Call(s_hooks.freeAllSurfaces);
    Call(s_hooks.releaseVertexBuffers);
    GR_D3D_Shutdown();
}

void GR_D3D_SetMultisampleLevel(int32_t level)
{
    s_display.multisampleLevel =
        level != 0 && (static_cast<uint32_t>(level) & s_display.multisampleSupport) != 0 ? level : 0;
}

bool GR_D3D_InitDisplay(PlatformWindow* window, int32_t width, int32_t height, uint32_t flags)
{
    DisplayDevice& d = s_display;
    d.window = window;
    DisplayWindowState w = Display_ReadWindow();
    const bool fullscreen = w.handedOver ? w.fullscreen : (flags & kScreenFlagFullscreen) != 0;
    if (fullscreen && !w.liveWallpaper) {
        w.fullscreen = true;
        if (!w.borderless) w.exclusiveActive = true;
        if (!w.handedOver) {
            w.savedWidth = width;
            w.savedHeight = height;
        }
        Display_WriteWindow(w);
        GR_D3D_GetMonitorSize(&width, &height);
        d.backBufferWidth = width;
        d.backBufferHeight = height;
        w.clientWidth = width;
        w.clientHeight = height;
    } else {
        w.fullscreen = false;
        w.exclusiveActive = false;
    }
    Display_WriteWindow(w);
    d.multisampleLevel = 0;
    GR_D3D_SetVSync((flags & kScreenFlagVSync) != 0);

    GR_D3D_CreateDevice();
    if (d.device == nullptr) return false;
    GR_D3D_CreateSwapChain(window, width, height, flags);
    CreateDeviceObjects();
    d.linearFiltering = (flags & kScreenFlagLinearFiltering) != 0;
    d.keepAspect = (flags & kScreenFlagKeepAspect) != 0;
    d.multisampleSupport = s_backend.adapter(d.device).multisampleSupport & 0x1Eu;
    GraphicsResetM();
    return true;
}

DisplayRect GR_D3D_GetMonitorRect()
{
    GfxDisplayInfo info;
    if (s_display.device && s_backend.displayUnderWindow && s_backend.displayUnderWindow(s_display.device, &info))
        return {info.x, info.y, info.x + info.width, info.y + info.height};
    return {0, 0, s_display.actualDisplayWidth, s_display.actualDisplayHeight};
}

void GR_D3D_GetMonitorSize(int32_t* width, int32_t* height)
{
    DisplayRect r = GR_D3D_GetMonitorRect();
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
}

int32_t GR_GetActualDisplayWidth() { return s_display.actualDisplayWidth; }
int32_t GR_GetActualDisplayHeight() { return s_display.actualDisplayHeight; }
int32_t GR_Window_GetWidth() { return Display_ReadWindow().clientWidth; }
int32_t GR_Window_GetHeight() { return Display_ReadWindow().clientHeight; }
void GR_PrepareForDialog() {}

void Display_ResetForTests()
{
    DestroyDevice();
    s_display = DisplayDevice();
    s_localWindow = DisplayWindowState();
    s_localVSync = false;
}
