#include "graphics/graphics_device.h"

#include <string>

#include "platform/gfx/gfx_device.h"
#include "runtime/console.h"
#include "runtime/runner_hooks.h"

namespace {
GfxDevice* s_device = nullptr;
}  // namespace

bool GR_D3D_Init(PlatformWindow* window, int32_t /*width*/, int32_t /*height*/, uint32_t /*infoFlags*/)
{
    if (s_device) return true;
    std::string error;
    // A desktop run without its window has nothing to show frames in.
    if (window == nullptr && !Runner_IsHeadless()) error = "no main window";
    else s_device = GfxDevice_Create(window, GfxDeviceDesc{}, &error);
    if (s_device == nullptr) {
        g_pDebugConsole->Output("Unable to create the graphics device: %s\n", error.c_str());
        if (Runner_IsHeadless()) {
            g_pDebugConsole->Output("Headless run continues without a graphics device\n");
            return true;
        }
        g_pErrorConsole->Output("Unable to create the graphics device: %s\n", error.c_str());
        return false;
    }
    const GfxAdapterInfo& info = GfxDevice_GetAdapterInfo(s_device);
    g_pDebugConsole->Output("OpenGL: Using %s device through %s\n", info.renderer.c_str(), info.api.c_str());
    g_pDebugConsole->Output("OpenGL vendor: %s\n", info.vendor.c_str());
    g_pDebugConsole->Output("OpenGL version: %s (GLSL %s)\n", info.version.c_str(), info.shadingLanguage.c_str());
    if (!info.clipControl) g_pDebugConsole->Output("OpenGL: no clip control; off-screen targets are bottom-row first\n");
    return true;
}

void GR_D3D_Free()
{
    GfxDevice_Destroy(s_device);
    s_device = nullptr;
}

GfxDevice* GR_Device() { return s_device; }

void GR_D3D_StartFrame()
{
    if (s_device) GfxDevice_Clear(s_device, 0.0f, 0.0f, 0.0f, 1.0f);
}

void GR_D3D_EndFrame(bool present)
{
    if (present) GfxDevice_Present(s_device);
}

Subsystem GraphicsDevice_Subsystem() { return {.name = "graphics device", .free = &GR_D3D_Free}; }
