// TBitmap blocks and strides, BitmapLoader frames, and CBitmap32's
// treatments: background removal, edge softening, resizing, bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "assets/images/bitmap.h"
#include "assets/images/bitmap32.h"
#include "runtime/memory_manager.h"

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(BitmapTest, LockAllocatesTheHeaderAndRows)
{
    TBitmap bitmap;
    EXPECT_EQ(bitmap.GetChangeCounter(), -1);
    bitmap.SetWidth(10);
    bitmap.SetHeight(4);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* first = bitmap.Lock(2, &row, &stride);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bitmap.GetBlockSize(), 52u + 160u);
    EXPECT_EQ(first, bitmap.GetBlock() + 52);
    EXPECT_EQ(stride, 40);
    EXPECT_EQ(row, first + 80);
    EXPECT_EQ(ReadU32(bitmap.GetBlock() + 8), 52u);
    EXPECT_EQ(bitmap.GetChangeCounter(), 1);
}

TEST(BitmapTest, StridesFollowTheFormat)
{
    const struct {
        int32_t format, width, stride;
    } cases[] = {{1, 16, 2}, {2, 10, 5}, {3, 10, 10}, {4, 10, 20}, {5, 10, 20}, {6, 10, 30}, {7, 10, 40}};
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.SetWidth(c.width);
        bitmap.SetFormat(c.format);
        EXPECT_EQ(bitmap.GetStride(), c.stride) << "format " << c.format;
    }
}

TEST(BitmapTest, AssignCopiesTheBlockAndTakesTheFormatFromItsHeader)
{
    TBitmap source;
    source.SetFormat(BITMAP_FORMAT_24);
    source.SetWidth(3);
    source.SetHeight(2);
    uint8_t* first = source.Lock(0, nullptr, nullptr);
    first[0] = 0x5A;
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.GetFormat(), BITMAP_FORMAT_24);
    EXPECT_EQ(copy.GetStride(), 9);
    ASSERT_NE(copy.FirstPixel(), nullptr);
    EXPECT_NE(copy.FirstPixel(), source.FirstPixel());
    EXPECT_EQ(copy.FirstPixel()[0], 0x5A) << "the first pixel sits at the header's offset";
}

TEST(BitmapTest, LoaderFramesAreCopiesOfOneImage)
{
    const uint32_t pixels[2] = {0x11223344, 0x55667788};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, 2, 1));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_EQ(loader->CreateBitmap(1), nullptr);
    EXPECT_EQ(loader->CreateBitmap(-1), nullptr);
    std::unique_ptr<TBitmap> frame(loader->CreateBitmap(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2);
    EXPECT_EQ(frame->GetStride(), 8);
    EXPECT_EQ(ReadU32(frame->FirstPixel() + 4), 0x55667788u);

    // A block whose header claims more rows than it holds gives no image.
    std::unique_ptr<TBitmap> lying(loader->CreateBitmap(0));
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(52 + 8, __FILE__, __LINE__, false));
    std::memcpy(block, lying->GetBlock(), 52 + 8);
    const uint32_t rows = 1000;
    std::memcpy(block + 20, &rows, 4);
    lying->AttachPixels(block, 52 + 8);
    EXPECT_EQ(lying->GetHeight(), 0);
    EXPECT_EQ(lying->GetWidth(), 0);
}

// A bitmap from rows of 0xAARRGGBB values.
std::unique_ptr<CBitmap32> Make(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    auto bitmap = std::make_unique<CBitmap32>(width, height, 0);
    std::memcpy(bitmap->GetPixels(), pixels.data(), pixels.size() * 4);
    return bitmap;
}

TEST(Bitmap32Test, ColourConstructorAndConversions)
{
    CBitmap32 filled(0, -3, 0x00332211);
    EXPECT_EQ(filled.GetWidth(), 1);
    EXPECT_EQ(filled.GetHeight(), 1);
    EXPECT_EQ(filled.GetPixel(0, 0), 0xFF112233u);

    // Format 6 converts with opaque alpha; a copy keeps the source alpha.
    TBitmap rgb;
    rgb.SetFormat(BITMAP_FORMAT_24);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    uint8_t* p = rgb.Lock(0, nullptr, nullptr);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p, bytes, 6);
    CBitmap32 converted(&rgb, false, false);
    ASSERT_TRUE(converted.IsValid());
    EXPECT_EQ(converted.GetPixel(1, 0), 0xFF060504u);
    EXPECT_FALSE(CBitmap32(&rgb, false, false, true).IsValid()) << "a copy needs format 7";

    auto source = Make(2, 1, {0x12345678, 0x00ABCDEF});
    std::unique_ptr<TBitmap> asT(source->ToTBitmap());
    ASSERT_NE(asT, nullptr);
    CBitmap32 kept(asT.get(), false, false, true);
    EXPECT_EQ(kept.GetPixel(1, 0), 0x00ABCDEFu);
    CBitmap32 opaque(asT.get(), false, false, false);
    EXPECT_EQ(opaque.GetPixel(1, 0), 0xFFABCDEFu);
}

TEST(Bitmap32Test, BackgroundRemovalKeysOnTheBottomLeftPixel)
{
    const uint32_t M = 0xFFFF00FF, R = 0xFFFF0000, G = 0xFF00FF00;
    auto bitmap = Make(4, 4, {R, M, M, M,  //
                              M, M, M, G,  //
                              M, M, M, M,  //
                              M, M, M, M});
    bitmap->RemoveBackground();
    EXPECT_EQ(bitmap->GetPixel(0, 0), R);
    EXPECT_EQ(bitmap->GetPixel(1, 0), R & 0x00FFFFFF) << "left neighbour's colour";
    EXPECT_EQ(bitmap->GetPixel(2, 1), G & 0x00FFFFFF) << "right neighbour's colour";
    EXPECT_EQ(bitmap->GetPixel(0, 1), R & 0x00FFFFFF) << "the pixel above";
    EXPECT_EQ(bitmap->GetPixel(3, 0), G & 0x00FFFFFF) << "the pixel below";
    EXPECT_EQ(bitmap->GetPixel(0, 3), M & 0x00FFFFFF) << "no opaque neighbour: colour kept";

    // Every pixel the key: all transparent, colours as they were.
    auto all = Make(2, 2, {M, M, M, M});
    all->RemoveBackground();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(all->GetPixels()[i], M & 0x00FFFFFF);
}

TEST(Bitmap32Test, SmoothingTakesAlphaForEachTransparentNeighbour)
{
    const uint32_t K = 0xFF000000, W = 0xFFFFFFFF;
    // The key is black (bottom-left): (0, 1) touches one keyed pixel, (1, 1)
    // touches two.
    auto bitmap = Make(3, 3, {W, W, W,  //
                              W, W, W,  //
                              K, W, K});
    CBitmap32 copy(*bitmap);
    bitmap->RemoveBackground();
    bitmap->Smooth();
    EXPECT_EQ(bitmap->GetPixel(0, 1) >> 24, 0xDFu) << "one transparent neighbour";
    EXPECT_EQ(bitmap->GetPixel(1, 1) >> 24, 0xBFu) << "two";
    EXPECT_EQ(bitmap->GetPixel(0, 0) >> 24, 0xFFu) << "none";
    EXPECT_EQ(copy.GetPixel(0, 2), K) << "the copy is its own";
}

TEST(Bitmap32Test, ResizeBoundsSubRectanglesAndAlpha)
{
    auto two = Make(2, 2, {1, 2, 3, 4});
    two->Resize(4, 4);
    const std::vector<uint32_t> grown(two->GetPixels(), two->GetPixels() + 16);
    EXPECT_EQ(grown, (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    auto four = Make(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    four->Resize(2, 2);
    EXPECT_EQ(std::vector<uint32_t>(four->GetPixels(), four->GetPixels() + 4), (std::vector<uint32_t>{1, 3, 9, 11}));
    EXPECT_EQ(four->GetByteSize(), 16);

    float bounds[4] = {9, 9, 9, 9};
    Make(3, 3, std::vector<uint32_t>(9, 0x00FFFFFF))->GetOpaqueBounds(bounds);
    EXPECT_EQ(std::vector<float>(bounds, bounds + 4), (std::vector<float>{0, 0, 0, 0}));
    Make(3, 3, {0, 0, 0, 0, 0, 0x01000000, 0, 0x01000000, 0})->GetOpaqueBounds(bounds);
    EXPECT_EQ(std::vector<float>(bounds, bounds + 4), (std::vector<float>{1, 1, 2, 2}));

    auto source = Make(3, 2, {1, 2, 3, 4, 5, 6});
    CBitmap32 inside(*source, 1, 0, 2, 2);
    ASSERT_TRUE(inside.IsValid());
    EXPECT_EQ(inside.GetPixel(1, 1), 6u);
    CBitmap32 past(*source, 2, 0, 2, 1);
    EXPECT_FALSE(past.IsValid());
    EXPECT_EQ(past.GetPixels(), nullptr);

    // Alpha becomes the smaller of itself and the other's grey level.
    auto target = Make(2, 1, {0xFF000000, 0x10000000});
    auto mask = Make(1, 1, {0x00306090});
    target->SetAlphaFrom(mask.get());
    EXPECT_EQ(target->GetPixel(0, 0), 0x60000000u);
    EXPECT_EQ(target->GetPixel(1, 0), 0x10000000u) << "outside the other bitmap";
}

}  // namespace
