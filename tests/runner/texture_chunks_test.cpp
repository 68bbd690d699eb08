// The texture chunks of a data file: pages from "TXTR", the 22-byte "TPAG"
// entries that scripts may then name, and the embedded images of "EMBI"
// with the fallback page among them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/texture_pages.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/texture_formats.h"
#include "runner/runner_test_support.h"

namespace {

using brennik::datafile::DataFileWriter;
using brennik::datafile::TexturePageEntryFields;
using brennik::test::RunnerTest;
using brennik::test::SmallGame;

class TextureChunksTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        GR_Texture_FreeAll();
    }
    void TearDown() override
    {
        GR_Texture_FreeAll();
        RunnerTest::TearDown();
    }

    // A "RAW " image of opaque pixels.
    static std::vector<uint8_t> Raw(uint32_t width, uint32_t height)
    {
        std::vector<uint8_t> blob(kRawHeaderBytes + size_t{width} * height * 4, 0xFF);
        const uint32_t words[4] = {kImageMagicRaw, width, height, 0};
        std::memcpy(blob.data(), words, sizeof words);
        return blob;
    }

    // The loaded entry at a position of the "TPAG" chunk.
    const TexturePageEntry* LoadedEntry(const DataFileWriter& w, int32_t count, int32_t index) const
    {
        const uint32_t at = w.Places().at("TPAG").payload + DataFileWriter::TexturePageEntryLocal(count, index);
        return reinterpret_cast<const TexturePageEntry*>(m_file.data() + at);
    }

    // A game with a page loaded later (0), the fallback image's page (1) and
    // an entry on each.
    static DataFileWriter GameWithFallback(uint32_t embiVersion)
    {
        DataFileWriter w = SmallGame();
        w.AddTexture(64, 32, {}, 0, 2, 7);
        w.AddTexture(4, 4, Raw(4, 4), 1, 3);
        TexturePageEntryFields onMissing{8, 4, 16, 8, 1, 2, 16, 8, 20, 12, 0};
        TexturePageEntryFields fallback{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 1};
        w.AddTexturePageEntry(onMissing);
        w.AddTexturePageEntry(fallback);
        w.AddEmbeddedImage("pt_shape_pixel", -1);
        w.AddEmbeddedImage("engine_fallbacktexture", 1);
        w.SetEmbeddedImageVersion(embiVersion);
        return w;
    }
};

TEST_F(TextureChunksTest, EntriesAreReadInPlaceAndTheFallbackIsFound)
{
    DataFileWriter w = GameWithFallback(1);
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    const TexturePageEntry* missing = LoadedEntry(w, 2, 0);
    const TexturePageEntry* fallback = LoadedEntry(w, 2, 1);
    EXPECT_EQ(missing->sourceX, 8);
    EXPECT_EQ(missing->targetY, 2);
    EXPECT_EQ(missing->boundingWidth, 20);

    // Entries name run-time indexes; scripts' handles to them are known.
    int32_t index = -1;
    const TexturePageEntry* found = nullptr;
    ASSERT_TRUE(GR_Texture_ResolveHandle(TexturePageEntry_Handle(missing), &index, &found));
    EXPECT_EQ(found, missing);
    EXPECT_EQ(index, missing->texture);
    const TextureRecord* later = GR_Texture_GetRecord(missing->texture);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->texture, nullptr);
    EXPECT_EQ(later->width, 64) << "a page without data takes the entry's size";
    EXPECT_FLOAT_EQ(later->inverseHeight, 1.0f / 32);
    EXPECT_EQ(later->mipLevels, 2);
    EXPECT_EQ(later->pageNumber, 7);

    const TextureRecord* image = GR_Texture_GetRecord(fallback->texture);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->texture, nullptr) << "a RAW page gets a device texture";
    EXPECT_EQ(image->deviceWidth, 4);
    EXPECT_NE(image->texture->flags & TEX_MIPS_WANTED, 0u);
    EXPECT_EQ(image->texture->mipCount, 3);

    EXPECT_EQ(EmbeddedImage_Count(), 2);
    EXPECT_EQ(GR_Texture_GetFallbackEntry(), fallback);
    EXPECT_EQ(EmbeddedImage_Find("fallbacktexture", true), fallback);
    EXPECT_EQ(EmbeddedImage_Find("fallbacktexture", false), nullptr) << "exact names only";
    EXPECT_EQ(GR_Texture_GetD3D(missing->texture), nullptr);
    const TextureRecord* drawnWith = GR_Texture_Get(missing->texture, false, false, false, true);
    ASSERT_NE(drawnWith, nullptr);
    EXPECT_EQ(drawnWith->texture, image->texture) << "the page borrows the fallback's texture";

    // A new file: the old entries name nothing.
    const intptr_t oldHandle = TexturePageEntry_Handle(missing);
    ASSERT_EQ(Load(SmallGame()).outcome, LoadOutcome::Ok);
    EXPECT_FALSE(GR_Texture_ResolveHandle(oldHandle, &index, &found));
    EXPECT_EQ(GR_Texture_GetFallbackEntry(), nullptr);
}

TEST_F(TextureChunksTest, AnotherEmbeddedImageVersionIsRefused)
{
    DataFileWriter w = GameWithFallback(2);
    EXPECT_NE(Load(w).outcome, LoadOutcome::Ok);
    EXPECT_EQ(EmbeddedImage_Count(), 0);
    EXPECT_EQ(GR_Texture_GetFallbackEntry(), nullptr);
}

TEST_F(TextureChunksTest, EmbeddedImagesThatDoNotFitAreALoadError)
{
    struct Case {
        const char* what;
        uint32_t at;  // byte of the payload to overwrite
        uint32_t value;
    } cases[] = {
        {"a count past the chunk", 4, 1000},
        {"a name outside the file", 16, 0x7FFFFFF0},
        {"an entry outside the file", 20, 0x7FFFFFF0},
        {"an entry at an odd offset", 20, 0},  // patched below to the entry + 1
    };
    for (const Case& c : cases) {
        DataFileWriter w = GameWithFallback(1);
        w.Damage("EMBI", [&](std::vector<uint8_t>& file, const brennik::datafile::ChunkPlace& place) {
            uint32_t value = c.value;
            if (value == 0) {
                std::memcpy(&value, file.data() + place.payload + c.at, 4);
                value += 1;
            }
            std::memcpy(file.data() + place.payload + c.at, &value, 4);
        });
        EXPECT_EQ(Load(w).outcome, LoadOutcome::Fatal) << c.what;
    }
}

}  // namespace
