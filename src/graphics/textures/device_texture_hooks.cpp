#include "graphics/textures/device_texture_hooks.h"

#include <cstdint>

#include "graphics/display_device.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_seams.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_formats.h"
#include "platform/gfx/gfx_device.h"

namespace {

// After a device creation and after every back-buffer resize: the device
// generation tells older objects to rebuild, and the window-sized colour
// target follows the back buffer's size.
void CreateWindowTargets()
{
    const DisplayDevice& display = Display_Device();
    if (display.device == nullptr) return;
    D3DTextures_OnDeviceCreated(display.generation, display.multisampleLevel);
    int32_t width = 0;
    int32_t height = 0;
    GfxDevice_BackBufferSize(display.device, &width, &height);
    RenderTargets_SetBackBuffer(GfxDevice_BackBufferTarget(display.device), width, height, true);
    RecreateBackBufferTargets();
}

void ReleaseAllTextures()
{
    for (D3DTexture* t = D3DTextures_First(); t != nullptr; t = t->next) ReleaseD3DTexture(t);
}

int32_t CreateWhitePage()
{
    if (Graphics_Seams().createTexturePage == nullptr) return -1;
    const uint32_t white = 0xFFFFFFFFu;
    return Graphics_Seams().createTexturePage(1, 1, &white, sizeof white, kSurfaceFormatRGBA8, 0);
}

void FreePage(int32_t index)
{
    if (Graphics_Seams().freeTexturePage) Graphics_Seams().freeTexturePage(index);
}

void EmptyTextureTable()
{
    if (Graphics_Seams().clearTextureTable) Graphics_Seams().clearTextureTable();
}

// Frame begin: no stage keeps last frame's texture, and the frame draws into
// the window-sized colour target.
void BeginFrameTargets()
{
    ResetTextureStages();
    D3DTexture* target = BackBufferTarget();
    if (target == nullptr) target = CreateBackBufferTarget();
    SetRenderTarget(0, target, nullptr);
}

}  // namespace

void DeviceTextures_InstallDisplayHooks()
{
    DisplayDeviceHooks& display = Display_Hooks();
    display.createWindowTargets = &CreateWindowTargets;
    display.freeWindowTargets = &FreeBackBufferTargets;
    display.releaseAllTextures = &ReleaseAllTextures;
    FrameSetupHooks& frame = FrameSetup_Hooks();
    frame.createWhiteTexture = &CreateWhitePage;
    frame.freeTexture = &FreePage;
    frame.emptyTextureTable = &EmptyTextureTable;
    frame.beginFrameTargets = &BeginFrameTargets;
    Graphics_Seams().setTexture = &Graphics_SetTexture;
}
