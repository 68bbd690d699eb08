#include "graphics/colour_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

float Clamp255(float v) { return std::clamp(v, 0.0f, 255.0f); }

uint32_t ToByte(float channel)
{
    float v = std::trunc(channel * 255.0f + 0.5f);
    if (v > 254.0f) return 255;
    if (v < 0.0f) return 0;
    return static_cast<uint32_t>(v);
}

}  // namespace

int32_t Colour_AlphaToByte(float alpha) { return static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f); }

uint32_t Colour_CombineAlpha(uint32_t colour, uint32_t alphaByte) { return (alphaByte << 24) | (colour & 0xFFFFFFu); }

uint32_t Colour_CombineAlphaByte(uint32_t colour, uint8_t alphaByte)
{
    return Colour_CombineAlpha(colour, alphaByte);
}

uint32_t Colour_Lerp(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float v = static_cast<float>(Channel(a, shift)) * (1.0f - t) + static_cast<float>(Channel(b, shift)) * t;
        out |= (static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(v))) & 0xFFu) << shift;
    }
    return out;
}

uint32_t Colour_LerpRGB(uint32_t a, uint32_t b, float t) { return Colour_Lerp(a, b, t); }

uint32_t Colour_Multiply(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) out |= (Channel(a, shift) * Channel(b, shift) / 255u) << shift;
    return out;
}

HsvColour Colour_RgbToHsv(uint32_t colour)
{
    const float r = static_cast<float>(Channel(colour, 0)) / 255.0f;
    const float g = static_cast<float>(Channel(colour, 8)) / 255.0f;
    const float b = static_cast<float>(Channel(colour, 16)) / 255.0f;
    const float max = std::max({r, g, b}), min = std::min({r, g, b});
    const float delta = max - min;
    float hue = 0, saturation = 0;
    if (max != 0.0f) {
        saturation = delta / max;
        if (saturation != 0.0f) {
            if (r == max) hue = (g - b) * 60.0f / delta;
            else if (g == max) hue = (b - r) * 60.0f / delta + 120.0f;
            else hue = (r - g) * 60.0f / delta + 240.0f;
            if (hue < 0.0f) hue += 360.0f;
        }
    }
    return {Clamp255(hue * 255.0f / 360.0f), Clamp255(saturation * 255.0f), Clamp255(max * 255.0f)};
}

HsvColour HsvColour_Set(float hue, float saturation, float value)
{
    return {Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

uint32_t Colour_HsvToRgb(const HsvColour& hsv)
{
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float red = v, green = v, blue = v;
    if (s != 0.0f) {
        h /= 60.0f;
        const int i = static_cast<int>(std::trunc(h));
        const float f = h - static_cast<float>(i);
        const float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
        switch (i) {
        case 0: red = v, green = t, blue = p; break;
        case 1: red = q, green = v, blue = p; break;
        case 2: red = p, green = v, blue = t; break;
        case 3: red = p, green = q, blue = v; break;
        case 4: red = t, green = p, blue = v; break;
        default: red = v, green = p, blue = q; break;
        }
    }
    return ToByte(red) | (ToByte(green) << 8) | (ToByte(blue) << 16);
}

void ByteTriple_Set(ByteTriple* triple, uint8_t red, uint8_t green, uint8_t blue)
{
    triple->bytes[0] = blue;
    triple->bytes[1] = green;
    triple->bytes[2] = red;
}

uint32_t ByteTriple_ToColour(const ByteTriple& triple)
{
    return (uint32_t{triple.bytes[0]} << 16) | (uint32_t{triple.bytes[1]} << 8) | triple.bytes[2];
}

void Rect_RotateBounds(FloatRect* out, const FloatRect& rect, float pivotX, float pivotY, float angle)
{
    if (std::fabs(static_cast<double>(angle)) <= 0.00001) {
        *out = rect;
        return;
    }
    const double a = static_cast<double>(angle) * 3.1415927410125732 / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    const double px = pivotX, py = pivotY;
    const double xs[4] = {0, rect.right, 0, rect.right}, ys[4] = {0, 0, rect.bottom, rect.bottom};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        const double x = px + (xs[k] - px) * c - (ys[k] - py) * s;
        const double y = py + (xs[k] - px) * s + (ys[k] - py) * c;
        if (k == 0 || x < minX) minX = x;
        if (k == 0 || y < minY) minY = y;
        if (k == 0 || x > maxX) maxX = x;
        if (k == 0 || y > maxY) maxY = y;
    }
    *out = {static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX), static_cast<float>(maxY)};
}
