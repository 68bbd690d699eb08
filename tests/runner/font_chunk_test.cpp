// The fonts of a data file: both entry layouts, the glyph records read in
// place with their kerning, empty slots, name look-up, restoring a replaced
// or deleted slot, and a corrupt glyph offset ending the load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/fonts/font.h"
#include "assets/fonts/font_table.h"
#include "runner/runner_test_support.h"

namespace {

using brennik::datafile::ChunkPlace;
using brennik::datafile::DataFileWriter;
using brennik::datafile::FontEntryFields;
using brennik::datafile::FontGlyphFields;
using brennik::test::ReadU32;
using brennik::test::RunnerTest;
using brennik::test::SmallGame;
using brennik::test::WriteU32;

class FontChunkTest : public RunnerTest {
protected:
    void TearDown() override
    {
        Font_FreeAll();
        RunnerTest::TearDown();
    }

    static FontEntryFields Entry(const std::string& name)
    {
        FontEntryFields f;
        f.name = name;
        f.typeface = "Face";
        f.size = -14.5f;
        f.bold = true;
        f.first = 65;
        f.charset = 1;
        f.antialias = 3;
        f.last = 66;
        f.ascenderOffset = 2;
        f.ascender = 11;
        f.glyphs = {FontGlyphFields{65, 0, 0, 8, 12, 9, 0, 0, {}},
                    FontGlyphFields{66, 10, 0, 7, 15, 8, 1, 0, {{65, -2}, {70, 3}}}};
        return f;
    }
};

TEST_F(FontChunkTest, BothLayoutsLoadTheirFonts)
{
    for (uint8_t version : {17, 16}) {
        SCOPED_TRACE(static_cast<int>(version));
        DataFileWriter w = SmallGame();
        w.header.version = version;
        w.AddTexturePageEntry(0);
        FontEntryFields f = Entry("fnt_main");
        f.pageEntry = 0;
        w.AddFont(f);
        w.AddFontGap();
        w.AddFont(Entry("fnt_main"));
        ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);

        ASSERT_EQ(Font_Count(), 3);
        EXPECT_EQ(Font_ChunkCount(), 3);
        EXPECT_FALSE(Font_Exists(1));
        EXPECT_EQ(Font_Find("fnt_main"), 0) << "the lowest index of a shared name";
        CFontBK* font = Font_Lookup(0);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->m_name, "Face");
        EXPECT_TRUE(font->m_bold);
        EXPECT_EQ(font->m_first, 65);
        EXPECT_EQ(font->m_charset, 1);
        EXPECT_EQ(font->m_antialias, 2);
        EXPECT_EQ(font->m_last, 66);
        EXPECT_NE(font->m_pageEntry, nullptr);
        EXPECT_EQ(font->m_lineHeight, 15) << "0 becomes the tallest glyph";
        EXPECT_EQ(font->GetKernedAdvance('A', 'B'), 8 - 2);
        EXPECT_EQ(font->GetKernedAdvance('F', 'B'), 8 + 3);
        if (version >= 17) {
            EXPECT_FLOAT_EQ(font->m_size, 14.5f) << "a negative size reads back positive";
            EXPECT_EQ(font->m_ascender, 11);
            EXPECT_EQ(font->m_ascenderOffset, 2);
        } else {
            EXPECT_FLOAT_EQ(font->m_size, -14.0f);
            EXPECT_EQ(font->m_ascender, 0);
            EXPECT_EQ(font->m_ascenderOffset, 0);
        }
    }
}

TEST_F(FontChunkTest, LineHeightAndSdfSpreadOfTheCurrentLayout)
{
    DataFileWriter w = SmallGame();
    w.header.version = 17;
    FontEntryFields f = Entry("fnt_sdf");
    f.lineHeight = 30;
    f.sdfSpread = 6;
    w.AddFont(f);
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    EXPECT_EQ(Font_Lookup(0)->m_lineHeight, 30);
    EXPECT_TRUE(Font_Lookup(0)->m_sdfEnabled);
    EXPECT_EQ(Font_Lookup(0)->m_sdfSpread, 6);
}

TEST_F(FontChunkTest, RestoreNeverBringsBackADestroyedFont)
{
    DataFileWriter w = SmallGame();
    w.header.version = 17;
    w.AddFont(Entry("fnt_a"));
    w.AddFont(Entry("fnt_b"));
    ASSERT_EQ(Load(w).outcome, LoadOutcome::Ok);
    CFontBK* original = Font_Lookup(1);
    ASSERT_TRUE(Font_Delete(0));
    Font_Restore(0);
    EXPECT_FALSE(Font_Exists(0));
    Font_Restore(1);
    EXPECT_EQ(Font_Lookup(1), original) << "an untouched slot keeps its font";
    Font_Restore(5);
    EXPECT_EQ(Font_Count(), 2);
}

TEST_F(FontChunkTest, CorruptFieldsEndTheLoad)
{
    struct Case {
        uint32_t at;  // inside the first entry
        uint32_t value;
        const char* expected;
    } cases[] = {
        {60, 0x7FFFFFF0u, "Error on load\nBad font glyph offset in chunk FONT\n"},
        {56, 0x10000000u, "Error on load\nBad font glyph count in chunk FONT\n"},
        {28, 0x7FFFFFF0u, "Error on load\nBad font page entry in chunk FONT\n"},
        {0, 0xFFFFFFF0u, "Error on load\nBad font name in chunk FONT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DataFileWriter w = SmallGame();
        w.header.version = 17;
        w.AddFont(Entry("fnt_bad"));
        w.Damage("FONT", [&](std::vector<uint8_t>& f, const ChunkPlace& p) {
            WriteU32(f, ReadU32(f, p.payload + 4) + c.at, c.value);
        });
        const LoadResult result = Load(w);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, c.expected);
    }
    // A glyph whose kerning pairs run past the chunk.
    DataFileWriter w = SmallGame();
    w.header.version = 17;
    w.AddFont(Entry("fnt_bad"));
    w.Damage("FONT", [](std::vector<uint8_t>& f, const ChunkPlace& p) {
        const uint32_t entry = ReadU32(f, p.payload + 4);
        const uint32_t glyph = ReadU32(f, entry + 64);
        f[glyph + 16] = 0xFF;
        f[glyph + 17] = 0x3F;
    });
    EXPECT_EQ(Load(w).fatalText, "Error on load\nBad font glyph kerning in chunk FONT\n");
}

}  // namespace
