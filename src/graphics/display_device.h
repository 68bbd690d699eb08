// The one display device of the process: the GL device of platform/gfx, its
// back buffer (the "swap chain": size, swap interval, the display it is on)
// and the uniform report of failed device calls. Presentation, pacing and the
// window-size rules are presentation.h; frame start and end frame_setup.h.
//
// Everything the device asks of the platform goes through DisplayBackend and
// everything it asks of the window module (above this library) through
// DisplayHost, so the rules run on the CPU in tests with stand-ins.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/gfx_device.h"

struct PlatformWindow;

// Result codes of device calls as the engine reports them.
constexpr uint32_t kHrFail = 0x80004005u;         // E_FAIL
constexpr uint32_t kHrOutOfMemory = 0x8007000Eu;  // E_OUTOFMEMORY
constexpr uint32_t kHrInvalidArg = 0x80070057u;   // E_INVALIDARG
constexpr uint32_t kDxgiInvalidCall = 0x887A0001u;
constexpr uint32_t kDxgiDeviceRemoved = 0x887A0005u;
constexpr uint32_t kDxgiDeviceReset = 0x887A0007u;
constexpr uint32_t kDxgiWasStillDrawing = 0x887A000Au;
constexpr uint32_t kDxgiNotCurrentlyAvailable = 0x887A0022u;
constexpr uint32_t kDxgiStatusOccluded = 0x087A0001u;

// Screen flags (the game header's info flags) that the display reads.
constexpr uint32_t kScreenFlagFullscreen = 0x1;
constexpr uint32_t kScreenFlagVSync = 0x2;
constexpr uint32_t kScreenFlagLinearFiltering = 0x8;
constexpr uint32_t kScreenFlagKeepAspect = 0x10;
constexpr uint32_t kScreenFlagDiscardModel = 0x40000;

struct DisplayDevice {
    GfxDevice* device = nullptr;  // GR_D3D_Device; null when there is none
    uint32_t featureLevel = 0;    // 0xB000 (11_0) with a device
    uint32_t generation = 0;      // the device's context generation
    bool deviceRemovedReported = false;
    bool swapChain = false;   // the back buffer is set up
    int32_t outputMonitor = 0;  // display id the back buffer presents on; 0 unknown
    bool legacySwapChain = false;
    bool swapChainFullscreen = false;  // made for exclusive full screen
    bool tearingSupported = false;
    int32_t swapChainWidth = 0;
    int32_t swapChainHeight = 0;
    PlatformWindow* window = nullptr;
    uint32_t screenFlags = 0;
    bool vsyncAtCreation = false;
    uint32_t flagsAtCreation = 0;
    bool forceRecreate = false;
    bool deviceReady = false;
    uint32_t multisampleSupport = 0;  // bits 2, 4, 8, 16
    int32_t multisampleLevel = 0;
    bool allowTearing = true;
    int32_t backBufferWidth = 640;
    int32_t backBufferHeight = 480;
    int32_t actualDisplayWidth = 640;   // g_ActualDisplayWidth
    int32_t actualDisplayHeight = 480;  // g_ActualDisplayHeight
    int32_t maxTextureSize = 2048;
    bool linearFiltering = false;  // screen-flag bit 3 at start-up
    bool keepAspect = false;       // screen-flag bit 4 at start-up
    bool verbose = false;
};
DisplayDevice& Display_Device();

// The platform under the device; tests install stand-ins.
struct DisplayBackend {
    GfxDevice* (*create)(PlatformWindow* window, std::string* error) = nullptr;
    void (*destroy)(GfxDevice* device) = nullptr;
    const GfxAdapterInfo& (*adapter)(const GfxDevice* device) = nullptr;
    uint32_t (*generation)(const GfxDevice* device) = nullptr;
    bool (*resize)(GfxDevice* device, int32_t width, int32_t height) = nullptr;
    bool (*setSwapInterval)(GfxDevice* device, int32_t interval) = nullptr;
    bool (*tearingSupported)(const GfxDevice* device) = nullptr;
    // 0 or a present's failure code (kDxgiDeviceReset after a reset).
    uint32_t (*present)(GfxDevice* device) = nullptr;
    bool (*displayUnderWindow)(const GfxDevice* device, GfxDisplayInfo* out) = nullptr;
    void (*clearBackBuffer)(GfxDevice* device, uint32_t flags, float r, float g, float b, float a, float depth,
                            int32_t stencil) = nullptr;
    void (*setViewport)(GfxDevice* device, int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
    void (*setScissor)(GfxDevice* device, int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
    // Microsecond clock and sleep of the pacing.
    int64_t (*clock)() = nullptr;
    void (*sleep)(int64_t microseconds, bool precise) = nullptr;
};
// The platform/gfx backend with the engine clock.
DisplayBackend Display_PlatformBackend();
DisplayBackend& Display_Backend();

// The window module's state that the display reads and writes.
struct DisplayWindowState {
    int32_t clientWidth = 640;  // the shared runner block's size
    int32_t clientHeight = 480;
    bool fullscreen = false;
    bool exclusiveActive = false;
    bool borderless = false;  // full screen without exclusive mode
    bool focus = true;
    bool minimised = false;
    bool handedOver = false;  // window state taken over from a previous process
    bool liveWallpaper = false;
    bool windowNotShown = false;
    bool resizeWindow = false;
    int32_t pendingWidth = -1;  // the pending window size; -1 none
    int32_t pendingHeight = -1;
    int32_t savedWidth = -1;  // windowed size kept while in full screen
    int32_t savedHeight = -1;
    int32_t rememberedWidth = -1;
    int32_t rememberedHeight = -1;
    bool positionOverride = false;
    int32_t positionX = 0;
    int32_t positionY = 0;
    bool sizeChangeRequested = false;
    int32_t displayResetCountdown = 0;
    int32_t handOverCounter = 0;
};

struct DisplayHost {
    void (*read)(DisplayWindowState* out) = nullptr;
    void (*write)(const DisplayWindowState& state) = nullptr;
    // The frame settings (one copy, the frame loop's).
    bool (*vsync)() = nullptr;
    void (*setVSync)(bool on) = nullptr;
    int32_t (*timingMethod)() = nullptr;
    int32_t (*syncInterval)() = nullptr;  // g_SyncInterval
    // Shows the window and handles its messages.
    void (*showWindow)() = nullptr;
    // The client area in screen coordinates.
    bool (*clientRect)(int32_t* x, int32_t* y, int32_t* width, int32_t* height) = nullptr;
    // Places the client area (full-screen style when asked).
    void (*placeWindow)(int32_t x, int32_t y, int32_t width, int32_t height, bool fullscreenStyle) = nullptr;
    void (*keepOnScreen)() = nullptr;
};
// Without a host installed the display keeps a window state of its own.
DisplayHost& Display_Host();
DisplayWindowState Display_ReadWindow();
void Display_WriteWindow(const DisplayWindowState& state);
bool Display_VSync();

// What other parts of the drawing system make on a device and release with
// it. Each entry is installed by its owner; a missing entry does nothing.
struct DisplayDeviceHooks {
    void (*createStateObjects)() = nullptr;   // the GL state sink (StateObjects_Create)
    void (*releaseStateObjects)() = nullptr;  // StateObjects_Destroy
    void (*createBuiltinShaders)() = nullptr;
    void (*releaseBatchBuffers)() = nullptr;  // the vertex batch's buffers and built-in shaders
    void (*createWindowTargets)() = nullptr;  // the window-sized colour and depth targets
    void (*freeWindowTargets)() = nullptr;
    void (*freeAllSurfaces)() = nullptr;
    void (*releaseAllTextures)() = nullptr;  // every texture's device objects (GR_Texture_ReleaseAllD3D)
    void (*releaseVertexBuffers)() = nullptr;
    void (*createShaderAssets)() = nullptr;
    void (*releaseShaderAssets)() = nullptr;
};
DisplayDeviceHooks& Display_Hooks();

// First set-up of the whole display; false without a device (the start-up
// then stops the game).
bool GR_D3D_InitDisplay(PlatformWindow* window, int32_t width, int32_t height, uint32_t screenFlags);
void GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(PlatformWindow* window, int32_t width, int32_t height, uint32_t screenFlags);
bool GR_D3D_SwapChainNeedsRecreate(uint32_t screenFlags);
void GR_D3D_RecreateDevice();
void GR_D3D_Shutdown();
// End-of-run release: the white texture, surfaces, vertex buffers, then
// the device.
void GR_D3D_Finalise();
void GR_D3D_CheckHResult(uint32_t hr, const char* call, const char* path, int32_t line);
void GR_D3D_SetVSync(bool on);
void GR_D3D_SetMultisampleLevel(int32_t level);
bool GR_D3D_ShadersSupported();
bool GR_D3D_DeviceExists();
GfxDevice* GR_Device();

struct DisplayRect {
    int32_t left, top, right, bottom;
};
// The display nearest the window; (0, 0, primary width, primary height)
// when that is unknown.
DisplayRect GR_D3D_GetMonitorRect();
void GR_D3D_GetMonitorSize(int32_t* width, int32_t* height);
int32_t GR_GetActualDisplayWidth();
int32_t GR_GetActualDisplayHeight();
int32_t GR_Window_GetWidth();
int32_t GR_Window_GetHeight();
void GR_PrepareForDialog();

// Back to the start values; the device (if any) is destroyed (tests).
void Display_ResetForTests();
