#include <gtest/gtest.h>

#include <array>

#include "assets/texture_pages.h"
#include "device_texture_support.h"
#include "graphics/textures/texture_copy.h"

namespace brennik::test {
namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel PixelAt(const uint8_t* data, int32_t x, int32_t y, int32_t pitch)
{
    const uint8_t* p = data + (static_cast<size_t>(y) * pitch + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// --- Images a texture is made from ---

TEST_F(DeviceTextureTest, RawImagesGiveTheirSizeAndFormatAndShortOnesAreUnreadable)
{
    struct Case {
        const char* what;
        int32_t width, height;
        uint32_t kind;
        size_t pixelBytes;
        bool readable;
        int32_t format, bits;
    };
    const Case cases[] = {
        {"32-bit pixels", 3, 2, 0, 24, true, 6, 32},
        {"16-bit pixels (kind 1)", 2, 2, 1, 8, true, 11, 16},
        {"more data than needed", 1, 1, 7, 40, true, 6, 32},
        {"one byte short", 3, 2, 0, 23, false, 0, 32},
        {"header only", 4, 4, 0, 0, false, 0, 32},
        {"size that wraps in 32 bits", 0x10000, 0x10000, 0, 16, false, 0, 32},
        {"negative width", -4, 2, 0, 64, false, 0, 32},
    };
    for (const Case& c : cases) {
        ClearConsole();
        const std::vector<uint8_t> blob = RawBlob(c.width, c.height, c.kind, c.pixelBytes);
        D3DTextureInfo info{};
        D3DTexture* t = CreateD3DTextureFromImage(blob.data(), static_cast<uint32_t>(blob.size()), &info, true);
        ASSERT_NE(t, nullptr) << c.what;
        if (c.readable) {
            EXPECT_EQ(t->width, c.width) << c.what;
            EXPECT_EQ(t->height, c.height) << c.what;
            EXPECT_EQ(Console(), "") << c.what;
        } else {
            EXPECT_EQ(t->width, 1) << c.what;
            EXPECT_EQ(t->height, 1) << c.what;
            EXPECT_EQ(Console(), "an error occured") << c.what;
        }
        EXPECT_EQ(t->format, c.format) << c.what;
        EXPECT_EQ(info.format, c.format) << c.what;
        EXPECT_EQ(info.bitsPerPixel, c.bits) << c.what;
        EXPECT_EQ(t->objects, nullptr) << c.what;
        // Setting a short image up reads nothing past its end and makes no objects.
        if (!c.readable) {
            EXPECT_FALSE(SetupD3DTexture(t, 0, nullptr, 0, 0)) << c.what;
        }
        FreeD3DTexture(t);
    }
}

TEST_F(DeviceTextureTest, OtherImagesReadOnlyTheirHeaderThroughTheDecoderSeam)
{
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    const uint8_t jpeg[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t junk[8] = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
    EXPECT_EQ(CreateD3DTextureFromImage(junk, sizeof junk, nullptr, true), nullptr);

    // No decoder installed: the header is unreadable.
    D3DTexture* t = CreateD3DTextureFromImage(png, sizeof png, nullptr, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Console(), "an error occured");
    EXPECT_EQ(t->width, 1);
    EXPECT_NE(t->flags & TEX_NO_DOWNSCALE, 0u) << "scalable false";

    Graphics_Seams().readImageHeader = [](const uint8_t*, uint32_t, ImageHeaderInfo* out) {
        out->width = 40;
        out->height = 30;
        return true;
    };
    D3DTextureInfo info{};
    D3DTexture* j = CreateD3DTextureFromImage(jpeg, sizeof jpeg, &info, true);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(info.format, 6);
    EXPECT_EQ(j->flags & TEX_NO_DOWNSCALE, 0u);
    EXPECT_EQ(j->blob, jpeg) << "kept, not decoded";
}

// --- The software mip chain ---

TEST_F(DeviceTextureTest, MipLevelsAverageConsecutivePixelsOnAThinImageAndBlocksOtherwise)
{
    // 1 x 5 and 5 x 1: pixels 2i and 2i + 1 of the same five pixels.
    const uint8_t line[5 * 4] = {10, 20, 30, 40, 11, 21, 31, 41, 100, 0, 255, 1, 201, 3, 254, 2, 9, 9, 9, 9};
    for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}}) {
        uint8_t out[2 * 4] = {};
        int32_t nw = 0;
        int32_t nh = 0;
        MipChain_NextLevel(line, w, h, out, &nw, &nh);
        EXPECT_EQ(nw * nh, 2) << w << " x " << h;
        EXPECT_EQ(nw, w == 1 ? 1 : 2);
        EXPECT_EQ(PixelAt(out, 0, 0, 1), (Pixel{10, 20, 30, 40})) << "(10+11)/2 truncates";
        EXPECT_EQ(PixelAt(out, 1, 0, 1), (Pixel{150, 1, 254, 1}));
    }
    // 4 x 2: two 2 x 2 blocks, each channel summed and shifted.
    const uint8_t block[4 * 2 * 4] = {
        0, 4, 8, 255,  1, 4, 8, 255,  10, 0, 0, 0,  20, 0, 0, 0,
        2, 4, 8, 255,  2, 5, 8, 254,  30, 0, 0, 0,  43, 0, 0, 3,
    };
    uint8_t out[2 * 4] = {};
    int32_t nw = 0;
    int32_t nh = 0;
    MipChain_NextLevel(block, 4, 2, out, &nw, &nh);
    EXPECT_EQ(nw, 2);
    EXPECT_EQ(nh, 1);
    EXPECT_EQ(PixelAt(out, 0, 0, 2), (Pixel{1, 4, 8, 254}));
    EXPECT_EQ(PixelAt(out, 1, 0, 2), (Pixel{25, 0, 0, 0}));

    EXPECT_EQ(MipChain_FullLevels(1, 5), 3);
    EXPECT_EQ(MipChain_FullLevels(16, 16), 5);
    EXPECT_EQ(MipChain_FullLevels(1, 1), 1);
}

// --- Pixel copies ---

class CopySurfaceTest : public DeviceTextureTest {
protected:
    void SetUp() override
    {
        DeviceTextureTest::SetUp();
        target = CreateD3DTexture(4, 4, 0, 0, 6);
        std::memset(target->pixels, 0xEE, 4 * 4 * 4);
        for (int i = 0; i < 6; ++i) {
            const auto v = static_cast<uint8_t>(10 * (i + 1));
            source[i] = {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), static_cast<uint8_t>(v + 3)};
        }
    }
    Pixel Target(int32_t x, int32_t y) const { return PixelAt(target->pixels, x, y, 4); }

    D3DTexture* target = nullptr;
    Pixel source[6];  // 3 x 2
};

TEST_F(CopySurfaceTest, SmallerDataGetsARepeatedBorderColumnRowAndCorner)
{
    ASSERT_TRUE(Graphics::CopySurface(target, 3, 2, source, sizeof source, 6));
    const Pixel old{0xEE, 0xEE, 0xEE, 0xEE};
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Target(x, y), source[y * 3 + x]) << x << "," << y;
        EXPECT_EQ(Target(3, y), source[y * 3 + 2]) << "column 2 repeated, row " << y;
    }
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Target(x, 2), source[3 + x]) << "row 1 repeated, column " << x;
    EXPECT_EQ(Target(3, 2), source[5]) << "the corner takes (2, 1)";
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Target(x, 3), old) << "row 3 kept, column " << x;
}

TEST_F(CopySurfaceTest, AnotherFormatOrTooFewBytesChangesNothing)
{
    std::vector<uint8_t> before(target->pixels, target->pixels + 64);
    EXPECT_FALSE(Graphics::CopySurface(target, 3, 2, source, sizeof source, 9));
    EXPECT_EQ(Console(), "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    ClearConsole();
    EXPECT_FALSE(Graphics::CopySurface(target, 3, 2, source, sizeof source - 1, 6));
    EXPECT_EQ(Console(), "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    EXPECT_EQ(std::vector<uint8_t>(target->pixels, target->pixels + 64), before);
    EXPECT_TRUE(Graphics::CopySurface(target, 0, 2, source, 0, 9)) << "nothing to copy";
}

TEST_F(DeviceTextureTest, ARawCopyFromPixelsCopiesNoMoreThanTheStoreHolds)
{
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    D3DTextureInfo info{};
    D3DTexture* t = CreateD3DTextureFromPixels(bytes.data(), bytes.size(), 2, 2, &info, 6, TEXCREATE_RAW_COPY);
    ASSERT_NE(t->pixels, nullptr);
    EXPECT_EQ(0, std::memcmp(t->pixels, bytes.data(), 16));
    EXPECT_EQ(info.bitsPerPixel, 32);

    // A size above the largest texture is clamped; the copy follows the clamp.
    D3DTextures_SetMaxTextureSizeValue(8);
    std::vector<uint8_t> wide(16 * 2 * 4, 0x5A);
    D3DTexture* c = CreateD3DTextureFromPixels(wide.data(), wide.size(), 16, 2, &info, 6, 0);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(c->width, 8);
    EXPECT_EQ(c->pixels[8 * 2 * 4 - 1], 0x5A);
}

// --- The render-target stack and texture stages ---

TEST_F(DeviceTextureTest, EightLevelsCanBePushedAndTheBaseIsNeverPopped)
{
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(PushRenderTarget()) << "push " << i + 1;
    EXPECT_FALSE(PushRenderTarget()) << "the 9th";
    EXPECT_EQ(RenderTargets_Level(), 8);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(RestoreRenderTarget());
    EXPECT_EQ(RenderTargets_Level(), 0);
    EXPECT_FALSE(SetRenderTarget(4, nullptr));
}

TEST_F(DeviceTextureTest, APushedLevelCopiesItsSlotsAndStageZeroWithoutDepthUsesTheColourTarget)
{
    D3DTexture* a = CreateD3DTexture(8, 8, 0, TEXCREATE_RENDER_TARGET, 6);
    D3DTexture* b = CreateD3DTexture(8, 8, 0, TEXCREATE_RENDER_TARGET, 6);
    D3DTexture* d = CreateD3DTexture(8, 8, 0, TEXCREATE_DEPTH, 8);
    EXPECT_EQ(a->pixels, nullptr);
    EXPECT_NE(d->flags & TEX_DEPTH, 0u);
    ASSERT_TRUE(SetRenderTarget(0, a, d));
    ASSERT_TRUE(PushRenderTarget());
    EXPECT_EQ(RenderTargets_Colour(1, 0), a);
    EXPECT_EQ(RenderTargets_Depth(1), d);
    ASSERT_TRUE(SetRenderTarget(1, b));
    EXPECT_EQ(RenderTargets_Depth(1), d) << "stages 1 to 3 leave the depth slot";
    ASSERT_TRUE(SetRenderTarget(0, b));
    EXPECT_EQ(RenderTargets_Depth(1), b);
    ASSERT_TRUE(RestoreRenderTarget());
    EXPECT_EQ(RenderTargets_Colour(0, 0), a);
    EXPECT_EQ(RenderTargets_Colour(0, 1), nullptr);
}

TEST_F(DeviceTextureTest, BindingATargetOfAPushedLevelBails)
{
    D3DTexture* a = CreateD3DTexture(8, 8, 0, TEXCREATE_RENDER_TARGET, 6);
    D3DTexture* d = CreateD3DTexture(8, 8, 0, TEXCREATE_DEPTH, 8);
    D3DTexture* own = CreateD3DTexture(8, 8, 0, TEXCREATE_RENDER_TARGET, 6);
    ASSERT_TRUE(SetRenderTarget(0, a, d));
    Graphics_SetTexture(1, a);
    EXPECT_EQ(Console(), "") << "the base level is not checked";

    ASSERT_TRUE(PushRenderTarget());
    Graphics_SetTexture(1, a);
    EXPECT_EQ(Console(), "Trying to set texture that is also bound as surface - bailing...\n");
    ClearConsole();
    Graphics_SetTexture(2, d);
    EXPECT_EQ(Console(), "Trying to set texture that is also bound as depth buffer - bailing...\n");
    ClearConsole();
    // Stage 0 without a depth texture: the colour target is the depth slot too, checked first.
    ASSERT_TRUE(SetRenderTarget(0, own));
    Graphics_SetTexture(0, own);
    EXPECT_EQ(Console(), "Trying to set texture that is also bound as depth buffer - bailing...\n");
    ClearConsole();
    D3D_SetTextureStage(0, own, true);
    EXPECT_EQ(Console(), "") << "forced binds are not checked";
}

TEST_F(DeviceTextureTest, AColourTargetOnTheStackCannotBeFreedButTheWindowTargetCan)
{
    RenderTargets_SetBackBuffer(0, 64, 48, true);
    D3DTexture* window = CreateBackBufferTarget();
    EXPECT_EQ(window->width, 64);
    EXPECT_NE(window->flags & TEX_KEEP, 0u);
    D3DTexture* surface = CreateD3DTexture(8, 8, 0, TEXCREATE_RENDER_TARGET, 6);
    D3DTexture* depth = CreateD3DTexture(8, 8, 0, TEXCREATE_DEPTH, 8);
    ASSERT_TRUE(SetRenderTarget(0, window, window));
    ASSERT_TRUE(PushRenderTarget());
    ASSERT_TRUE(SetRenderTarget(0, surface, depth));
    RenderStateManager::SetTexture(3, surface);
    const int32_t count = D3DTextures_Count();

    EXPECT_EQ(RaisedMessage([&] { FreeD3DTexture(surface); }),
              "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    EXPECT_EQ(D3DTextures_Count(), count) << "kept";
    EXPECT_EQ(RenderTargets_Colour(1, 0), surface);
    EXPECT_EQ(RenderStateManager::GetTexture(3), nullptr) << "the stage records forget it first";

    EXPECT_EQ(RaisedMessage([&] { FreeD3DTexture(depth); }), "") << "a depth target frees";
    EXPECT_EQ(RenderTargets_Depth(1), nullptr);
    EXPECT_EQ(RaisedMessage([&] { FreeD3DTexture(window); }), "");
    EXPECT_EQ(BackBufferTarget(), nullptr);
    EXPECT_EQ(RenderTargets_Colour(0, 0), nullptr);
    EXPECT_EQ(D3DTextures_Count(), count - 2);
    ASSERT_TRUE(RestoreRenderTarget());
    EXPECT_EQ(RaisedMessage([&] { FreeD3DTexture(surface); }), "") << "off the stack";
}

TEST_F(DeviceTextureTest, WithoutADeviceTheKnownFormatsAreSupported)
{
    for (int32_t format = -1; format <= 17; ++format) {
        const bool expected = format == 6 || format == 9 || format == 10 || (format >= 12 && format <= 15);
        EXPECT_EQ(Surface_IsFormatSupported(format), expected) << "format " << format;
    }
}

// --- Pages ---

TEST_F(DeviceTextureTest, PagesFromPixelsOrImagesHoldADeviceTextureUntilFreed)
{
    GR_Texture_FreeAll();
    const uint8_t white[4] = {255, 255, 255, 255};
    const int32_t page = GR_Texture_Create(1, 1, white, 4, 6, 0);
    D3DTexture* t = GR_Texture_GetD3D(page);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->textureIndex, page);
    EXPECT_EQ(0, std::memcmp(t->pixels, white, 4));

    // Bytes that are not width x height pixels are an image, kept as a copy.
    std::vector<uint8_t> blob = RawBlob(2, 2, 0, 16);
    const int32_t image = GR_Texture_Create(2, 2, blob.data(), static_cast<uint32_t>(blob.size()), 6, 0);
    D3DTexture* fromImage = GR_Texture_GetD3D(image);
    ASSERT_NE(fromImage, nullptr);
    EXPECT_TRUE(fromImage->ownsBlob);
    EXPECT_NE(fromImage->blob, blob.data());
    EXPECT_EQ(fromImage->width, 2);

    GR_Texture_Free(page);
    EXPECT_EQ(GR_Texture_GetD3D(page), nullptr);
    EXPECT_EQ(GR_Texture_Create(1, 1, white, 4, 6, 0), page) << "a run-time index is reused";
    GR_Texture_FreeAll();
    EXPECT_EQ(D3DTextures_Count(), 0);
}

}  // namespace
}  // namespace brennik::test
