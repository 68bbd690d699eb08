// Text elements as the draw batch records them: a wrapped text that passes
// its frame by more than two pixels is clipped with the stencil frame quad
// drawn before and after its glyphs; one within two pixels is not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/font_test_support.h"
#include "assets/fonts/text_layout.h"
#include "world/draw/text_draw.h"
#include "world/layers/layers.h"

namespace brennik::test {
namespace {

class TextElementDraw : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        UseFont(HandFont(Letters("ab ")));
    }
    // The laid-out width of a text in an unlimited frame.
    float LaidOutWidth(const char* text)
    {
        TextItemLineList list{};
        float w = 0, h = 0;
        GR_Text_LayoutLines(text, &list, 0x7FFFFFFF, 0x7FFFFFFF, 0, true, 0, 0, 0, 0, &w, &h);
        TextItemLines_Free(&list);
        return w;
    }
    // The stencil frame quads among the requests: (count, right edge, bottom edge).
    std::vector<std::vector<float>> FrameQuads()
    {
        VertexBuilder_ReturnVerts(0);
        std::vector<std::vector<float>> quads;
        for (const VertexRequest& r : recorder.requests) {
            if (r.type != PR_TRIANGLESTRIP || r.format != VERTEX_FORMAT_POS_COLOUR || r.count != 4) continue;
            VertexPosColour last;
            std::memcpy(&last, r.vertices.data() + 3 * sizeof last, sizeof last);
            quads.push_back({last.x, last.y});
        }
        recorder.requests.clear();
        return quads;
    }
};

TEST_F(TextElementDraw, AWrappedTextIsClippedOnlyWhenItPassesItsFrameByMoreThanTwoPixels)
{
    const char* text = "abababababababababab";
    const float w = LaidOutWidth(text);
    ASSERT_GT(w, 10.0f);

    CLayerTextElement e;
    e.text = text;
    e.font = 0;
    e.wrap = true;
    e.frameHeight = 50;
    e.frameWidth = w - 1;  // one pixel over: left alone
    Layer_DrawTextElement(CullRect{0, 0, 320, 240}, nullptr, &e);
    EXPECT_FALSE(Text_LastDrawClipped());
    EXPECT_TRUE(FrameQuads().empty());

    e.frameWidth = w - 3;  // three over: clipped to (0, 0)-(w - 2, 51)
    Layer_DrawTextElement(CullRect{0, 0, 320, 240}, nullptr, &e);
    EXPECT_TRUE(Text_LastDrawClipped());
    const std::vector<std::vector<float>> quads = FrameQuads();
    ASSERT_EQ(quads.size(), 2u) << "the frame marked before the glyphs and cleared after them";
    for (const std::vector<float>& q : quads) {
        EXPECT_FLOAT_EQ(q[0], w - 2);
        EXPECT_FLOAT_EQ(q[1], 51.0f);
    }

    // Without wrapping nothing is clipped, however wide.
    e.wrap = false;
    e.frameWidth = 10;
    Layer_DrawTextElement(CullRect{0, 0, 320, 240}, nullptr, &e);
    EXPECT_FALSE(Text_LastDrawClipped());
    EXPECT_TRUE(FrameQuads().empty());
}

}  // namespace
}  // namespace brennik::test
