// Texture pages on the headless device: an entry of a "RAW " page drawn
// through the batch into a whole frame and read back, and the marks that
// new targets carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/texture_draw.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_device.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/textures/texture_formats.h"
#include "graphics/vertex_builder.h"
#include "support/gpu_fixture.h"

namespace {

class GpuTexturePages : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
        DrawState_Reset();
    }
    void TearDown() override
    {
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
        DrawState_Reset();
    }
};

TEST_F(GpuTexturePages, AnEntryOfARawPageDrawsItsOwnPixelsOnlyOnceBound)
{
    GPU_START_OR_SKIP(64, 48);
    // A 2 x 1 page: red, then green (bytes R, G, B, A).
    std::vector<uint8_t> blob(kRawHeaderBytes + 8);
    const uint32_t words[4] = {kImageMagicRaw, 2, 1, 0};
    std::memcpy(blob.data(), words, sizeof words);
    const uint8_t pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::memcpy(blob.data() + kRawHeaderBytes, pixels, sizeof pixels);
    const int32_t page = GR_Texture_CreateFromImage(blob.data(), static_cast<uint32_t>(blob.size()), false);
    D3DTexture* texture = GR_Texture_GetD3D(page);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->objects, nullptr) << "nothing is made before the page is bound";

    // The green pixel, cropped by 1 inside a 2 x 2 image.
    TexturePageEntry entry{1, 0, 1, 1, 1, 1, 1, 1, 2, 2, static_cast<int16_t>(page)};
    TexturePageEntry_Register(&entry);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFFFF0000u, 1.0f, 0, 7);  // opaque blue
    ASSERT_TRUE(GR_TPE_DrawGeneral(&entry, 0, 0, 10, 10, 20, 20, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_NE(texture->objects, nullptr);

    std::unique_ptr<uint8_t[]> block = Graphics_ReadTextureRegion(BackBufferTarget(), 0, 0, 64, 48);
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> frame(block.get(), block.get() + 64 * 48 * 4);
    EXPECT_EQ(PixelAt(frame, 64, 40, 40), 0x00FF00FFu) << "the cropped quad covers (30, 30) to (50, 50)";
    EXPECT_EQ(PixelAt(frame, 64, 20, 20), 0x0000FFFFu) << "the cropped border stays clear";
    EXPECT_EQ(PixelAt(frame, 64, 55, 40), 0x0000FFFFu);
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    TexturePageEntry_Forget(&entry);
}

TEST_F(GpuTexturePages, NewColourTargetsAndDepthTexturesAreMarkedNotYetCleared)
{
    GPU_START_OR_SKIP(32, 32);
    struct Case {
        bool renderTarget;
        int32_t format;
        bool marked;
    } cases[] = {{true, 6, true}, {false, 8, true}, {false, 7, true}, {false, 6, false}};
    for (const Case& c : cases) {
        const int32_t page = GR_Texture_CreateTarget(16, 8, c.renderTarget, c.format);
        D3DTexture* texture = GR_Texture_GetD3D(page);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ((texture->flags & TEX_NOT_CLEARED) != 0, c.marked) << c.renderTarget << " " << c.format;
        EXPECT_EQ(texture->textureIndex, page);
        EXPECT_EQ(GR_Texture_GetRecord(page)->deviceWidth, 16);
    }
}

}  // namespace
