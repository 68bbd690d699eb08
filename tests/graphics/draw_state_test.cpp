// The draw colour and alpha, the corner colours of textured quads and the
// draw depth.
#include "graphics/draw_state.h"

#include <gtest/gtest.h>

namespace {

class DrawStateTest : public ::testing::Test {
protected:
    void SetUp() override { DrawState_Reset(); }
    void TearDown() override { DrawState_Reset(); }
};

TEST_F(DrawStateTest, ColourAndAlphaShareOnePackedWord)
{
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF000000u) << "opaque black at start";
    GR_Draw_SetColour(0xAB123456u);
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF123456u);
    GR_Draw_SetAlpha(0.5);
    EXPECT_EQ(GR_Draw_GetColour(), 0x7F123456u) << "alpha x 255 truncated";
    EXPECT_DOUBLE_EQ(GR_Draw_GetAlpha(), 127 / 255.0);
    GR_Draw_SetAlpha(3.0);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), 255);
    GR_Draw_SetAlpha(-1.0);
    EXPECT_EQ(GR_Draw_GetColour(), 0x00123456u);
}

TEST_F(DrawStateTest, QuadColoursFollowColourAlphaAndCornerIds)
{
    struct Case {
        uint32_t colour;
        double alpha;
        bool ids;
        uint32_t corners[4];
    } cases[] = {
        {0xFFFFFF, 1.0, false, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {0xFFFFFF, 1.0, true, {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF}},
        {0xFFFFFF, 0.5, false, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}},
        {0xFFFFFF, 0.5, true, {0x7FFEFFFE, 0x7FFEFFFF, 0x7FFFFFFE, 0x7FFFFFFF}},
        {0xFFFFFFFF, 2.0, false, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {0x123456, -1.0, false, {0x00123456, 0x00123456, 0x00123456, 0x00123456}},
        {0x123457, 1.0, true, {0xFF123456, 0xFF123457, 0xFF133456, 0xFF133457}},
    };
    for (const Case& c : cases) {
        GR_Draw_SetCornerIdFlag(c.ids);
        const uint32_t* got = GR_Draw_MakeQuadColours(c.colour, c.alpha);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], c.corners[i]) << std::hex << c.colour << " alpha " << c.alpha << " ids " << c.ids
                                            << " corner " << i;
    }
}

TEST_F(DrawStateTest, TheDepthIsClampedAndTheStartValuesComeBack)
{
    EXPECT_EQ(Depth_Clamp(20000.0f), 16000.0f);
    EXPECT_EQ(Depth_Clamp(-20000.0f), -16000.0f);
    EXPECT_EQ(Depth_Clamp(12.5f), 12.5f);
    Draw_SetCurrentDepth(-99999.0f);
    EXPECT_EQ(Draw_GetCurrentDepth(), -16000.0f);
    EXPECT_EQ(Texture_GetGlobalScale(), 1);
    Texture_SetGlobalScale(4);
    GR_Draw_SetCornerIdFlag(true);
    DrawState_Reset();
    EXPECT_EQ(Draw_GetCurrentDepth(), 0.0f);
    EXPECT_EQ(Texture_GetGlobalScale(), 1);
    EXPECT_FALSE(GR_Draw_GetCornerIdFlag());
}

}  // namespace
