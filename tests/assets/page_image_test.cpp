// The engine's texture-page format, plain ("fioq") and packed ("2zoq"), on
// streams written by hand and by the test encoder.
#include <gtest/gtest.h>

#include "assets/images/page_image.h"
#include "image_fixtures.h"
#include "runtime/memory_manager.h"

namespace {

using namespace imagetest;

// The pixels of a decode (empty when it failed).
std::vector<uint32_t> Decode(const Bytes& file, int32_t* width = nullptr, int32_t* height = nullptr)
{
    int32_t w = 0, h = 0;
    uint32_t* pixels = ReadQOI(file.data(), file.size(), &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    if (pixels == nullptr) return {};
    std::vector<uint32_t> out(pixels, pixels + size_t(w) * h);
    MemoryManager_Free(pixels);
    return out;
}

TEST(PageImageTest, OperationsRebuildThePixels)
{
    const struct {
        const char* name;
        uint16_t width, height;
        Bytes stream;
        std::vector<uint32_t> want;
    } cases[] = {
        {"a short run of the starting pixel", 1, 1, {0x40}, {0xFF000000}},
        {"index 0 is the empty table entry, not the running pixel", 2, 1, {0x00, 0x40}, {0, 0}},
        {"literal of three channels keeps c3", 1, 1, {0xFE, 0x10, 0x20, 0x30}, {0xFF302010}},
        {"literal of all four", 1, 1, {0xFF, 1, 2, 3, 4}, {0x04030201}},
        {"small difference -2 on c0", 1, 1, {0xA0}, {0xFF0000FE}},
        {"small difference -1 on three channels", 1, 1, {0xBF}, {0xFFFFFFFF}},
        {"zero difference emits and stores the pixel", 2, 1, {0x80, 0x00 | ((0 ^ 0 ^ 0 ^ 255) & 63)},
         {0xFF000000, 0xFF000000}},
        {"medium difference +15, -8, -1", 1, 1, {0xC0 | 0x0F, 0x8F}, {0xFFFFF80F}},
        {"large difference +1 on all four, c3 wrapping", 1, 1, {0xE0, 0x84, 0x21}, {0x00010101}},
        {"the table remembers by hash", 3, 1, {0xFF, 5, 0, 0, 0, 0xFF, 9, 0, 0, 0, 0x05},
         {0x00000005, 0x00000009, 0x00000005}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(PageImage(c.width, c.height, c.stream)), c.want) << c.name;
    }
}

TEST(PageImageTest, RunsAndTheirEnd)
{
    EXPECT_EQ(Decode(PageImage(33, 1, {0x60, 0x00})).size(), 33u);
    EXPECT_EQ(Decode(PageImage(8224, 1, {0x7F, 0xFF})).size(), 8224u);
    // A run that fills the image ends the decode: what follows is never read.
    EXPECT_EQ(Decode(PageImage(4, 1, {0x43, 0xFF})).size(), 4u);
    // A run past the image, a stream that stops early, an operation cut off.
    EXPECT_TRUE(Decode(PageImage(4, 1, {0x44})).empty());
    EXPECT_TRUE(Decode(PageImage(4, 1, {0x42})).empty());
    EXPECT_TRUE(Decode(PageImage(1, 1, {0xFF, 1, 2})).empty());
    EXPECT_TRUE(Decode(PageImage(1, 1, {0xE5, 1})).empty());
    EXPECT_TRUE(Decode(PageImage(40, 1, {0x60})).empty());
}

TEST(PageImageTest, EncodedPagesRoundTripPlainAndPacked)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 12 * 7; ++i) pixels.push_back(i % 5 == 0 ? 0x80FF0000 : 0x11223344 * (i / 9));
    const Bytes plain = EncodePage(12, 7, pixels);
    int32_t w = 0, h = 0;
    EXPECT_EQ(Decode(plain, &w, &h), pixels);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(Decode(PackPage(plain), &w, &h), pixels);
    EXPECT_EQ(w, 12);
    EXPECT_TRUE(QOI_GetSize(plain.data(), plain.size(), &w, &h));
    EXPECT_EQ(h, 7);
}

TEST(PageImageTest, MalformedFilesGiveNothing)
{
    std::vector<uint32_t> pixels(16, 0x01020304);
    const Bytes plain = EncodePage(4, 4, pixels);
    Bytes damaged = PackPage(plain);
    damaged[damaged.size() / 2] ^= 0x5A;
    Bytes wrongMagic = plain;
    wrongMagic[0] = 'g';
    // Inner image larger than the outer header's: packs a 4 x 4 file behind
    // a 2 x 2 header.
    Bytes larger = PackPage(plain);
    larger[4] = larger[6] = 2;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"damaged bzip2 stream", damaged},
        {"width 0", PageImage(0, 4, {0x40})},
        {"unknown magic", wrongMagic},
        {"shorter than a header", Bytes(plain.begin(), plain.begin() + 11)},
        {"stated unpacked size beyond any stream for the pixels", PackPage(plain, 12 + 5 * 16 + 1)},
        {"stated unpacked size too small for the pixels", PackPage(plain, 12)},
        {"inner header larger than the outer", larger},
        {"more pixels than the stream could hold", PageImage(65535, 65535, {0x7F, 0xFF, 0x7F, 0xFF})},
    };
    for (const auto& c : cases) EXPECT_TRUE(Decode(c.file).empty()) << c.name;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(QOI_GetSize(plain.data(), 7, &w, &h));
    EXPECT_EQ(w, -1);
}

}  // namespace
