#include "graphics/presentation.h"

#include <algorithm>
#include <cmath>

#include "graphics/display_device.h"
#include "graphics/frame_setup.h"
#include "runtime/console.h"

namespace {

PresentationState s_state;
BackBufferBlit s_blit = nullptr;

constexpr uint32_t kPresentRestart = 4;
constexpr uint32_t kPresentDoNotWait = 8;
constexpr uint32_t kPresentAllowTearing = 0x200;
constexpr bool kAllowSoftVSync = true;  // g_AllowSoftVSync

int64_t Now() { return Display_Backend().clock ? Display_Backend().clock() : 0; }

void Sleep(int64_t microseconds)
{
    if (microseconds > 0 && Display_Backend().sleep) Display_Backend().sleep(microseconds, true);
}

bool Verbose() { return Display_Device().verbose; }

int32_t TimingMethod()
{
    DisplayHost& host = Display_Host();
    return host.timingMethod ? host.timingMethod() : 1;
}

int32_t SyncInterval()
{
    DisplayHost& host = Display_Host();
    return host.syncInterval ? host.syncInterval() : 0;
}

void EmptyVBlankRing()
{
    s_state.vblankWrite = s_state.vblankRead = s_state.badWaits = 0;
}

// The tearing flag, when tearing is allowed now.
uint32_t TearingFlag()
{
    const DisplayDevice& d = Display_Device();
    return d.allowTearing && d.tearingSupported && !Display_ReadWindow().exclusiveActive ? kPresentAllowTearing : 0;
}

// GL's present: the interval is the swap interval (-1 for a tearing late
// swap), the restart and do-not-wait flags have no GL counterpart.
void Present(int32_t interval, uint32_t flags)
{
    DisplayDevice& d = Display_Device();
    s_state.lastInterval = interval;
    s_state.lastFlags = flags;
    DisplayBackend& backend = Display_Backend();
    uint32_t result = kDxgiInvalidCall;
    if (d.device) {
        int32_t swap = interval;
        if (interval == 0 && (flags & kPresentAllowTearing)) swap = -1;
        if (backend.setSwapInterval && !backend.setSwapInterval(d.device, swap) && swap < 0)
            backend.setSwapInterval(d.device, 0);
        result = backend.present ? backend.present(d.device) : kDxgiInvalidCall;
    }
    ++s_state.presentCount;
    HandleDeviceLost(result);
}

}  // namespace

PresentationState& Presentation_State() { return s_state; }
void Presentation_ResetState() { s_state = PresentationState(); }
void Presentation_SetBlit(BackBufferBlit blit) { s_blit = blit; }

void Presentation_ResetFrameStatistics()
{
    s_state.lastPresentCount = -1;
    s_state.lastSyncTime = -1;
    s_state.vblankInterval = 0;
}

void GR_D3D_BlitBackBuffer()
{
    if (s_blit) s_blit();
}

bool FramePacing_Sleep()
{
    const int32_t method = TimingMethod();
    if (method == 2) return true;
    if (method == 3) return FramePacing_VBlank();
    const DisplayWindowState window = Display_ReadWindow();
    s_state.previousFrameTime = s_state.lastFrameTime;
    int64_t now = Now();
    if (s_state.lastFrameTime < 0) s_state.lastFrameTime = now;
    double rate = s_state.gameSpeed;
    if (std::fabs(rate - s_state.composeRate) < 1.0) rate = s_state.composeRate;
    if (rate <= 0.0) rate = 60.0;
    const double frame = 1000000.0 / rate;
    const int64_t whole = static_cast<int64_t>(frame);
    const int64_t limit = static_cast<int64_t>(1000000.0 / (s_state.refreshRate > 0.0f ? s_state.refreshRate : 60.0f));
    const int64_t target = s_state.previousFrameTime + s_state.drift + whole;
    bool late = false;
    if (window.displayResetCountdown == 1) {
    } else if (!s_state.allowFrameSleep) {
        late = true;
    } else if (s_state.previousFrameTime < 0 || now >= target) {
        // A first frame has no slot to keep: it is late by definition.
        ++s_state.pacedFrames;
        late = true;
    } else {
        Sleep(target - Now());
        ++s_state.pacedFrames;
    }
    s_state.fraction += frame - static_cast<double>(whole);
    if (s_state.fraction >= 1.0) {
        s_state.fraction -= 1.0;
        s_state.drift += 1;
    }
    now = Now();
    s_state.lastFrameTime = now;
    if (s_state.previousFrameTime >= 0)
        s_state.drift = std::clamp<int64_t>(s_state.previousFrameTime + s_state.drift + whole - now, -limit, limit);
    return late;
}

bool FramePacing_VBlank()
{
    if (TimingMethod() == 2) return true;
    // No vertical-blank waits on GL: the first count switches to sleeping.
    GR_D3D_WaitForVBlanks(1);
    if (s_state.vsyncTimingFailed) {
        // Sleep-based pacing from now on; method 3 itself stays chosen.
        const DisplayWindowState window = Display_ReadWindow();
        s_state.previousFrameTime = s_state.lastFrameTime;
        int64_t now = Now();
        if (s_state.lastFrameTime < 0) s_state.lastFrameTime = now;
        const int64_t whole = 1000000 / std::max(s_state.gameSpeed, 1);
        const int64_t target = s_state.lastFrameTime + s_state.drift + whole;
        bool late = false;
        if (window.displayResetCountdown == 1) {
        } else if (!s_state.allowFrameSleep) {
            late = true;
        } else {
            if (Now() < target) Sleep(std::clamp<int64_t>(target - Now(), 0, 1000000));
            else late = true;
            ++s_state.pacedFrames;
        }
        now = Now();
        s_state.lastFrameTime = now;
        if (s_state.previousFrameTime >= 0)
            s_state.drift = std::clamp<int64_t>(s_state.previousFrameTime + s_state.drift + whole - now, -whole, whole);
        return late;
    }
    return false;
}

void GR_D3D_WaitForVBlanks(int32_t count)
{
    if (count <= 0) return;
    // GL names no output whose vertical blank could be waited for.
    if (!s_state.vsyncTimingFailed)
        g_pDebugConsole->Output(
            "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    EmptyVBlankRing();
    s_state.vsyncTimingFailed = true;
}

void GR_D3D_PresentSwapChain()
{
    s_state.presentWait = 0;
    if (Display_ReadWindow().displayResetCountdown == 1) return;
    const int32_t method = TimingMethod();
    const bool vsync = Display_VSync();
    if (method == 2) {
        // No vertical-blank wait to present after: vertical sync swaps with interval 1.
        if (vsync) Present(1, 0);
        else Present(0, TearingFlag());
        return;
    }
    uint32_t flags = (s_state.presentRestart ? kPresentRestart : 0) | (s_state.presentDoNotWait ? kPresentDoNotWait : 0);
    if ((method != 1 && method != 3) || s_state.vsyncTimingFailed) {
        if (vsync) {
            Present(1, flags);
        } else {
            Present(0, flags | TearingFlag());
        }
        return;
    }
    const int64_t start = Now();
    const bool late = method == 3 ? FramePacing_VBlank() : FramePacing_Sleep();
    s_state.presentWait = Now() - start;
    int32_t interval = vsync ? 1 : 0;
    const int32_t syncInterval = SyncInterval();
    if (late && !(syncInterval != 0 && (!kAllowSoftVSync || vsync))) {
        if (interval != 0) {
            if (s_state.syncOverrides % 4096 == 0)
                g_pDebugConsole->Output("Sync overridden g_SyncInterval %d overflow %d g_AllowSoftVSync %d g_Sync %d\n",
                                        syncInterval, late ? 1 : 0, kAllowSoftVSync ? 1 : 0, vsync ? 1 : 0);
            ++s_state.syncOverrides;
        }
        interval = 0;
    }
    if (interval == 0) flags |= TearingFlag();
    Present(interval, flags);
}

bool Flip()
{
    s_state.flippedThisFrame = true;
    GR_D3D_BlitBackBuffer();
    GR_D3D_PresentSwapChain();
    DisplayWindowState window = Display_ReadWindow();
    if (window.windowNotShown) {
        // The window appears with its first frame, never blank.
        if (Display_Host().showWindow) Display_Host().showWindow();
        window = Display_ReadWindow();
        window.windowNotShown = false;
        Display_WriteWindow(window);
    }
    if (s_state.presentCount == 1) {
        ++window.handOverCounter;
        Display_WriteWindow(window);
    }
    DisplayDevice& d = Display_Device();
    GfxDisplayInfo info;
    if (d.device && Display_Backend().displayUnderWindow && Display_Backend().displayUnderWindow(d.device, &info)) {
        // 0 Hz: the display does not say; the rate stays.
        if (info.refreshRate > 0) s_state.refreshRate = s_state.composeRate = static_cast<float>(info.refreshRate);
        if (s_state.lastMonitor == 0) {
            s_state.lastMonitor = info.id;
        } else if (info.id != s_state.lastMonitor) {
            s_state.lastMonitor = info.id;
            s_state.vsyncTimingFailed = false;
            EmptyVBlankRing();
            window = Display_ReadWindow();
            window.displayResetCountdown = 1;
            Display_WriteWindow(window);
            if (Verbose()) g_pDebugConsole->Output("Flip() calling to reset in response to monitor change detection\n");
        }
        d.actualDisplayWidth = info.width;
        d.actualDisplayHeight = info.height;
    }
    return true;
}

int64_t GR_D3D_UpdateFrameStatistics() { return -1; }

void HandleDeviceLost(uint32_t hr)
{
    DisplayDevice& d = Display_Device();
    switch (hr) {
    case kDxgiDeviceRemoved:
    case kDxgiDeviceReset:
        GR_D3D_RecreateDevice();
        break;
    case kDxgiInvalidCall: {
        if (Verbose())
            g_pDebugConsole->Output("HandleDeviceLost calling to CreateSwapChain at size %d %d focus %d\n",
                                    d.swapChainWidth, d.swapChainHeight, Display_ReadWindow().focus ? 1 : 0);
        GR_D3D_CreateSwapChain(d.window, d.swapChainWidth, d.swapChainHeight, d.screenFlags);
        if (Display_Hooks().createWindowTargets) Display_Hooks().createWindowTargets();
        break;
    }
    case kDxgiWasStillDrawing:
        break;
    default:
        GR_D3D_CheckHResult(hr, "", __FILE__, __LINE__);
        break;
    }
}

void GraphicsResetM()
{
    DisplayDevice& d = Display_Device();
    DisplayHost& host = Display_Host();
    DisplayWindowState w = Display_ReadWindow();
    if (Verbose()) g_pDebugConsole->Output("GraphicsResetM called with %d %d\n", w.pendingWidth, w.pendingHeight);
    s_state.vsyncTimingFailed = false;

    bool leaving;
    if (!w.fullscreen && w.savedWidth >= 0) {
        leaving = true;
        if (w.pendingWidth < 0) {
            w.pendingWidth = w.savedWidth;
            w.pendingHeight = w.savedHeight;
        }
        w.savedWidth = w.savedHeight = -1;
    } else {
        leaving = w.exclusiveActive;
    }
    const bool pending = w.pendingWidth >= 0 && w.pendingHeight >= 0;
    const bool exclusiveActive = w.fullscreen && leaving;
    int32_t width = pending && !exclusiveActive ? w.pendingWidth : d.backBufferWidth;
    int32_t height = pending && !exclusiveActive ? w.pendingHeight : d.backBufferHeight;
    const bool unchanged = (width == d.backBufferWidth && height == d.backBufferHeight) || exclusiveActive;

    if (w.fullscreen && !exclusiveActive) {
        if (w.windowNotShown && !w.liveWallpaper && host.showWindow) {
            Display_WriteWindow(w);
            host.showWindow();
            w = Display_ReadWindow();
            w.windowNotShown = false;
        }
        GR_D3D_GetMonitorSize(&d.backBufferWidth, &d.backBufferHeight);
        w.clientWidth = d.backBufferWidth;
        w.clientHeight = d.backBufferHeight;
        if (Verbose())
            g_pDebugConsole->Output("GraphicsResetM setting width to %d height to %d\n", d.backBufferWidth,
                                    d.backBufferHeight);
        d.actualDisplayWidth = d.backBufferWidth;
        d.actualDisplayHeight = d.backBufferHeight;
        if (w.borderless) w.resizeWindow = true;
    }
    if (pending && !exclusiveActive && !w.fullscreen) {
        d.backBufferWidth = w.pendingWidth;
        d.backBufferHeight = w.pendingHeight;
        if (Verbose())
            g_pDebugConsole->Output("GraphicsResetM(2) setting width to %d height to %d\n", d.backBufferWidth,
                                    d.backBufferHeight);
    }
    if (w.fullscreen) {
        if (pending && !exclusiveActive) {
            w.rememberedWidth = w.pendingWidth;
            w.rememberedHeight = w.pendingHeight;
        }
        if (w.resizeWindow) {
            g_pDebugConsole->Output("Resizing fullscreen window...");
            DisplayRect m = GR_D3D_GetMonitorRect();
            const int32_t left = m.left + (m.right - m.left - d.backBufferWidth + 1) / 2;
            const int32_t top = m.top + (m.bottom - m.top - d.backBufferHeight + 1) / 2;
            if (host.placeWindow) host.placeWindow(left, top, d.backBufferWidth, d.backBufferHeight, true);
            if (Verbose())
                g_pDebugConsole->Output("GraphicsResetM3 setting windowrect to %d %d %d %d pos to %d %d\n", left, top,
                                        left + d.backBufferWidth, top + d.backBufferHeight, left, top);
        }
        Display_WriteWindow(w);
        GR_D3D_CreateSwapChain(d.window, d.backBufferWidth, d.backBufferHeight, d.screenFlags);
        w = Display_ReadWindow();
    } else {
        if (pending) {
            w.rememberedWidth = w.pendingWidth;
            w.rememberedHeight = w.pendingHeight;
        }
        if (!unchanged && w.rememberedWidth >= 0) {
            w.clientWidth = d.backBufferWidth = w.rememberedWidth;
            w.clientHeight = d.backBufferHeight = w.rememberedHeight;
            if (Verbose())
                g_pDebugConsole->Output("GraphicsResetM(3) setting width to %d height to %d\n", d.backBufferWidth,
                                        d.backBufferHeight);
        }
        Display_WriteWindow(w);
        GR_D3D_CreateSwapChain(d.window, d.backBufferWidth, d.backBufferHeight, d.screenFlags);
        w = Display_ReadWindow();
        int32_t x = 0;
        int32_t y = 0;
        int32_t cw = 0;
        int32_t ch = 0;
        if (w.resizeWindow) {
            g_pDebugConsole->Output("Resizing window...");
            DisplayRect m = GR_D3D_GetMonitorRect();
            x = m.left + (m.right - m.left - d.backBufferWidth + 1) / 2;
            y = m.top + (m.bottom - m.top - d.backBufferHeight + 1) / 2;
            if (w.positionOverride) {
                x = w.positionX;
                y = w.positionY;
            }
            if (host.placeWindow) host.placeWindow(x, y, d.backBufferWidth, d.backBufferHeight, false);
            if (Verbose())
                g_pDebugConsole->Output("GraphicsResetM2 setting windowrect to %d %d %d %d pos to %d %d\n", x, y,
                                        x + d.backBufferWidth, y + d.backBufferHeight, x, y);
        } else if (host.clientRect && host.clientRect(&x, &y, &cw, &ch)) {
            // The window keeps its place; its size follows the client size.
            if (w.positionOverride) {
                x = w.positionX;
                y = w.positionY;
            }
            if (host.placeWindow && (cw != w.clientWidth || ch != w.clientHeight || w.positionOverride))
                host.placeWindow(x, y, w.clientWidth, w.clientHeight, false);
            if (Verbose())
                g_pDebugConsole->Output("GraphicsResetM setting windowrect to %d %d %d %d pos to %d %d\n", x, y,
                                        x + w.clientWidth, y + w.clientHeight, x, y);
        }
        if (host.keepOnScreen) host.keepOnScreen();
    }
    if (Display_Hooks().createWindowTargets) Display_Hooks().createWindowTargets();
    GR_SetDisplaySize(d.backBufferWidth, d.backBufferHeight);
    if (d.device && Display_Backend().clearBackBuffer)
        Display_Backend().clearBackBuffer(d.device, 7, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0);
    w = Display_ReadWindow();
    w.positionOverride = false;
    w.resizeWindow = false;
    w.pendingWidth = w.pendingHeight = -1;
    w.sizeChangeRequested = false;
    Display_WriteWindow(w);
}

bool GR_D3D_Reset()
{
    GraphicsResetM();
    return true;
}

void GR_ApplyPendingWindowSize()
{
    DisplayWindowState w = Display_ReadWindow();
    if (w.fullscreen || w.exclusiveActive || w.pendingWidth < 0 || w.pendingHeight < 0) return;
    DisplayHost& host = Display_Host();
    int32_t x = 0;
    int32_t y = 0;
    int32_t cw = 0;
    int32_t ch = 0;
    if (host.clientRect == nullptr || !host.clientRect(&x, &y, &cw, &ch)) return;
    if (host.placeWindow) host.placeWindow(x, y, w.pendingWidth, w.pendingHeight, false);
    GR_SetDisplaySize(w.pendingWidth, w.pendingHeight);
}
