// Text on hand-made fonts: line splitting and wrapping, measuring, alignment,
// and the glyph quads the line drawing writes into the batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"

namespace brennik::test {
namespace {

class TextDrawTest : public FontTest {
protected:
    std::vector<std::u32string> Split(const char* text, int32_t width)
    {
        TextLineList list{};
        GR_Text_SplitLines(text, width, &list);
        std::vector<std::u32string> lines;
        for (const TextLineNode* n = list.first; n != nullptr; n = n->next) {
            std::u32string line;
            for (const uint32_t* p = n->codes; *p != 0; ++p) line += static_cast<char32_t>(*p);
            lines.push_back(line);
        }
        EXPECT_EQ(list.count, static_cast<int32_t>(lines.size()));
        TextLines_Free(&list);
        return lines;
    }
};

TEST_F(TextDrawTest, LineBreakPairsCountOnceAndEmptyTextHasNoLines)
{
    UseFont(HandFont(Letters("ab ")));
    const struct {
        const char* text;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"a\r\nb", {U"a", U"b"}},
        {"a\n\rb", {U"a", U"b"}},
        {"a\n\nb", {U"a", U"", U"b"}},
        {"a\r\n\nb", {U"a", U"", U"b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, -1), c.lines) << c.text;
        EXPECT_EQ(Split(c.text, 1000), c.lines) << c.text << " wrapped";
    }
    EXPECT_EQ(GR_Text_StringHeight("", -1, -1), 0);
    GR_Text_Draw(10, 10, "", -1, -1);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(TextDrawTest, WrappingBreaksAtSpacesAndKeepsLongWordsWhole)
{
    UseFont(HandFont(Letters("ab ")));  // every advance 10
    EXPECT_EQ(Split("aaa bbb", 50), (std::vector<std::u32string>{U"aaa", U"bbb"}));
    EXPECT_EQ(GR_Text_StringWidth("aaa bbb", 50, 0), 30);
    EXPECT_EQ(Split("aaaaaaa b", 30), (std::vector<std::u32string>{U"aaaaaaa", U"b"}));
    EXPECT_EQ(GR_Text_StringWidth("aaaaaaa b", 30, 0), 70) << "the word overflows the width";
    EXPECT_EQ(GR_Text_StringHeight("aaa bbb", -1, 50), 20 + 20);
}

TEST_F(TextDrawTest, NothingFitsInWidthZero)
{
    UseFont(HandFont(Letters("ab ")));
    std::string errors;
    struct Capture : tagIConsole {
        std::string* out;
        void Output(const char* format, ...) override
        {
            char buffer[1024];
            va_list args;
            va_start(args, format);
            std::vsnprintf(buffer, sizeof buffer, format, args);
            va_end(args);
            *out += buffer;
        }
    } capture;
    capture.out = &errors;
    tagIConsole* previous = g_pErrorConsole;
    g_pErrorConsole = &capture;
    const auto lines = Split("ab", 0);
    g_pErrorConsole = previous;
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(errors, "string \"ab\" with width 0 - unable to fit\ncallstack - \n");
}

TEST_F(TextDrawTest, AlignmentMovesTheLines)
{
    UseFont(HandFont(Letters("ab ")));
    GR_Text_SetVAlign(1);
    GR_Text_Draw(100, 100, "a\nb\na", -1, -1);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FLOAT_EQ(boxes[0].top, 100 - 30 - 1) << "middle: 20 / 2 + (20 x 2) / 2";
    EXPECT_FLOAT_EQ(boxes[1].top, 100 - 30 + 20 - 1);
    GR_Text_SetVAlign(0);
    GR_Text_SetHAlign(2);
    GR_Text_Draw(100, 100, "ab", -1, -1);
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].left, 100 - 20 - 1);
    GR_Text_SetHAlign(5);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
    GR_Text_SetVAlign(2);
    EXPECT_EQ(GR_Text_GetVAlign(), 2);
}

TEST_F(TextDrawTest, GlyphQuadsAreOnePixelLargerAndSpacesOnlyAdvance)
{
    std::vector<HandGlyph> glyphs = Letters("ab");
    glyphs.push_back(HandGlyph{' ', 0, 0, 7});
    glyphs[1].offset = 2;
    glyphs[1].yOffset = 3;
    CFontBK* font = UseFont(HandFont(glyphs));
    const auto line = U32(U"a b");
    font->Draw(50, 60, line.data(), 0xFFFFFF, 1);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u) << "the space draws no quad";
    const VertexTexColourPos a0 = Vertex(drawn[0], 0), a2 = Vertex(drawn[0], 2);
    EXPECT_FLOAT_EQ(a0.x, 49);
    EXPECT_FLOAT_EQ(a0.y, 59);
    EXPECT_FLOAT_EQ(a2.x, 49 + 10);
    EXPECT_FLOAT_EQ(a2.y, 59 + 14);
    // Texture: the page entry's source position, the glyph less one pixel.
    EXPECT_FLOAT_EQ(a0.u, (16 + 0 - 1) / 256.0f);
    EXPECT_FLOAT_EQ(a0.v, (4 + 0 - 1) / 64.0f);
    EXPECT_FLOAT_EQ(a2.u, (16 - 1 + 10) / 256.0f);
    const VertexTexColourPos b0 = Vertex(drawn[1], 0);
    EXPECT_FLOAT_EQ(b0.x, 50 + 10 + 7 + 2 - 1);
    EXPECT_FLOAT_EQ(b0.y, 60 + 3 - 1);

    // Distance-field glyphs carry the spread around them.
    font->m_sdfEnabled = true;
    font->m_sdfSpread = 8;
    const auto single = U32(U"a");
    font->Draw(50, 60, single.data(), 0xFFFFFF, 1);
    drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 49 - 8);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).y, 59 - 8);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 2).x - Vertex(drawn[0], 0).x, 10);
}

TEST_F(TextDrawTest, CornerIdsDifferOnlyInTheLowestBits)
{
    CFontBK* font = UseFont(HandFont(Letters("a")));
    GR_Draw_SetCornerIdFlag(true);
    const auto line = U32(U"a");
    font->Draw(0, 0, line.data(), 0x336699, 0.5f);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    const uint32_t corners[4] = {Vertex(drawn[0], 0).colour, Vertex(drawn[0], 1).colour, Vertex(drawn[0], 2).colour,
                                 Vertex(drawn[0], 4).colour};
    for (uint32_t c : corners) EXPECT_EQ(c & ~0x10001u, corners[0] & ~0x10001u);
    EXPECT_NE(corners[0], corners[1]);
    EXPECT_NE(corners[1], corners[2]);
}

TEST_F(TextDrawTest, MissingCharactersUseTheFallbackOrNothing)
{
    std::vector<HandGlyph> glyphs = Letters("ab");
    glyphs[1].kerning = {{'a', 5}};
    glyphs.push_back(HandGlyph{0x25AF, 8, 12, 13});
    CFontBK* withFallback = UseFont(HandFont(glyphs));
    const auto text = U32(U"a\u4E00b");
    EXPECT_EQ(withFallback->TextWidth(text.data(), 0), 10 + 13 + 10);

    glyphs.pop_back();
    auto without = HandFont(glyphs);
    EXPECT_EQ(without->TextWidth(text.data(), 0), 10 + 10) << "nothing added, and b is not kerned against a";
    without->Draw(0, 0, text.data(), 0xFFFFFF, 1);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[1].left, 10 - 1);
    const auto kerned = U32(U"ab");
    without->Draw(0, 0, kerned.data(), 0xFFFFFF, 1);
    EXPECT_FLOAT_EQ(Boxes()[1].left, 10 + 5 - 1);
}

TEST_F(TextDrawTest, LetterSpacingGoesBetweenCharactersOnly)
{
    std::vector<HandGlyph> glyphs = Letters("AB");
    glyphs[0].shift = 7;
    glyphs[1].shift = 9;
    glyphs[1].kerning = {{'A', -2}};
    auto font = HandFont(glyphs);
    font->m_xScale = 1.5f;
    const auto text = U32(U"AB");
    // truncate(7 x 1.5) = 10; + 3 = 13; truncate((9 - 2) x 1.5 + 13) = 23.
    EXPECT_EQ(font->TextWidth(text.data(), 3), 23);
    EXPECT_FLOAT_EQ(font->MeasureRun(text.data(), 2, 3), 7 * 1.5f + 3 + 7 * 1.5f);
}

TEST_F(TextDrawTest, SpriteFontsTakeOneFramePerCharacter)
{
    auto* sprite = new CSprite();
    sprite->m_width = 12;
    sprite->m_height = 16;
    sprite->m_frameCount = 4;
    for (int16_t n = 0; n < 4; ++n) {
        entries.push_back(std::make_unique<TexturePageEntry>(
            TexturePageEntry{static_cast<int16_t>(16 * n), 0, 12, 16, static_cast<int16_t>(n), 0,
                             static_cast<int16_t>(4 + 2 * n), 16, 12, 16, static_cast<int16_t>(page)}));
        TexturePageEntry_Register(entries.back().get());
        sprite->m_frames.push_back(entries.back().get());
    }
    const int32_t index = Sprite_Append(sprite, "spr_font");
    auto font = CFontBK::FromSprite(index, "ab", true, 1);
    ASSERT_TRUE(font->m_valid);
    ASSERT_EQ(font->m_glyphs.size(), 3u);
    EXPECT_EQ(font->m_glyphs[0]->character, ' ');
    EXPECT_EQ(font->m_glyphs[1]->shift, 4 + 1);
    EXPECT_EQ(font->m_glyphs[2]->shift, 6 + 1);
    EXPECT_EQ(font->m_glyphs[0]->shift, 7) << "the space advances as the widest glyph";
    EXPECT_EQ(font->m_glyphs[2]->offset, -1);
    auto longer = CFontBK::FromSprite(index, "abcdefg", false, 0);
    EXPECT_EQ(longer->m_glyphs.size(), 5u) << "four frames, four characters, and the space";
    EXPECT_FALSE(CFontBK::FromSprite(index + 1, "ab", true, 0)->m_valid);
}

}  // namespace
}  // namespace brennik::test
