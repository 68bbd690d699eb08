// The graphics device: an OpenGL core-profile context (3.3 at least). A run
// with a visible window draws through an SDL2 GL context of that window; a
// headless run makes a surfaceless EGL context (Mesa's software driver when
// there is no GPU), so headless frames are real rendering that tests can read
// back.
//
// The device owns the back buffer the engine presents: the window's own
// framebuffer when windowed, a framebuffer object of the client size (RGBA8
// colour plus depth-stencil) when headless, whose present only flushes and
// counts. Off-screen targets keep the top row first (clip origin upper left);
// only drawing into the window's own framebuffer uses the lower-left origin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatformWindow;

struct GfxDeviceDesc {
    int32_t majorVersion = 3;
    int32_t minorVersion = 3;
    // Surfaceless EGL even with a window (tests, offscreen tools).
    bool forceSurfaceless = false;
    // Ask for a robust context that reports resets (falls back to a plain
    // one when the driver refuses).
    bool robust = true;
};

// What the device says about itself.
struct GfxAdapterInfo {
    std::string renderer;
    std::string vendor;
    std::string version;
    std::string shadingLanguage;
    std::string api;  // "EGL surfaceless" or "SDL"
    bool clipControl = false;  // top-row-first off-screen targets possible
    // Mesa's software rasterisers (llvmpipe, softpipe).
    bool software = false;
    // Largest texture side, at most 16384.
    int32_t maxTextureSize = 0;
    // Bit n set when n-times multisampling (2, 4, 8, 16) works for both an
    // RGBA8 colour and a depth-stencil target.
    uint32_t multisampleSupport = 0;
    // The context reports resets (a robust context).
    bool resetNotification = false;
};

// What a present says about the device.
enum class GfxPresentResult {
    Ok,
    // The context was reset (by the driver or another process): everything
    // made on it is gone and the device must be made again.
    DeviceReset,
    // A present without a device or a drawable.
    Failed,
};

// The display (monitor) that holds the window's centre.
struct GfxDisplayInfo {
    int32_t id = 0;  // stable while the display exists; 0 = none
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;  // Hz; 0 when the display does not say
};

class GfxDevice;

// Null and the reason in `error` when no context can be had.
GfxDevice* GfxDevice_Create(PlatformWindow* window, const GfxDeviceDesc& desc, std::string* error);
void GfxDevice_Destroy(GfxDevice* device);
const GfxAdapterInfo& GfxDevice_GetAdapterInfo(const GfxDevice* device);
// Rises by one for every context made in the process: objects made under an
// older generation are gone.
uint32_t GfxDevice_Generation(const GfxDevice* device);
// Makes the device's context current on the calling thread.
bool GfxDevice_MakeCurrent(GfxDevice* device);

// The back buffer's framebuffer (0 = the window's own) and its size.
uint32_t GfxDevice_BackBufferTarget(const GfxDevice* device);
void GfxDevice_BackBufferSize(const GfxDevice* device, int32_t* width, int32_t* height);
// Follows a new client size: a headless back buffer is made again at that
// size; a window's follows its drawable. False for a size below 1 x 1.
bool GfxDevice_ResizeBackBuffer(GfxDevice* device, int32_t width, int32_t height);
// Sets the clip origin for drawing into a framebuffer: lower left for the
// window's own (0), upper left (top row first) for every other.
void GfxDevice_UseTargetOrigin(const GfxDevice* device, uint32_t framebuffer);

// The viewport and the scissor rectangle of the bound target, in the
// engine's top-row-first coordinates (flipped for the window's own
// framebuffer); negative sizes become 0. The scissor test stays on.
void GfxDevice_SetViewport(GfxDevice* device, int32_t x, int32_t y, int32_t width, int32_t height);
void GfxDevice_SetScissor(GfxDevice* device, int32_t x, int32_t y, int32_t width, int32_t height);

// Swap interval: 1 waits for the vertical blank, 0 does not, -1 tears when
// late. Applied only when it differs from the one in force; false when the
// window refuses it (the old one stays). The headless stand-in never waits.
bool GfxDevice_SetSwapInterval(GfxDevice* device, int32_t interval);
int32_t GfxDevice_SwapInterval(const GfxDevice* device);
// Late swaps may tear (the window accepts interval -1).
bool GfxDevice_TearingSupported(const GfxDevice* device);

// Clears the whole back buffer (scissor and write masks opened for the
// clear, then put back). `flags`: 1 colour, 2 depth, 4 stencil.
void GfxDevice_ClearBackBuffer(GfxDevice* device, uint32_t flags, float r, float g, float b, float a, float depth,
                               int32_t stencil);
// Fills a rectangle of the back buffer (top-row-first coordinates) with a
// colour, nothing else touched: debug fills and tests.
void GfxDevice_FillBackBufferRect(GfxDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, float r,
                                  float g, float b, float a);
// Presents the frame: swaps a window's buffers, or flushes a headless one.
GfxPresentResult GfxDevice_Present(GfxDevice* device);
// Presents made so far.
uint64_t GfxDevice_PresentCount(const GfxDevice* device);
// Whether the context has been reset since it was made (robust contexts).
bool GfxDevice_WasReset(GfxDevice* device);

// The display under the window's centre; false without a window or video.
bool GfxDevice_DisplayUnderWindow(const GfxDevice* device, GfxDisplayInfo* out);

// Test support: the back buffer's pixels as RGBA8, top row first.
bool GfxDevice_ReadBackBuffer(GfxDevice* device, std::vector<uint8_t>* pixels, int32_t* width, int32_t* height);
// Clears the back buffer to a colour and reads back its top-left pixel; the
// smallest proof that the device renders.
bool GfxDevice_ClearAndReadPixel(GfxDevice* device, float r, float g, float b, float a, uint8_t out[4]);
