// Fonts from font files (the system's DejaVu fonts): the font-folder look-up,
// kerning from the TrueType kern table, the glyph cache's cells, eviction,
// growth and SDF switching, and the font table's run-time slots.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/files/font_files.h"
#include "font_test_support.h"
#include "graphics/textures/d3d_texture.h"
#include "runtime/memory_manager.h"

namespace brennik::test {
namespace {

uint32_t s_frame = 1;
uint32_t Frame() { return s_frame; }

class FontFileTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        s_frame = 1;
        Font_SetFrameCounter(&Frame);
    }
    CFontBK* Add(const char* file, float size = 12)
    {
        const int32_t index = Font_AddFromFile(file, size, false, false, 32, 255);
        return Font_Lookup(index);
    }
    // A cache of exactly four cells (2 x 2) on its texture.
    static void FourCells(CFontBK* font)
    {
        font->m_cache.cellWidth = font->m_cache.textureWidth / 2 - 2 * font->m_cache.marginX;
        font->m_cache.cellHeight = font->m_cache.textureHeight / 2 - 2 * font->m_cache.marginY;
        font->CacheReset();
        ASSERT_EQ(font->m_cache.slots.size(), 4u);
    }
    static std::set<uint32_t> Alphas(const CFontBK* font)
    {
        std::set<uint32_t> alphas;
        const auto* pixels = reinterpret_cast<const uint32_t*>(font->m_cache.texture->pixels);
        const size_t n = static_cast<size_t>(font->m_cache.textureWidth) * font->m_cache.textureHeight;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(pixels[i] & 0xFFFFFF, 0xFFFFFFu);
            alphas.insert(pixels[i] >> 24);
        }
        return alphas;
    }
};

TEST_F(FontFileTest, FontFolderLookUpTakesFileNamesOnly)
{
    EXPECT_TRUE(FontFile_Exists("DejaVuSans.ttf"));
    EXPECT_TRUE(FontFile_Exists("DejaVuSans")) << "found through the appended .ttf";
    EXPECT_FALSE(FontFile_Exists("../DejaVuSans.ttf"));
    EXPECT_FALSE(FontFile_Exists("dejavu/DejaVuSans.ttf"));
    EXPECT_FALSE(FontFile_Exists("dejavu")) << "a folder is not a font";
    EXPECT_FALSE(FontFile_Exists(""));
    int32_t length = 0;
    char* data = FontFile_Load("DejaVuSans", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(length, 1000);
    MemoryManager_Free(data);
    EXPECT_EQ(FontFile_Load("../DejaVuSans.ttf", &length), nullptr);
}

TEST_F(FontFileTest, KerningComesFromTheKernTable)
{
    CFontBK* font = Add("DejaVuSans.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsFreeTypeFont());

    // The pair's amount, computed here from the font's own table value.
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Memory_Face(library, font->m_fileData.data(), static_cast<FT_Long>(font->m_fileData.size()), 0,
                                 &face),
              0);
    FT_Set_Char_Size(face, 0, 12 * 64, 96, 96);
    FT_Vector raw;
    ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_UNSCALED,
                             &raw),
              0);
    const int64_t m = (static_cast<int64_t>(raw.x) * face->size->metrics.x_scale + 0x8000) >> 16;
    const auto amount = static_cast<int32_t>((m + 32) >> 6);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    ASSERT_NE(amount, 0);
    EXPECT_EQ(font->GetKernedAdvance('A', 'V'), font->GetAdvance('V') + amount);
    EXPECT_EQ(font->GetKernedAdvance(-1, 'V'), font->GetAdvance('V'));

    CFontBK* mono = Add("DejaVuSansMono.ttf");
    ASSERT_NE(mono, nullptr);
    for (const Glyph* g : mono->m_glyphs) ASSERT_EQ(g->kerningCount, 0) << g->character;
}

TEST_F(FontFileTest, TableSlotsNamesAndFailures)
{
    const int32_t n = Font_Count();
    EXPECT_EQ(Font_AddFromFile("DejaVuSans.ttf", 10, false, false, 32, 127), n);
    FontConsole().clear();
    EXPECT_EQ(Font_AddFromFile("no_such_font.ttf", 10, false, false, 32, 127), -1);
    EXPECT_NE(FontConsole().find("FreeType :: unable to find font file no_such_font.ttf\n"), std::string::npos);
    EXPECT_EQ(Font_AddFromFile("DejaVuSansMono", 10, true, false, 32, 127), n + 1);
    EXPECT_STREQ(Font_GetName(n), ("__newfont" + std::to_string(n)).c_str());
    EXPECT_STREQ(Font_GetName(n + 1), ("__newfont" + std::to_string(n + 1)).c_str());
    EXPECT_EQ(Font_Lookup(n + 1)->m_name, "DejaVuSansMono");
    EXPECT_GT(Font_Lookup(n)->m_last, 255) << "the last character is the file's";
    EXPECT_TRUE(Font_Delete(n));
    EXPECT_FALSE(Font_Exists(n));
    EXPECT_STREQ(Font_GetName(n), "<undefined>");
    EXPECT_EQ(Font_Count(), n + 2) << "deleting empties the slot only";
    EXPECT_FALSE(Font_Delete(n));
}

TEST_F(FontFileTest, FullCacheEvictsTheOldestAndFlushesFirst)
{
    CFontBK* font = Add("DejaVuSans.ttf");
    ASSERT_NE(font, nullptr);
    FourCells(font);
    const auto line = U32(U"abcd");
    font->Draw(0, 0, line.data(), 0xFFFFFF, 1);
    const Glyph* a = font->GetGlyph('a', false);
    ASSERT_NE(a->x, -1);
    recorder.events.clear();
    const int before = recorder.submissions;
    const auto fifth = U32(U"e");
    font->Draw(100, 0, fifth.data(), 0xFFFFFF, 1);
    EXPECT_EQ(a->x, -1) << "the first glyph lost its cell";
    EXPECT_EQ(a->y, -1);
    EXPECT_GT(recorder.submissions, before) << "its quads went out before the cell changed";
    EXPECT_NE(font->GetGlyph('e', false)->x, -1);

    // In a later frame the cell is taken without a flush.
    s_frame = 2;
    const int later = recorder.submissions;
    const auto another = U32(U"f");
    font->Draw(0, 30, another.data(), 0xFFFFFF, 1);
    VertexBuilder_ReturnVerts(0);
    EXPECT_EQ(recorder.submissions, later);
}

TEST_F(FontFileTest, WiderGlyphsGrowTheCellsAndEmptyTheCache)
{
    CFontBK* font = Add("DejaVuSans.ttf");
    ASSERT_NE(font, nullptr);
    font->m_cache.cellWidth = font->m_cache.cellHeight = 2;
    font->CacheReset();
    const Glyph* i = font->GetGlyph('.', true);
    const int32_t cellAfterDot = font->m_cache.cellWidth;
    ASSERT_NE(i->x, -1);
    font->GetGlyph('W', true);
    EXPECT_GT(font->m_cache.cellWidth, cellAfterDot);
    EXPECT_EQ(i->x, -1) << "growing the cells emptied the cache";
}

TEST_F(FontFileTest, GlyphTooLargeForTheTextureIsReportedAndNotDrawn)
{
    Font_SetTexturePageSize(8);
    CFontBK* font = Add("DejaVuSans.ttf", 24);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_cache.textureWidth, 8);
    FontConsole().clear();
    const auto line = U32(U"W");
    font->Draw(0, 0, line.data(), 0xFFFFFF, 1);
    EXPECT_NE(FontConsole().find("ERROR: Font cache too small for font glyph - cache size is 8x8, glyph bounds are 0,0 to"),
              std::string::npos);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(font->GetGlyph('W', false)->x, -1);
}

TEST_F(FontFileTest, CacheSizeStaysInsideTheTextureLimits)
{
    const int32_t largest = GetMaxTextureSize();
    for (int32_t configured : {100000, -5, 0, 46341, 2147483647}) {
        const int32_t side = Font_CacheTextureSize(configured, 20, 20, 100000);
        EXPECT_GE(side, 1) << configured;
        EXPECT_LE(side, largest) << configured;
    }
    EXPECT_EQ(Font_CacheTextureSize(1024, 20, 20, 10), 128) << "halved while more than four cells per glyph";
    Font_SetTexturePageSize(-5);
    CFontBK* font = Add("DejaVuSansMono.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_cache.textureWidth, 1);
}

TEST_F(FontFileTest, MonochromeGlyphsHaveOnlyFullOrNoAlpha)
{
    Font_SetAddAntialias(false);
    CFontBK* mono = Add("DejaVuSans.ttf");
    ASSERT_NE(mono, nullptr);
    const auto line = U32(U"Agj@");
    mono->Draw(0, 0, line.data(), 0xFFFFFF, 1);
    EXPECT_EQ(Alphas(mono), (std::set<uint32_t>{0, 255}));

    Font_SetAddAntialias(true);
    CFontBK* smooth = Add("DejaVuSans.ttf");
    smooth->Draw(0, 0, line.data(), 0xFFFFFF, 1);
    EXPECT_GT(Alphas(smooth).size(), 2u);
}

TEST_F(FontFileTest, SdfSwitchesEmptyTheCacheOnlyWhenTheModeChanges)
{
    CFontBK* font = Add("DejaVuSans.ttf");
    ASSERT_NE(font, nullptr);
    const Glyph* a = font->GetGlyph('a', true);
    ASSERT_NE(a->x, -1);
    font->SetSDF(true);
    EXPECT_EQ(a->x, -1);
    font->GetGlyph('a', true);
    ASSERT_NE(a->x, -1);
    font->SetSDF(true);
    EXPECT_NE(a->x, -1) << "already on";
    font->SetSDF(false);
    font->GetGlyph('a', true);
    font->SetSDFSpread(12);
    EXPECT_NE(a->x, -1) << "a spread change with SDF off keeps the cells";
    font->SetSDF(true);
    EXPECT_EQ(a->x, -1);
}

}  // namespace
}  // namespace brennik::test
