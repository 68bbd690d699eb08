// Image pages on the headless device: a texture made from a compressed image
// knows its size from the header, decodes when first read, and is rebuilt
// from its blob after its device objects are released.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/images/image_seams.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_copy.h"
#include "image_fixtures.h"
#include "support/gpu_fixture.h"

namespace {

using imagetest::Bytes;

class GpuImageTexture : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        Images_InstallGraphicsSeams();
    }

    // The texture's pixels as 0xAABBGGRR words (red in the lowest byte).
    static std::vector<uint32_t> Read(D3DTexture* t, int32_t width, int32_t height)
    {
        std::unique_ptr<uint8_t[]> block = Graphics_ReadTextureRegion(t, 0, 0, width, height);
        if (!block) return {};
        std::vector<uint32_t> words(static_cast<size_t>(width) * static_cast<size_t>(height));
        std::memcpy(words.data(), block.get(), words.size() * 4);
        return words;
    }
};

TEST_F(GpuImageTexture, PngAndPagesDecodeWhenFirstReadAndAgainAfterARelease)
{
    GPU_START_OR_SKIP(16, 16);
    // 3 x 2, every pixel different, top row first.
    const std::vector<uint32_t> pixels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                                          0x80FFFFFFu, 0xFF000000u, 0xFF123456u};
    Bytes rgba;
    for (uint32_t p : pixels)
        for (int k = 0; k < 4; ++k) rgba.push_back(static_cast<uint8_t>(p >> (8 * k)));
    const Bytes png = imagetest::MakePng(3, 2, PNG_COLOR_TYPE_RGBA, 8, rgba);
    const Bytes page = imagetest::EncodePage(3, 2, pixels);

    for (const Bytes* blob : {&png, &page}) {
        D3DTextureInfo info{};
        D3DTexture* t = CreateD3DTextureFromImage(blob->data(), static_cast<uint32_t>(blob->size()), &info, false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 3);
        EXPECT_EQ(t->height, 2);
        EXPECT_FALSE(D3DTexture_HasCurrentObjects(t));  // nothing decoded yet
        EXPECT_EQ(Read(t, 3, 2), pixels);
        ReleaseD3DTexture(t);
        EXPECT_FALSE(D3DTexture_HasCurrentObjects(t));
        EXPECT_EQ(Read(t, 3, 2), pixels);
        FreeD3DTexture(t);
    }
}

TEST_F(GpuImageTexture, ACorruptImageBindsAsTheUnreadableOnePixelTexture)
{
    GPU_START_OR_SKIP(16, 16);
    Bytes png = imagetest::MakeRgbaPng(4, 4);
    png.resize(png.size() / 2);  // the header survives, the pixels do not
    D3DTextureInfo info{};
    D3DTexture* t = CreateD3DTextureFromImage(png.data(), static_cast<uint32_t>(png.size()), &info, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 1);
    // No pixels came out, so it makes no device objects (it binds white).
    EXPECT_TRUE(Read(t, 1, 1).empty());
    EXPECT_FALSE(D3DTexture_HasCurrentObjects(t));
    FreeD3DTexture(t);
}

}  // namespace
