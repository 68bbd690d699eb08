// Small pure functions on packed colours (0xBBGGRR, with alpha 0xAABBGGRR)
// and rectangles, shared by the drawing built-ins, particles and UI layers.
#pragma once

#include <cstdint>

// Hue, saturation and value, each on a 0..255 scale (hue 255 = 360 degrees).
struct HsvColour {
    float hue = 0;
    float saturation = 0;
    float value = 0;
};

// Three bytes in memory order blue, green, red.
struct ByteTriple {
    uint8_t bytes[3] = {};
};

struct FloatRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Clamped to 0..1, times 255, truncated.
int32_t Colour_AlphaToByte(float alpha);
uint32_t Colour_CombineAlpha(uint32_t colour, uint32_t alphaByte);
uint32_t Colour_CombineAlphaByte(uint32_t colour, uint8_t alphaByte);
// Per channel round(a(1 - t) + bt), ties to even, kept to 8 bits.
uint32_t Colour_Lerp(uint32_t a, uint32_t b, float t);
uint32_t Colour_LerpRGB(uint32_t a, uint32_t b, float t);
// Per channel a x b / 255, truncated.
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
HsvColour Colour_RgbToHsv(uint32_t colour);
// Each clamped to 0..255.
HsvColour HsvColour_Set(float hue, float saturation, float value);
uint32_t Colour_HsvToRgb(const HsvColour& hsv);
void ByteTriple_Set(ByteTriple* triple, uint8_t red, uint8_t green, uint8_t blue);
uint32_t ByteTriple_ToColour(const ByteTriple& triple);
// The bounding box of the rectangle (0, 0)-(right, bottom) turned by the
// angle (degrees) about the pivot; a copy for an angle of (nearly) 0. The
// input's left and top take no part in the turn.
void Rect_RotateBounds(FloatRect* out, const FloatRect& rect, float pivotX, float pivotY, float angle);
