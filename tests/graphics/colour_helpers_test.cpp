#include <gtest/gtest.h>

#include "graphics/colour_helpers.h"

namespace {

TEST(ColourHelpers, RgbToHsvAndBack)
{
    struct Case {
        uint32_t colour;
        float hue, saturation, value;
    };
    const Case cases[] = {
        {0x0000FF, 0, 255, 255},    // red
        {0xFF0000, 170, 255, 255},  // blue: 240 degrees
        {0x00FF00, 85, 255, 255},   // green: 120 degrees
        {0x808080, 0, 0, 128},      // grey has no hue or saturation
        {0x000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const HsvColour hsv = Colour_RgbToHsv(c.colour);
        EXPECT_FLOAT_EQ(hsv.hue, c.hue) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(hsv.saturation, c.saturation) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(hsv.value, c.value) << std::hex << c.colour;
        EXPECT_EQ(Colour_HsvToRgb(hsv), c.colour) << std::hex << c.colour;
    }
    EXPECT_EQ(Colour_HsvToRgb({0, 0, 128}), 0x808080u);
    // Hue 255 is a full turn: red again.
    EXPECT_EQ(Colour_HsvToRgb({255, 255, 255}), 0x0000FFu);
    const HsvColour clamped = HsvColour_Set(-4, 300, 100);
    EXPECT_EQ(clamped.hue, 0);
    EXPECT_EQ(clamped.saturation, 255);
    EXPECT_EQ(clamped.value, 100);
}

TEST(ColourHelpers, ChannelArithmetic)
{
    EXPECT_EQ(Colour_Lerp(0x000000, 0xFFFFFF, 0.5f), 0x808080u);  // 127.5 rounds to the even 128
    EXPECT_EQ(Colour_Lerp(0x0000FF, 0xFF0000, 0.0f), 0x0000FFu);
    EXPECT_EQ(Colour_Lerp(0x0000FF, 0xFF0000, 1.0f), 0xFF0000u);
    EXPECT_EQ(Colour_Multiply(0xFF8040, 0x80FFFF), 0x808040u);
    EXPECT_EQ(Colour_AlphaToByte(0.5f), 127);
    EXPECT_EQ(Colour_AlphaToByte(2.0f), 255);
    EXPECT_EQ(Colour_AlphaToByte(-1.0f), 0);
    EXPECT_EQ(Colour_CombineAlpha(0x11223344, 0x80), 0x80223344u);
    ByteTriple triple;
    ByteTriple_Set(&triple, 0x11, 0x22, 0x33);
    EXPECT_EQ(triple.bytes[0], 0x33);
    EXPECT_EQ(ByteTriple_ToColour(triple), 0x332211u);
}

TEST(ColourHelpers, RotatedBoundsIgnoreLeftAndTop)
{
    FloatRect out;
    Rect_RotateBounds(&out, {0, 0, 10, 20}, 5, 10, 90);
    EXPECT_NEAR(out.left, -5, 1e-4);
    EXPECT_NEAR(out.top, 5, 1e-4);
    EXPECT_NEAR(out.right, 15, 1e-4);
    EXPECT_NEAR(out.bottom, 15, 1e-4);
    // The corners turned are always from (0, 0).
    Rect_RotateBounds(&out, {3, 4, 10, 20}, 5, 10, 90);
    EXPECT_NEAR(out.left, -5, 1e-4);
    EXPECT_NEAR(out.right, 15, 1e-4);
    // No turn: a plain copy, left and top included.
    Rect_RotateBounds(&out, {3, 4, 10, 20}, 5, 10, 0.000001f);
    EXPECT_EQ(out.left, 3);
    EXPECT_EQ(out.bottom, 20);
}

}  // namespace
