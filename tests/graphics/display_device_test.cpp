#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics_device.h"
#include "platform/gfx/gfx_device.h"
#include "platform/window/platform_window.h"
#include "runtime/console.h"
#include "support/gpu_fixture.h"

namespace {

std::string s_console;

class GpuDisplay : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        s_console.clear();
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook([](const char* text) { s_console += text; });
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        GpuFixture::TearDown();
    }
};

TEST_F(GpuDisplay, HeadlessStartUpGivesAClientSizedBackBufferAndNamesTheAdapter)
{
    GPU_START_OR_SKIP(64, 48);
    GfxDevice* device = GR_Device();
    ASSERT_NE(device, nullptr);
    int32_t w = 0;
    int32_t h = 0;
    GfxDevice_BackBufferSize(device, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_NE(GfxDevice_BackBufferTarget(device), 0u) << "headless draws into a framebuffer object";
    const GfxAdapterInfo& info = GfxDevice_GetAdapterInfo(device);
    EXPECT_TRUE(info.clipControl) << info.version;
    EXPECT_GT(info.maxTextureSize, 0);
    EXPECT_LE(info.maxTextureSize, 16384);
    EXPECT_EQ(Display_Device().maxTextureSize, info.maxTextureSize);
    EXPECT_EQ(Display_Device().featureLevel, 0xB000u);
    EXPECT_TRUE(Display_Device().deviceReady);
    EXPECT_EQ(Display_Device().multisampleSupport & ~0x1Eu, 0u);
    if (info.software)
        EXPECT_NE(s_console.find("DirectX11: Using warp device\n"), std::string::npos) << s_console;
    else
        EXPECT_NE(s_console.find("DirectX11: Using hardware device\n"), std::string::npos) << s_console;
    int32_t dw = 0;
    int32_t dh = 0;
    GR_GetDisplaySize(&dw, &dh);
    EXPECT_EQ(dw, 64);
    EXPECT_EQ(dh, 48);
    EXPECT_EQ(FrameSetup_State().viewport.width, 64);
    EXPECT_EQ(FrameSetup_State().scissor.height, 48);
}

TEST_F(GpuDisplay, AClearedAndPresentedFrameReadsBackOpaqueRedTopRowFirst)
{
    GPU_START_OR_SKIP(64, 48);
    // The back buffer's own rows, without the frame's blit over them.
    Presentation_SetBlit(nullptr);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GfxDevice* device = GR_Device();
    GfxDevice_ClearBackBuffer(device, 7, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    // The top four rows blue: they must come first in the read-back.
    GfxDevice_FillBackBufferRect(device, 0, 0, 64, 4, 0.0f, 0.0f, 1.0f, 1.0f);
    const uint64_t presents = GfxDevice_PresentCount(device);
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    EXPECT_EQ(GfxDevice_PresentCount(device), presents + 1);
    EXPECT_EQ(Presentation_State().presentCount, 1);

    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint8_t> pixels = ReadBackBuffer(&w, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    for (int32_t y : {0, 3}) EXPECT_EQ(PixelAt(pixels, w, 10, y), 0x0000FFFFu) << "row " << y;
    for (int32_t y : {4, 20, 47})
        for (int32_t x : {0, 63}) EXPECT_EQ(PixelAt(pixels, w, x, y), 0xFF0000FFu) << x << "," << y;
}

TEST_F(GpuDisplay, AClearOfTheBackBufferIgnoresTheScissorAndPutsItBack)
{
    GPU_START_OR_SKIP(64, 48);
    GR_D3D_SetScissor(0, 0, 8, 8);
    GfxDevice* device = GR_Device();
    GfxDevice_ClearBackBuffer(device, 1, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0);
    std::vector<uint8_t> pixels = ReadBackBuffer();
    EXPECT_EQ(PixelAt(pixels, 64, 63, 47), 0x00FF00FFu);
    // The scissor still holds for what follows.
    GfxDevice_FillBackBufferRect(device, 60, 40, 4, 8, 1.0f, 1.0f, 1.0f, 1.0f);
    pixels = ReadBackBuffer();
    EXPECT_EQ(PixelAt(pixels, 64, 63, 47), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(pixels, 64, 59, 47), 0x00FF00FFu);
}

TEST_F(GpuDisplay, TheBackBufferFollowsAResetToAPendingSize)
{
    GPU_START_OR_SKIP(64, 48);
    DisplayWindowState state = Display_ReadWindow();
    state.pendingWidth = state.clientWidth = 32;
    state.pendingHeight = state.clientHeight = 16;
    Display_WriteWindow(state);
    ASSERT_TRUE(GR_ResetDisplay());
    int32_t w = 0;
    int32_t h = 0;
    GfxDevice_BackBufferSize(GR_Device(), &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(Display_ReadWindow().pendingWidth, -1);
    std::vector<uint8_t> pixels = ReadBackBuffer(&w, &h);
    EXPECT_EQ(pixels.size(), size_t{32} * 16 * 4);
}

TEST_F(GpuDisplay, EveryNewDeviceHasANewGenerationAndALostOneIsMadeAgain)
{
    GPU_START_OR_SKIP(16, 16);
    const uint32_t first = Display_Device().generation;
    HandleDeviceLost(kDxgiDeviceRemoved);
    ASSERT_NE(GR_Device(), nullptr);
    EXPECT_GT(Display_Device().generation, first);
    EXPECT_TRUE(Display_Device().deviceReady);
    GfxDevice_ClearBackBuffer(GR_Device(), 1, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0);
    std::vector<uint8_t> pixels = ReadBackBuffer();
    EXPECT_EQ(PixelAt(pixels, 16, 15, 15), 0x0000FFFFu);
}

// The windowed path: an SDL GL context on the offscreen video driver.
TEST(GpuWindowedDisplay, AnOffscreenWindowPresentsThroughItsOwnFramebuffer)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    if (!PlatformWindow_StartVideo(false, &error)) GTEST_SKIP() << "no video: " << error;
    PlatformWindowDesc desc;
    desc.width = 40;
    desc.height = 30;
    desc.hidden = true;
    PlatformWindow* window = PlatformWindow_Create(desc, &error);
    if (window == nullptr || window->sdl == nullptr) {
        PlatformWindow_Destroy(window);
        PlatformWindow_StopVideo();
        GTEST_SKIP() << "no offscreen window: " << error;
    }
    GfxDevice* device = GfxDevice_Create(window, GfxDeviceDesc{}, &error);
    if (device == nullptr) {
        PlatformWindow_Destroy(window);
        PlatformWindow_StopVideo();
        GTEST_SKIP() << "no GL context on the offscreen driver: " << error;
    }
    EXPECT_EQ(GfxDevice_GetAdapterInfo(device).api, "SDL");
    EXPECT_EQ(GfxDevice_BackBufferTarget(device), 0u);
    EXPECT_TRUE(GfxDevice_SetSwapInterval(device, 0));
    EXPECT_EQ(GfxDevice_SwapInterval(device), 0);
    GfxDevice_ClearBackBuffer(device, 1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    GfxDevice_FillBackBufferRect(device, 0, 0, 40, 2, 0.0f, 0.0f, 1.0f, 1.0f);
    std::vector<uint8_t> pixels;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(GfxDevice_ReadBackBuffer(device, &pixels, &w, &h));
    ASSERT_GT(h, 2);
    EXPECT_EQ(pixels[0], 0);  // the top row is blue
    EXPECT_EQ(pixels[2], 255);
    const size_t last = pixels.size() - 4;
    EXPECT_EQ(pixels[last], 255);  // the bottom row red
    EXPECT_EQ(GfxDevice_Present(device), GfxPresentResult::Ok);
    GfxDevice_Destroy(device);
    PlatformWindow_Destroy(window);
    PlatformWindow_StopVideo();
}

}  // namespace
