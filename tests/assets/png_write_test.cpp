// write_png_file into the save area and into buffers, read back with the
// engine's own PNG reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/images/png_codec.h"
#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/sandbox_test_support.h"
#include "runtime/memory_manager.h"

namespace {

using sandboxtest::SandboxTest;
namespace fs = std::filesystem;

class PngWriteTest : public SandboxTest {};

std::vector<uint32_t> ReadBack(const std::vector<uint8_t>& file, int32_t* width, int32_t* height)
{
    uint32_t* pixels = PNG_DecodeToBlock(file.data(), file.size(), 1, width, height);
    if (pixels == nullptr) return {};
    std::vector<uint32_t> out(pixels, pixels + size_t(*width) * size_t(*height));
    MemoryManager_Free(pixels);
    return out;
}

std::vector<uint8_t> Load(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PngWriteTest, AFileInNewFoldersDecodesToTheSamePixels)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 5 * 3; ++i) pixels.push_back(0x01020304u * (i + 1));
    EXPECT_EQ(write_png_file("shots/today/one.png", pixels.data(), 5, 3, -1), 1);
    const fs::path written = save / "shots" / "today" / "one.png";
    ASSERT_TRUE(fs::exists(written));
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadBack(Load(written), &w, &h), pixels);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);

    // A 1 x 1 image is a valid PNG of one RGBA pixel.
    const uint32_t one = 0x80FF4020;
    EXPECT_EQ(write_png_file("one.png", &one, 1, 1, -1), 1);
    EXPECT_EQ(ReadBack(Load(save / "one.png"), &w, &h), std::vector<uint32_t>{one});
}

TEST_F(PngWriteTest, WithoutANameThePngIsAppendedToTheBuffer)
{
    int32_t index = -1;
    for (int i = 0; i < 4; ++i) index = Buffer_Create(1, buffer_grow, 1);
    ASSERT_EQ(index, 3);
    const uint8_t prefix = 0xAB;
    Buffer_WriteBytesByIndex(3, &prefix, 1);
    const uint32_t pixels[4] = {1, 2, 3, 4};
    const auto before = std::distance(fs::recursive_directory_iterator(root), fs::recursive_directory_iterator());
    EXPECT_EQ(write_png_file(nullptr, pixels, 2, 2, 3), 1);
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), fs::recursive_directory_iterator()), before)
        << "no file is touched";
    IBuffer* buffer = Buffer_GetFromIndex(3);
    ASSERT_NE(buffer, nullptr);
    const std::vector<uint8_t> written(buffer->Data() + 1, buffer->Data() + buffer->UsedSize());
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadBack(written, &w, &h), std::vector<uint32_t>(pixels, pixels + 4));
    EXPECT_EQ(buffer->Data()[0], prefix);
    Buffer_FreeTable();
}

TEST_F(PngWriteTest, RefusedNamesAndEmptyImagesWriteNothing)
{
    const uint32_t pixel = 0;
    EXPECT_EQ(write_png_file("../outside.png", &pixel, 1, 1, -1), 0);
    EXPECT_FALSE(fs::exists(root / "outside.png"));
    EXPECT_EQ(write_png_file(nullptr, &pixel, 0, 1, 3), 0);
    EXPECT_NE(TakeConsole().find("[write_png_file] Error during writing header\n"), std::string::npos);
}

}  // namespace
