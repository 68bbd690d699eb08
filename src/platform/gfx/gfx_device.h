// The graphics device: an OpenGL core-profile context (3.3 at least). A run
// with a visible window draws through an SDL2 GL context of that window; a
// headless run makes a surfaceless EGL context (Mesa's software driver when
// there is no GPU), so headless frames are real rendering that tests can read
// back. Drawing arrives later; this layer creates the device, names the
// adapter and fails cleanly with a reason.
#pragma once

#include <cstdint>
#include <string>

struct PlatformWindow;

struct GfxDeviceDesc {
    int32_t majorVersion = 3;
    int32_t minorVersion = 3;
    // Surfaceless EGL even with a window (tests, offscreen tools).
    bool forceSurfaceless = false;
};

// What the device says about itself.
struct GfxAdapterInfo {
    std::string renderer;
    std::string vendor;
    std::string version;
    std::string shadingLanguage;
    std::string api;  // "EGL surfaceless" or "SDL"
    bool clipControl = false;  // top-row-first off-screen targets possible
};

class GfxDevice;

// Null and the reason in `error` when no context can be had.
GfxDevice* GfxDevice_Create(PlatformWindow* window, const GfxDeviceDesc& desc, std::string* error);
void GfxDevice_Destroy(GfxDevice* device);
const GfxAdapterInfo& GfxDevice_GetAdapterInfo(const GfxDevice* device);
// Makes the device's context current on the calling thread.
bool GfxDevice_MakeCurrent(GfxDevice* device);
// Clears the default target to a colour and reads back one pixel (RGBA8);
// the smallest proof that the device renders.
bool GfxDevice_ClearAndReadPixel(GfxDevice* device, float r, float g, float b, float a, uint8_t out[4]);
// Clears the default target (the start of a frame).
void GfxDevice_Clear(GfxDevice* device, float r, float g, float b, float a);
// Presents the frame of a windowed device; nothing when headless.
void GfxDevice_Present(GfxDevice* device);
