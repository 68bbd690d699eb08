// Whole frames on the headless device: start, draw through the batch into
// the window-sized target, end and present through the blit, and read back
// both the target and the back buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/texture_pages.h"
#include "graphics/graphics_device.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/vertex_builder.h"
#include "support/gpu_fixture.h"

namespace {

class GpuFrame : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
    }
    void TearDown() override
    {
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
    }

    // The window-sized target as RGBA8, top row first.
    static std::vector<uint8_t> ReadFrameTarget(int32_t width, int32_t height)
    {
        std::unique_ptr<uint8_t[]> block = Graphics_ReadTextureRegion(BackBufferTarget(), 0, 0, width, height);
        if (!block) return {};
        return {block.get(), block.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 4};
    }
};

constexpr uint32_t kOpaqueRed = 0xFF0000FFu;     // red in the lowest byte
constexpr uint32_t kOpaqueGreen = 0xFF00FF00u;

TEST_F(GpuFrame, AClearedFrameReadsOpaqueRedInTheTargetAndInThePresentedBackBuffer)
{
    GPU_START_OR_SKIP(64, 48);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(kOpaqueRed, 1.0f, 0, 7);
    VertexBuilder_Flush();

    const std::vector<uint8_t> target = ReadFrameTarget(64, 48);
    ASSERT_EQ(target.size(), 64u * 48u * 4u);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}, std::pair{31, 20}})
        EXPECT_EQ(PixelAt(target, 64, x, y), 0xFF0000FFu) << x << "," << y;

    ASSERT_TRUE(GR_D3D_EndFrame(true));
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint8_t> back = ReadBackBuffer(&width, &height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}})
        EXPECT_EQ(PixelAt(back, width, x, y), 0xFF0000FFu) << x << "," << y;
}

// The blit keeps the picture upright: what is drawn at the top of the room
// is in the back buffer's first rows.
TEST_F(GpuFrame, TheBlitKeepsTheTopOfTheFrameAtTheTopOfTheBackBuffer)
{
    GPU_START_OR_SKIP(64, 48);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(kOpaqueRed, 1.0f, 0, 7);
    // A green band over the top 16 rows, in room coordinates.
    auto* v = static_cast<VertexPosColour*>(VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 6));
    const float x0 = 0.0f, x1 = 64.0f, y0 = 0.0f, y1 = 16.0f;
    v[0] = {x0, y0, 0.0f, kOpaqueGreen};
    v[1] = {x1, y0, 0.0f, kOpaqueGreen};
    v[2] = {x0, y1, 0.0f, kOpaqueGreen};
    v[3] = {x1, y0, 0.0f, kOpaqueGreen};
    v[4] = {x1, y1, 0.0f, kOpaqueGreen};
    v[5] = {x0, y1, 0.0f, kOpaqueGreen};
    ASSERT_TRUE(GR_D3D_EndFrame(true));

    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint8_t> back = ReadBackBuffer(&width, &height);
    ASSERT_EQ(width, 64);
    EXPECT_EQ(PixelAt(back, width, 32, 4), 0x00FF00FFu);
    EXPECT_EQ(PixelAt(back, width, 32, 40), 0xFF0000FFu);
}

}  // namespace
