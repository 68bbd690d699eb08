#include <gtest/gtest.h>

#include <string>

#include "assets/texture_pages.h"
#include "device_texture_support.h"
#include "graphics/textures/texture_copy.h"
#include "platform/gfx/gfx_device.h"

namespace brennik::test {
namespace {

// Device textures on a real (surfaceless) GL context.
class GpuTextureTest : public DeviceTextureTest {
protected:
    static void SetUpTestSuite()
    {
        GfxDeviceDesc desc;
        desc.forceSurfaceless = true;
        s_device = GfxDevice_Create(nullptr, desc, &s_reason);
        if (s_device) GfxTarget_UseUpperLeftOrigin();
    }
    static void TearDownTestSuite()
    {
        GfxDevice_Destroy(s_device);
        s_device = nullptr;
    }

    void SetUp() override
    {
        DeviceTextureTest::SetUp();
        if (s_device == nullptr) GTEST_SKIP() << "no GL context: " << s_reason;
        GfxDevice_MakeCurrent(s_device);
        Graphics_Seams().deviceExists = [] { return true; };
        D3DTextures_OnDeviceCreated(++s_generation, 0);
        RenderTargets_SetBackBuffer(0, 64, 48, true);
        CreateWhiteTexture();
        GR_Texture_FreeAll();
    }

    void TearDown() override
    {
        if (s_device) GR_Texture_FreeAll();
        DeviceTextureTest::TearDown();
    }

    // Captures what ShowMessageBox prints.
    class ErrorConsoleCapture {
    public:
        ErrorConsoleCapture() : m_previous(g_pErrorConsole) { g_pErrorConsole = &m_capture; }
        ~ErrorConsoleCapture() { g_pErrorConsole = m_previous; }
        ErrorConsoleCapture(const ErrorConsoleCapture&) = delete;
        ErrorConsoleCapture& operator=(const ErrorConsoleCapture&) = delete;
        std::string Text() const { return m_capture.GetText(); }

    private:
        tagIConsole* m_previous;
        TErrStreamConsole m_capture;
    };

    static inline GfxDevice* s_device = nullptr;
    static inline std::string s_reason;
    static inline uint32_t s_generation = 100;
};

TEST_F(GpuTextureTest, ABlobPageIsSetUpAtFirstBindAndRebuiltAfterARelease)
{
    const std::vector<uint8_t> blob = RawBlob(2, 2, 0, 16);
    const int32_t page = GR_Texture_CreateFromImage(blob.data(), static_cast<uint32_t>(blob.size()), true);
    D3DTexture* t = GR_Texture_GetD3D(page);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objects, nullptr) << "nothing decoded or made before use";

    Graphics_SetTexture(0, t);
    ASSERT_NE(t->objects, nullptr);
    EXPECT_NE(t->flags & TEX_UNPACKED, 0u);
    EXPECT_EQ(TextureStages_Get(0), t);
    auto pixels = Graphics_ReadTextureRegion(t, 0, 0, 2, 2);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(0, std::memcmp(pixels.get(), blob.data() + kRawHeaderBytes, 16));

    GR_Texture_ReleaseAllD3D(true);
    EXPECT_EQ(t->objects, nullptr);
    EXPECT_EQ(t->flags & TEX_UNPACKED, 0u);
    EXPECT_EQ(TextureStages_Get(0), nullptr) << "the stage lets go, so the next bind sets it up again";
    Graphics_SetTexture(0, t);
    ASSERT_NE(t->objects, nullptr);
    pixels = Graphics_ReadTextureRegion(t, 0, 0, 2, 2);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(0, std::memcmp(pixels.get(), blob.data() + kRawHeaderBytes, 16));

    // Kept textures survive a release of the others.
    D3DTexture* kept = CreateD3DTexture(4, 4, 0, TEXCREATE_KEEP, 6);
    TouchD3DTexture(kept);
    GR_Texture_ReleaseAllD3D(false);
    EXPECT_NE(kept->objects, nullptr);
    EXPECT_EQ(t->objects, nullptr);
}

TEST_F(GpuTextureTest, AnOversizedPageShowsTheSizeMessageAndBindsWhite)
{
    const std::vector<uint8_t> blob = RawBlob(20000, 100, 0, size_t{20000} * 100 * 4);
    const int32_t page = GR_Texture_CreateFromImage(blob.data(), static_cast<uint32_t>(blob.size()), true);
    D3DTexture* t = GR_Texture_GetD3D(page);
    ASSERT_NE(t, nullptr);
    ErrorConsoleCapture box;
    Graphics_SetTexture(0, t);
    EXPECT_EQ(box.Text(),
              "Attempting to create a texture of size 20000 x 100 in SetupD3DTexture, this is bigger than the maximum "
              "allowable dimension (16384)\n\n");
    EXPECT_EQ(t->objects, nullptr);
    EXPECT_EQ(TextureStages_Get(0), nullptr) << "the white texture is bound instead";
}

TEST_F(GpuTextureTest, MipLevelsFollowTheStageMipMode)
{
    std::vector<uint8_t> pixels(1 * 5 * 4, 0x80);
    D3DTexture* t = CreateD3DTextureFromPixels(pixels.data(), pixels.size(), 1, 5, nullptr, 6, TEXCREATE_MIPS);
    PrepareD3DTexture(t, true, 2);
    ASSERT_NE(t->objects, nullptr);
    EXPECT_EQ(t->objects->levels, 3) << "1 x 5, 1 x 2, 1 x 1";
    EXPECT_NE(t->flags & TEX_MIPS_MADE, 0u);
    PrepareD3DTexture(t, true, 0);
    EXPECT_EQ(t->objects->levels, 1) << "mode 0 rebuilds without mips";
    EXPECT_EQ(t->flags & TEX_MIPS_MADE, 0u);

    t->mipCount = 1;
    PrepareD3DTexture(t, true, 2);
    EXPECT_EQ(t->objects->levels, 2) << "at most the asked count + 1";
}

TEST_F(GpuTextureTest, ARegionReadPlacesTheTextureWhereItLiesInTheRectangle)
{
    std::vector<uint8_t> pixels(3 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
    D3DTexture* t = CreateD3DTextureFromPixels(pixels.data(), pixels.size(), 3, 3, nullptr, 6, 0);
    auto block = Graphics_ReadTextureRegion(t, -2, -2, 4, 4);
    ASSERT_NE(block, nullptr);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* got = block.get() + (y * 4 + x) * 4;
            if (x >= 2 && y >= 2) {
                EXPECT_EQ(0, std::memcmp(got, pixels.data() + ((y - 2) * 3 + (x - 2)) * 4, 4)) << x << "," << y;
            } else {
                EXPECT_EQ(0u, got[0] | got[1] | got[2] | got[3]) << x << "," << y;
            }
        }
    }
    struct Refused {
        int32_t x, y, w, h;
    };
    for (const Refused r : {Refused{3, 0, 2, 2}, Refused{-5, 0, 4, 1}, Refused{0, 0, 0, 2}, Refused{0, 0, 2, -1},
                            Refused{0, 0, 46341, 46341}, Refused{-100000, -100000, 0x7FFFFFFF, 2}})
        EXPECT_EQ(Graphics_ReadTextureRegion(t, r.x, r.y, r.w, r.h), nullptr) << r.x << "," << r.y << " " << r.w
                                                                              << " x " << r.h;
}

TEST_F(GpuTextureTest, CopiesReachASetUpTexture)
{
    D3DTexture* t = CreateD3DTexture(4, 4, 0, 0, 6);
    std::memset(t->pixels, 0, 64);
    TouchD3DTexture(t);
    ASSERT_NE(t->objects, nullptr);
    std::vector<uint8_t> data(3 * 2 * 4, 0x42);
    ASSERT_TRUE(Graphics::CopySurface(t, 3, 2, data.data(), data.size(), 6));
    auto block = Graphics_ReadTextureRegion(t, 0, 0, 4, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(0, std::memcmp(block.get(), t->pixels, 64)) << "the device holds what the store holds";
    EXPECT_EQ(block[(2 * 4 + 3) * 4], 0x42) << "the corner";
}

TEST_F(GpuTextureTest, TheCurrentTargetsAreTheTopLevelsOrTheBackBuffer)
{
    RenderTargetBinding binding{};
    ASSERT_TRUE(RenderTargets_Current(&binding));
    EXPECT_EQ(binding.framebuffer, 0u);
    EXPECT_EQ(binding.width, 64);

    D3DTexture* colour = CreateD3DTexture(8, 4, 0, TEXCREATE_RENDER_TARGET, 6);
    D3DTexture* second = CreateD3DTexture(8, 4, 0, TEXCREATE_RENDER_TARGET, 10);
    D3DTexture* depth = CreateD3DTexture(8, 4, 0, TEXCREATE_DEPTH, 8);
    Graphics_SetTexture(2, colour);
    EXPECT_EQ(TextureStages_Get(2), colour);
    ASSERT_TRUE(SetRenderTarget(0, colour, depth));
    ASSERT_TRUE(SetRenderTarget(1, second));
    EXPECT_EQ(TextureStages_Get(2), nullptr) << "a target is taken off the stages";
    ASSERT_TRUE(RenderTargets_Current(&binding));
    EXPECT_NE(binding.framebuffer, 0u);
    EXPECT_EQ(binding.width, 8);
    EXPECT_EQ(binding.height, 4);
    EXPECT_EQ(binding.colourCount, 2);
    EXPECT_TRUE(binding.hasDepth);
    EXPECT_EQ(Console(), "") << "the framebuffer is complete";
    EXPECT_NE(Graphics_ReadTextureRegion(colour, 0, 0, 8, 4), nullptr);
}

TEST_F(GpuTextureTest, MultisampledTargetsDrawIntoATwinThatIsResolvedBeforeReading)
{
    D3DTextures_OnDeviceCreated(++s_generation, 4);
    D3DTexture* colour = CreateD3DTexture(8, 4, 0, TEXCREATE_RENDER_TARGET, 6);
    ASSERT_TRUE(SetRenderTarget(0, colour, nullptr));
    ASSERT_NE(colour->objects, nullptr);
    if (colour->objects->multisampled == 0) GTEST_SKIP() << "the context has no multisampled rgba8 targets";
    EXPECT_GT(colour->sampleCount, 1);
    RenderTargetBinding binding{};
    ASSERT_TRUE(RenderTargets_Current(&binding));
    EXPECT_NE(colour->objects->state & 1u, 0u) << "drawn into";
    EXPECT_NE(Graphics_ReadTextureRegion(colour, 0, 0, 8, 4), nullptr);
    EXPECT_EQ(colour->objects->state & 1u, 0u) << "resolved";
}

TEST_F(GpuTextureTest, TheDeviceAnswersFormatSupport)
{
    EXPECT_TRUE(Surface_IsFormatSupported(6));
    EXPECT_FALSE(Surface_IsFormatSupported(7));
    EXPECT_FALSE(Surface_IsFormatSupported(99));
}

TEST_F(GpuTextureTest, ObjectsOfAnOlderDeviceAreRebuilt)
{
    D3DTexture* t = CreateD3DTexture(2, 2, 0, 0, 6);
    std::memset(t->pixels, 0x33, 16);
    TouchD3DTexture(t);
    ASSERT_TRUE(D3DTexture_HasCurrentObjects(t));
    D3DTextures_OnDeviceCreated(++s_generation, 0);
    EXPECT_FALSE(D3DTexture_HasCurrentObjects(t));
    auto block = Graphics_ReadTextureRegion(t, 0, 0, 2, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[15], 0x33);
}

}  // namespace
}  // namespace brennik::test
