// PNG, JPEG and GIF decoding, the DDS header and the decoder table, on
// images the tests make with the libraries; and a table of damaged inputs
// that must each give a clean failure.
#include <gtest/gtest.h>

#include <string>

#include "assets/images/dds_header.h"
#include "assets/images/gif_decoder.h"
#include "assets/images/image_common.h"
#include "assets/images/image_decoders.h"
#include "assets/images/image_jobs.h"
#include "assets/images/jpeg_decoder.h"
#include "assets/images/page_image.h"
#include "assets/images/png_codec.h"
#include "image_fixtures.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"

namespace {

using namespace imagetest;

std::string& Console()
{
    static std::string text;
    return text;
}
void Capture(const char* text) { Console() += text; }

class ImageDecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Console().clear();
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook(Capture);
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        PNG_Free();
        Texture_SetGlobalScale(1);
        Image_SetJobSubmitter(nullptr);
    }

    // The pixels of a decode as bytes, freed here.
    // (The size is read through pointers: the decode in the first argument
    // sets it.)
    static Bytes Take(uint32_t* pixels, const int32_t* width, const int32_t* height)
    {
        if (pixels == nullptr) return {};
        const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
        Bytes out(bytes, bytes + size_t(*width) * size_t(*height) * 4);
        MemoryManager_Free(pixels);
        return out;
    }
};

TEST_F(ImageDecodeTest, PngTransformationsGiveEightBitRgba)
{
    int32_t w = 0, h = 0;
    // A palette with a transparency chunk keeps each entry's alpha; entries
    // past the chunk are opaque.
    const std::vector<png_color> palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Bytes indexed = {0, 1, 2};
    const Bytes keyed = MakePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, indexed, palette, {0, 128});
    Bytes got = Take(PNG_DecodeToBlock(keyed.data(), keyed.size(), 1, &w, &h), &w, &h);
    EXPECT_EQ(got, (Bytes{1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255}));

    const Bytes plain = MakePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, indexed, palette);
    got = Take(PNG_DecodeToBlock(plain.data(), plain.size(), 1, &w, &h), &w, &h);
    EXPECT_EQ(got, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));

    // 16-bit RGBA keeps the high byte of each channel.
    const Bytes wide = MakePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    got = Take(PNG_DecodeToBlock(wide.data(), wide.size(), 1, &w, &h), &w, &h);
    EXPECT_EQ(got, (Bytes{0x12, 0x56, 0x9A, 0xDE}));

    // Gray becomes three equal channels and an opaque alpha.
    const Bytes gray = MakePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {80, 200});
    got = Take(PNG_DecodeToBlock(gray.data(), gray.size(), 1, &w, &h), &w, &h);
    EXPECT_EQ(got, (Bytes{80, 80, 80, 255, 200, 200, 200, 255}));
}

TEST_F(ImageDecodeTest, PngDownscaleHalvesWhileTheScaleAndBothSidesAllow)
{
    const struct {
        int width, height, scale, wantWidth, wantHeight;
    } cases[] = {{100, 60, 4, 25, 15}, {3, 3, 4, 1, 1}, {100, 60, 1, 100, 60}, {8, 1, 8, 8, 1}, {16, 16, 2, 8, 8}};
    for (const auto& c : cases) {
        const Bytes png = MakeRgbaPng(c.width, c.height);
        int32_t w = 0, h = 0;
        uint32_t* pixels = PNG_DecodeToBlock(png.data(), png.size(), c.scale, &w, &h);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height << " scale " << c.scale;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height << " scale " << c.scale;
        MemoryManager_Free(pixels);
        int64_t dw = 0, dh = 0;
        Images_Decoders().decodedSize(IMAGE_KIND_PNG, c.width, c.height, c.scale, &dw, &dh);
        EXPECT_EQ(dw, c.wantWidth);
        EXPECT_EQ(dh, c.wantHeight);
    }
    // The shared decode reads the global scale when asked to downscale.
    Texture_SetGlobalScale(4);
    const Bytes png = MakeRgbaPng(100, 60);
    int32_t w = 0, h = 0;
    ASSERT_NE(PNG_Decode(png.data(), png.size(), &w, &h, true), nullptr);
    EXPECT_EQ(w, 25);
    EXPECT_EQ(h, 15);
}

TEST_F(ImageDecodeTest, HalvingAveragesEachTwoByTwoBlock)
{
    const uint32_t source[4] = {Rgba(0, 0, 0, 0), Rgba(4, 8, 12, 16), Rgba(8, 0, 0, 255), Rgba(0, 0, 0, 255)};
    uint32_t out = 0;
    Image_HalveRGBA(1, 1, &out, 2, 2, source);
    EXPECT_EQ(out, Rgba(3, 2, 3, 131));
}

TEST_F(ImageDecodeTest, TheSharedPngDecodeReturnsItsImageUntilFreed)
{
    const Bytes first = MakeRgbaPng(2, 2, 1), second = MakeRgbaPng(3, 1, 9);
    int32_t w = 0, h = 0;
    uint32_t* a = PNG_Decode(first.data(), first.size(), &w, &h, false);
    ASSERT_NE(a, nullptr);
    uint32_t* b = PNG_Decode(second.data(), second.size(), &w, &h, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(w, 2);
    PNG_Free();
    uint32_t* c = PNG_Decode(second.data(), second.size(), &w, &h, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(c)[0], 9);
}

TEST_F(ImageDecodeTest, PngFailuresAreReported)
{
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    int32_t w = 0, h = 0;
    EXPECT_EQ(PNG_Decode(text.data(), text.size(), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(Console(), "Not a PNG\nReadPNG :: a PNG error occured\n");
    Console().clear();

    // The image data cut short: libpng's error, not a read past the block.
    const Bytes png = MakeRgbaPng(40, 40);
    EXPECT_TRUE(PNG_GetSize(png.data(), png.size() - 30, &w, &h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(PNG_DecodeToBlock(png.data(), png.size() - 30, 1, &w, &h), nullptr);
    EXPECT_EQ(Console(), "ReadPNG :: a PNG error occured\n");
}

TEST_F(ImageDecodeTest, JpegComponentsBecomeRgba)
{
    int32_t w = 0, h = 0;
    const Bytes gray = MakeJpeg(8, 8, 1, 80);
    EXPECT_TRUE(JPEG_GetSize(gray.data(), gray.size(), &w, &h));
    EXPECT_EQ(w, 8);
    Bytes got = Take(ReadJPEG(gray.data(), gray.size(), &w, &h), &w, &h);
    ASSERT_EQ(got.size(), 8u * 8 * 4);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{80, 80, 80, 255}));

    const Bytes colour = MakeJpeg(16, 8, 3, 128);
    got = Take(ReadJPEG(colour.data(), colour.size(), &w, &h), &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[3], 255);
    EXPECT_NEAR(got[0], 128, 2);
}

TEST_F(ImageDecodeTest, ACorruptJpegRaisesOnTheMainThreadAndReportsOnAWorker)
{
    Bytes bad = MakeJpeg(8, 8, 1, 80);
    bad.resize(bad.size() / 2);
    int32_t w = 0, h = 0;
    std::string raised;
    try {
        ReadJPEG(bad.data(), bad.size(), &w, &h);
    } catch (const KVBSLException& e) {
        raised = e.Message();
    }
    EXPECT_FALSE(raised.empty()) << "libjpeg's message is raised to the script";
    EXPECT_EQ(w, -1);

    // As a job (run at once by this submitter) nothing is raised: the
    // callback hears -1 x -1 and the message goes to the console.
    Image_SetJobSubmitter([](void (*job)(void*), void* record, int32_t) {
        job(record);
        return true;
    });
    struct Heard {
        int32_t width = 0, height = 0, flag = 0;
        bool pixels = true;
    } heard;
    EXPECT_TRUE(JPEG_DecodeAsync(
        bad.data(), bad.size(),
        [](uint32_t* pixels, int32_t width, int32_t height, void* user, int32_t flag) {
            *static_cast<Heard*>(user) = {width, height, flag, pixels != nullptr};
        },
        &heard, 0, 7));
    EXPECT_EQ(heard.width, -1);
    EXPECT_EQ(heard.height, -1);
    EXPECT_EQ(heard.flag, 7);
    EXPECT_FALSE(heard.pixels);
    EXPECT_FALSE(Console().empty());
    EXPECT_FALSE(JPEG_DecodeAsync(bad.data(), bad.size(), nullptr, nullptr, 0, 0)) << "no callback, no job";
}

TEST_F(ImageDecodeTest, DecodeJobsHandTheirPixelsToTheCallback)
{
    Image_SetJobSubmitter([](void (*job)(void*), void* record, int32_t) {
        job(record);
        return true;
    });
    Texture_SetGlobalScale(2);
    const Bytes png = MakeRgbaPng(4, 4);
    int32_t got[2] = {0, 0};
    auto keep = [](uint32_t* pixels, int32_t width, int32_t height, void* user, int32_t) {
        static_cast<int32_t*>(user)[0] = width;
        static_cast<int32_t*>(user)[1] = height;
        MemoryManager_Free(pixels);
    };
    EXPECT_TRUE(PNG_DecodeAsync(png.data(), png.size(), keep, got, 0, 1));
    EXPECT_EQ(got[0], 2) << "downscaled by the global scale";
    const Bytes page = EncodePage(3, 1, {1, 2, 3});
    EXPECT_TRUE(QOI_DecodeAsync(page.data(), page.size(), keep, got, 0, 0));
    EXPECT_EQ(got[0], 3);
    Image_SetJobSubmitter(nullptr);
    EXPECT_FALSE(QOI_DecodeAsync(page.data(), page.size(), keep, got, 0, 0)) << "nowhere to queue it";
}

TEST_F(ImageDecodeTest, GifTransparentIndexAndPlacement)
{
    GifSpec spec;
    spec.screenWidth = 4;
    spec.screenHeight = 2;
    spec.raster = {7, 1, 7, 2, 3, 7, 4, 7};
    spec.transparent = 7;
    const Bytes gif = MakeGif(spec);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GIF_GetSize(gif.data(), gif.size(), &w, &h));
    EXPECT_EQ(w, 4);
    const Bytes got = Take(ReadGIF(gif.data(), gif.size(), &w, &h, false), &w, &h);
    ASSERT_EQ(got.size(), 32u);
    for (size_t i = 0; i < spec.raster.size(); ++i) {
        EXPECT_EQ(got[4 * i + 3], spec.raster[i] == 7 ? 0 : 255) << "pixel " << i;
        if (spec.raster[i] != 7) {
            EXPECT_EQ(got[4 * i], 10 * spec.raster[i]);
        }
    }

    // Bleed gives a transparent pixel its opaque neighbours' average colour.
    const Bytes bled = Take(ReadGIF(gif.data(), gif.size(), &w, &h, true), &w, &h);
    EXPECT_EQ(bled[3], 0);
    EXPECT_EQ(bled[0], (10 * 1 + 10 * 3) / 2) << "neighbours 1 and 3 of pixel 0";

    // A first image smaller than the screen, with indexes past an 8-entry
    // local map: placed at its position, the rest transparent, no overread.
    GifSpec small;
    small.screenWidth = small.screenHeight = 3;
    small.left = 1;
    small.top = 1;
    small.width = small.height = 2;
    small.raster = {1, 200, 2, 3};
    small.localMap = true;
    const Bytes placed = MakeGif(small);
    const Bytes out = Take(ReadGIF(placed.data(), placed.size(), &w, &h, false), &w, &h);
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[3], 0) << "outside the image";
    EXPECT_EQ(out[4 * 4], 10) << "index 1 at (1, 1)";
    EXPECT_EQ(Bytes(out.begin() + 4 * 5, out.begin() + 4 * 6), (Bytes{0, 0, 0, 255})) << "index past the map";
}

TEST_F(ImageDecodeTest, DdsHeaders)
{
    int32_t w = 0, h = 0, mips = 0, format = -5, e1 = 0, e2 = 0;
    Bytes dds = MakeDds(8, 4, 1, "DXT1", 0, 64);
    EXPECT_FALSE(DDS_GetInfo(dds.data(), dds.size(), &w, &h, &mips, &format, &e1, &e2));

    dds = MakeDds(8, 4, 1, "DX10", 28, 16);
    EXPECT_TRUE(DDS_GetInfo(dds.data(), dds.size(), &w, &h, &mips, &format, &e1, &e2));
    EXPECT_EQ(format, -5) << "a DXGI format other than BC7 leaves the format";
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    size_t length = 0;
    void* copy = DDS_CopyData(dds.data(), dds.size(), &length);
    EXPECT_EQ(length, 16u) << "after the 148-byte header";
    MemoryManager_Free(copy);

    dds = MakeDds(8, 8, 2, "DX10", 98, 4 * 16 + 16);
    EXPECT_TRUE(DDS_GetInfo(dds.data(), dds.size(), &w, &h, &mips, &format, nullptr, nullptr));
    EXPECT_EQ(format, DDS_FORMAT_BC7);
    EXPECT_EQ(mips, 2);

    dds = MakeDds(3, 5, 0, "\xFF\xFF\xFF\xFF", 0, 0);
    EXPECT_TRUE(DDS_GetInfo(dds.data(), dds.size(), &w, &h, &mips, &format, &e1, &e2));
    EXPECT_EQ(format, DDS_FORMAT_RAW);
    EXPECT_EQ(e1, 0x1111);
    EXPECT_EQ(e2, 0x2222);

    // BC3 levels of 8 x 8 and 4 x 4 take 4 + 1 blocks of 16 bytes.
    dds = MakeDds(8, 8, 2, "DXT5", 0, 80);
    EXPECT_TRUE(DDS_GetInfo(dds.data(), dds.size(), &w, &h, &mips, &format, nullptr, nullptr));
    EXPECT_EQ(format, DDS_FORMAT_BC3);
    dds.pop_back();
    EXPECT_FALSE(DDS_GetInfo(dds.data(), dds.size(), &w, &h, &mips, &format, nullptr, nullptr))
        << "data shorter than its levels";
}

TEST_F(ImageDecodeTest, TheTableDispatchesByTheFirstBytes)
{
    const ImageDecoders& d = Images_Decoders();
    const Bytes png = MakeRgbaPng(5, 3), jpeg = MakeJpeg(6, 2, 3, 9), page = EncodePage(2, 2, {1, 1, 2, 2});
    GifSpec spec;
    spec.screenWidth = 2;
    spec.screenHeight = 1;
    spec.raster = {1, 2};
    const Bytes gif = MakeGif(spec);
    const struct {
        const Bytes* data;
        ImageKind kind;
        int32_t width, height;
    } cases[] = {{&png, IMAGE_KIND_PNG, 5, 3},
                 {&jpeg, IMAGE_KIND_JPEG, 6, 2},
                 {&gif, IMAGE_KIND_GIF, 2, 1},
                 {&page, IMAGE_KIND_PAGE, 2, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.kindOf(c.data->data(), c.data->size()), c.kind);
        int32_t w = 0, h = 0;
        EXPECT_TRUE(d.headerSize(c.data->data(), c.data->size(), &w, &h)) << c.kind;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        uint32_t* pixels = d.decodeRGBA(c.data->data(), c.data->size(), 1, &w, &h);
        ASSERT_NE(pixels, nullptr) << c.kind;
        EXPECT_EQ(w, c.width);
        MemoryManager_Free(pixels);
    }
    const Bytes dds = MakeDds(4, 4, 1, "DXT5", 0, 16);
    EXPECT_EQ(d.kindOf(dds.data(), dds.size()), IMAGE_KIND_DDS);
    const Bytes raw = {'R', 'A', 'W', ' ', 1, 0, 0, 0};
    EXPECT_EQ(d.kindOf(raw.data(), raw.size()), IMAGE_KIND_RAW);
    const Bytes junk = {1, 2, 3, 4, 5};
    EXPECT_EQ(d.kindOf(junk.data(), junk.size()), IMAGE_KIND_UNKNOWN);
    int32_t w = 0, h = 0;
    EXPECT_EQ(d.decodeRGBA(junk.data(), junk.size(), 1, &w, &h), nullptr);
}

// Every decoder and header reader on damaged data: cut at every header
// field, a broken magic, sizes beyond the limits. Each must fail cleanly.
TEST_F(ImageDecodeTest, DamagedInputsFailCleanly)
{
    std::vector<std::pair<std::string, Bytes>> inputs;
    auto cuts = [&](const std::string& name, const Bytes& whole, std::initializer_list<size_t> lengths) {
        for (size_t n : lengths) inputs.push_back({name + " cut at " + std::to_string(n), Bytes(whole.begin(), whole.begin() + std::min(n, whole.size()))});
    };
    const Bytes png = MakeRgbaPng(16, 16);
    // Signature, IHDR length and type, width, height, depth and types, CRC, data.
    cuts("png", png, {0, 4, 8, 12, 16, 20, 24, 26, 29, 33, 40, png.size() - 13});
    Bytes badPng = png;
    badPng[1] = 'X';
    inputs.push_back({"png bad magic", badPng});
    Bytes hugePng = png;
    for (int i = 16; i < 24; ++i) hugePng[i] = i % 4 == 0 ? 0 : 0xFF;  // 0x00FFFFFF x 0x00FFFFFF
    inputs.push_back({"png huge", hugePng});

    const Bytes jpeg = MakeJpeg(16, 16, 3, 50);
    cuts("jpeg", jpeg, {0, 2, 3, 4, 20, 100, 200, jpeg.size() / 2, jpeg.size() - 2});
    Bytes badJpeg = jpeg;
    badJpeg[1] = 0x00;
    inputs.push_back({"jpeg bad magic", badJpeg});

    GifSpec spec;
    spec.screenWidth = spec.screenHeight = 8;
    spec.raster.assign(64, 3);
    spec.transparent = 3;
    const Bytes gif = MakeGif(spec);
    cuts("gif", gif, {0, 3, 6, 8, 10, 11, 13, 20, 40, gif.size() - 1});
    Bytes hugeGif = gif;
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = 0xFF;
    inputs.push_back({"gif huge screen", hugeGif});
    Bytes badCodes = gif;
    for (size_t i = badCodes.size() - 12; i < badCodes.size() - 2; ++i) badCodes[i] = 0xFF;
    inputs.push_back({"gif bad codes", badCodes});

    const Bytes dds = MakeDds(8, 8, 1, "DXT5", 0, 64);
    cuts("dds", dds, {0, 4, 8, 16, 20, 32, 80, 84, 88, 127, 128, 140});
    Bytes hugeDds = MakeDds(0xFFFFFFFF, 0xFFFFFFFF, 1, "DXT5", 0, 64);
    inputs.push_back({"dds huge", hugeDds});

    const Bytes page = EncodePage(4, 4, std::vector<uint32_t>(16, 0x11223344));
    cuts("fioq", page, {0, 4, 6, 8, 11, 12, 13, page.size() - 1});
    inputs.push_back({"fioq huge", PageImage(65535, 65535, {0x7F, 0xFF})});
    const Bytes packed = PackPage(page);
    cuts("2zoq", packed, {0, 4, 8, 12, 16, packed.size() - 1});
    inputs.push_back({"2zoq stated too large", PackPage(page, 0xFFFFFFF0)});

    const ImageDecoders& d = Images_Decoders();
    for (const auto& [name, data] : inputs) {
        SCOPED_TRACE(name);
        const void* p = data.empty() ? nullptr : data.data();
        int32_t w = 0, h = 0, mips = 0, format = 0;
        uint32_t* pixels = d.decodeRGBA(p, data.size(), 1, &w, &h);
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        MemoryManager_Free(pixels);
        EXPECT_EQ(PNG_DecodeToBlock(p, data.size(), 1, &w, &h), nullptr);
        EXPECT_EQ(ReadGIF(p, data.size(), &w, &h, true), nullptr);
        EXPECT_EQ(ReadQOI(p, data.size(), &w, &h), nullptr);
        EXPECT_EQ(JPEG_DecodeQuiet(p, data.size(), &w, &h, nullptr, 0), nullptr);
        EXPECT_FALSE(DDS_GetInfo(p, data.size(), &w, &h, &mips, &format, nullptr, nullptr));
        d.headerSize(p, data.size(), &w, &h);  // may read a size; must not read past the data
    }
}

}  // namespace
