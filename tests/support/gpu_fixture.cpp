#include "support/gpu_fixture.h"

#include "graphics/draw_bindings.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_seams.h"
#include "graphics/subsystems.h"
#include "graphics/render_state_manager.h"
#include "platform/gfx/gfx_device.h"
#include "platform/window/platform_window.h"

void GpuFixture::SetUp()
{
    Display_ResetForTests();
    Presentation_ResetState();
    FrameSetup_ResetState();
    Display_Host() = DisplayHost{};
    Display_Backend() = Display_PlatformBackend();
    // A device always carries its state groups, batch, textures and blit.
    for (const Subsystem& row : Graphics_Subsystems())
        if (row.install) row.install();
}

void GpuFixture::TearDown()
{
    GR_D3D_Finalise();
    Display_ResetForTests();
    RenderStateManager::Init();
    Display_Hooks() = DisplayDeviceHooks{};
    FrameSetup_Hooks() = FrameSetupHooks{};
    Presentation_SetBlit(nullptr);
    Draw_ResetBindings();
    Graphics_Seams() = GraphicsSeams{};
    PlatformWindow_Destroy(window_);
    window_ = nullptr;
}

bool GpuFixture::StartGraphics(int32_t width, int32_t height, std::string* reason)
{
    PlatformWindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.headless = true;
    window_ = PlatformWindow_Create(desc, reason);
    if (window_ == nullptr) return false;
    DisplayWindowState state = Display_ReadWindow();
    state.clientWidth = width;
    state.clientHeight = height;
    Display_WriteWindow(state);
    if (!GR_D3D_Init(window_, width, height, 0)) {
        *reason = "no OpenGL context can be made on this machine";
        return false;
    }
    return true;
}

std::vector<uint8_t> GpuFixture::ReadBackBuffer(int32_t* width, int32_t* height)
{
    std::vector<uint8_t> pixels;
    GfxDevice_ReadBackBuffer(GR_Device(), &pixels, width, height);
    return pixels;
}

uint32_t GpuFixture::PixelAt(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    if (at + 4 > pixels.size()) return 0;
    return (uint32_t{pixels[at]} << 24) | (uint32_t{pixels[at + 1]} << 16) | (uint32_t{pixels[at + 2]} << 8) |
           pixels[at + 3];
}
