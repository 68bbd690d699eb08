// Text items laid out on a hand-made font (every advance 10, line height 20):
// paragraphs framed and unframed, both wrap modes, justification and
// collapsed spaces.
#include "assets/fonts/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"

namespace brennik::test {
namespace {

class TextLayoutTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        UseFont(HandFont(Letters("abcd ")));
    }
    void TearDown() override
    {
        TextItemLines_Free(&list);
        FontTest::TearDown();
    }
    struct Line {
        std::u32string text;
        float y;
        float xOffset;
        float gap;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> Layout(const char* text, int32_t frameWidth, int32_t alignment, bool framed, int32_t wrap,
                             float paragraphSpacing = 0)
    {
        GR_Text_LayoutLines(text, &list, frameWidth, 0x7FFFFFFF, alignment, framed, wrap, 0, 0, paragraphSpacing,
                            &width, &height);
        std::vector<Line> lines;
        for (const TextItemLine* l = list.first; l != nullptr; l = l->next) {
            std::u32string s;
            for (const uint32_t* p = l->text; *p != 0; ++p) s += static_cast<char32_t>(*p);
            lines.push_back({s, l->y, l->xOffset, l->justifyGap});
        }
        EXPECT_EQ(list.count, static_cast<int32_t>(lines.size()));
        return lines;
    }
    TextItemLineList list{};
    float width = -1, height = -1;
};

TEST_F(TextLayoutTest, ParagraphSpacingSeparatesOnlyFramedParagraphs)
{
    auto lines = Layout("ab\ncd", 0x7FFFFFFF, 0, false, 0, 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].y, 0);
    EXPECT_FLOAT_EQ(lines[1].y, 20);
    EXPECT_FLOAT_EQ(height, 40);
    lines = Layout("ab\ncd", 1000, 0, true, 0, 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1].y, 30);
    EXPECT_FLOAT_EQ(height, 50);
    lines = Layout("ab\n\ncd", 1000, 0, true, 0, 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1].y, 60) << "an empty paragraph adds a line and its spacing";
}

TEST_F(TextLayoutTest, WrapModesForAWordWiderThanTheFrame)
{
    auto lines = Layout("aaaaaaaaa", 30, 0, true, 1);
    EXPECT_EQ(lines, (std::vector<Line>{{U"aaa", 0, 0, 0}, {U"aaa", 20, 0, 0}, {U"aaa", 40, 0, 0}}));
    lines = Layout("aaaaaaaaa", 30, 0, true, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(width, 90) << "the out width reports the overflow";
    lines = Layout("ab aaaaaaaaa", 30, 0, true, 1);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, U"ab");
}

TEST_F(TextLayoutTest, JustifyLeavesLastAndSingleWordLinesAlone)
{
    const auto lines = Layout("ab cd ab cd\nabcd", 65, 3, true, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, U"ab cd");
    EXPECT_FLOAT_EQ(lines[0].gap, (65 - 50) / 1.0f);
    EXPECT_FLOAT_EQ(lines[1].gap, 0) << "last line of its paragraph";
    EXPECT_FLOAT_EQ(lines[2].gap, 0) << "one word";
    const auto right = Layout("ab", 65, 2, true, 0);
    EXPECT_FLOAT_EQ(right[0].xOffset, 45);
}

TEST_F(TextLayoutTest, RunsOfSpacesCollapseWhenFramed)
{
    EXPECT_EQ(Layout("ab   cd", 1000, 0, true, 0)[0].text, U"ab cd");
    EXPECT_EQ(Layout("ab   cd", 1000, 0, false, 0)[0].text, U"ab   cd");
    float w = 0, h = 0;
    GR_Text_MeasureWithFont("ab\ncd", 0, 0, 0, 0, &w, &h);
    EXPECT_FLOAT_EQ(w, 20);
    EXPECT_FLOAT_EQ(h, 40);
}

}  // namespace
}  // namespace brennik::test
