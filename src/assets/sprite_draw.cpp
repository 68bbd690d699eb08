// Drawing a sprite's frames: choosing the frame, culling against the view,
// and handing bitmap frames to the page-entry quads or the nine-slice path.
// Vector and skeleton frames have no drawing of their own yet and draw
// nothing.
#include <algorithm>
#include <cmath>

#include "assets/sprite.h"
#include "assets/texture_draw.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/matrices.h"
#include "graphics/view_culling.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr const char* kNineSliceRefusal =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

int32_t Wrap(int64_t frame, int32_t count)
{
    int64_t r = frame % count;
    if (r < 0) r += count;
    return static_cast<int32_t>(r);
}

// Whole frame of a real, exactly, also far beyond the range of int32.
int64_t FloorToFrame(double v)
{
    const double f = std::floor(v);
    if (!(f > -9.0e18 && f < 9.0e18)) return 0;
    return static_cast<int64_t>(f);
}

bool Cull(float x, float y, float radius)
{
    if (Draw_SpriteCullOff()) return false;
    return !Sprite_SphereInView(x, y, Draw_GetCurrentDepth(), radius, true);
}

}  // namespace

bool Sprite_SphereInView(float x, float y, float z, float radius, bool useWorld)
{
    float px = x, py = y, pz = z, r = radius;
    if (useWorld) {
        float m[16];
        if (GR_Matrix_Get(MATRIX_WORLD, m)) {
            float s = 0.0f;
            for (int c = 0; c < 3; ++c)
                s = std::max(s, std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]));
            px = x * m[0] + y * m[4] + z * m[8] + m[12];
            py = x * m[1] + y * m[5] + z * m[9] + m[13];
            pz = x * m[2] + y * m[6] + z * m[10] + m[14];
            r = s * radius;
        }
    }
    const Frustum& frustum = GR_UpdateCullFrustum();
    for (const auto& plane : frustum.planes)
        if (plane[0] * px + plane[1] * py + plane[2] * pz + plane[3] < -r) return false;
    return true;
}

int32_t CSprite::WrapFrame(float subimage) const
{
    if (m_frameCount < 1) return -1;
    return Wrap(FloorToFrame(subimage), m_frameCount);
}

// The page entry of a bitmap frame, or null with the missing-page report
// when the frame has none.
static TexturePageEntry* EntryOf(const CSprite& sprite, int32_t frame)
{
    TexturePageEntry* entry =
        frame >= 0 && static_cast<size_t>(frame) < sprite.m_frames.size() ? sprite.m_frames[static_cast<size_t>(frame)] : nullptr;
    if (entry == nullptr) g_pDebugConsole->Output("Error: Texture page for %s is not loaded\n", sprite.m_name ? sprite.m_name : "");
    return entry;
}

static int32_t TextureOf(const CSprite& sprite, int32_t frame)
{
    return frame >= 0 && static_cast<size_t>(frame) < sprite.m_textures.size() ? sprite.m_textures[static_cast<size_t>(frame)] : -1;
}

static void Failed(const CSprite& sprite, const char* code)
{
    g_pDebugConsole->Output("Error attempting to draw sprite %s%s\n", code, sprite.m_name ? sprite.m_name : "");
}

void CSprite::DrawGeneral(float subimage, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                          float alpha) const
{
    if (m_frameCount < 1 || (m_hasSequence && subimage < 0)) return;
    const int32_t frame = WrapFrame(subimage);
    if (m_type != SPRITE_TYPE_SKELETAL) {
        const float radius = std::max(std::fabs(m_maxRadius * xScale), std::fabs(m_maxRadius * yScale));
        if (Cull(x, y, radius)) return;
    }
    if (m_type != SPRITE_TYPE_BITMAP) return;
    if (NineSliceEnabled()) {
        NineSlice_Draw(m_nineSlice.get(), x, y, m_width * xScale, m_height * yScale, angle, colour, alpha, frame, this,
                       false);
        return;
    }
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr && !GR_TPE_DrawGeneral(entry, m_xOrigin, m_yOrigin, x, y, xScale, yScale,
                                                    angle * kDegToRad, colour, alpha))
            Failed(*this, "");
    } else if (!GR_Texture_DrawGeneral(TextureOf(*this, frame), m_xOrigin, m_yOrigin, x, y, xScale, yScale,
                                       angle * kDegToRad, colour, alpha)) {
        Failed(*this, "");
    }
}

void CSprite::DrawSimple(float subimage, float x, float y) const
{
    if (m_frameCount < 1 || (m_hasSequence && subimage < 0)) return;
    const int32_t frame = WrapFrame(subimage);
    if (m_type != SPRITE_TYPE_SKELETAL && Cull(x, y, static_cast<float>(m_maxRadius))) return;
    if (m_type != SPRITE_TYPE_BITMAP) return;
    if (NineSliceEnabled()) {
        NineSlice_Draw(m_nineSlice.get(), x, y, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f,
                       0xFFFFFFFFu, 1.0f, frame, this, false);
        return;
    }
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr && !GR_TPE_DrawAt(entry, x - m_xOrigin, y - m_yOrigin)) Failed(*this, "(7) ");
    } else if (!GR_Texture_DrawAt(TextureOf(*this, frame), x - m_xOrigin, y - m_yOrigin)) {
        Failed(*this, "(6) ");
    }
}

void CSprite::DrawInstanceSimple(float imageIndex, float x, float y) const
{
    if (m_frameCount < 1) return;
    // Truncated, not rounded down: -0.5 is frame 0.
    const double truncated = std::trunc(static_cast<double>(imageIndex));
    const int32_t frame = Wrap(FloorToFrame(truncated), m_frameCount);
    if (m_type != SPRITE_TYPE_SKELETAL && Cull(x, y, static_cast<float>(m_maxRadius))) return;
    if (m_type != SPRITE_TYPE_BITMAP) return;
    if (NineSliceEnabled()) {
        NineSlice_Draw(m_nineSlice.get(), x, y, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f,
                       0xFFFFFFFFu, 1.0f, frame, this, false);
        return;
    }
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr && !GR_TPE_DrawAt(entry, x - m_xOrigin, y - m_yOrigin)) Failed(*this, "(9) ");
    } else if (!GR_Texture_DrawAt(TextureOf(*this, frame), x - m_xOrigin, y - m_yOrigin)) {
        Failed(*this, "(8) ");
    }
}

void CSprite::DrawStretched(float subimage, float x, float y, float width, float height, uint32_t colour,
                            float alpha) const
{
    if (m_frameCount < 1 || !(width > 0) || !(height > 0) || m_width <= 0 || m_height <= 0 ||
        (m_hasSequence && subimage < 0))
        return;
    if (m_type != SPRITE_TYPE_BITMAP) return;
    const int32_t frame = WrapFrame(subimage);
    if (NineSliceEnabled()) {
        NineSlice_Draw(m_nineSlice.get(), x, y, width, height, 0.0f, colour, alpha, frame, this, true);
        return;
    }
    const float xScale = width / static_cast<float>(m_width);
    const float yScale = height / static_cast<float>(m_height);
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr && !GR_TPE_DrawGeneral(entry, 0, 0, x, y, xScale, yScale, 0, colour, alpha))
            Failed(*this, "(10) ");
    } else if (!GR_Texture_DrawGeneral(TextureOf(*this, frame), 0, 0, x, y, xScale, yScale, 0, colour, alpha)) {
        Failed(*this, "(11) ");
    }
}

void CSprite::DrawPart(float subimage, float left, float top, float width, float height, float x, float y,
                       float xScale, float yScale, uint32_t colour, float alpha) const
{
    if (m_type != SPRITE_TYPE_BITMAP || m_frameCount < 1 || (m_hasSequence && subimage < 0)) return;
    if (NineSliceEnabled()) {
        Error_Raise("%s", kNineSliceRefusal);
        return;
    }
    const int32_t frame = WrapFrame(subimage);
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr &&
            !GR_TPE_DrawPart(entry, left, top, width, height, x, y, xScale, yScale, 0, colour, alpha))
            Failed(*this, "(12) ");
    } else if (!GR_Texture_DrawPart(TextureOf(*this, frame), left, top, width, height, x, y, xScale, yScale, 0,
                                    colour, alpha)) {
        Failed(*this, "(13) ");
    }
}

void CSprite::DrawGeneralPart(float subimage, float left, float top, float width, float height, float x, float y,
                              float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) const
{
    if (m_frameCount < 1 || (m_hasSequence && subimage < 0) || m_type != SPRITE_TYPE_BITMAP) return;
    if (!Draw_SpriteCullOff()) {
        const float w = width * xScale, h = height * yScale;
        const float a = angle * kDegToRad;
        const float cx = x + (w * std::cos(a) + h * std::sin(a)) / 2;
        const float cy = y + (-w * std::sin(a) + h * std::cos(a)) / 2;
        if (!Sprite_SphereInView(cx, cy, Draw_GetCurrentDepth(), std::sqrt(w * w + h * h) / 2, true)) return;
    }
    if (NineSliceEnabled()) {
        Error_Raise("%s", kNineSliceRefusal);
        return;
    }
    const int32_t frame = WrapFrame(subimage);
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr && !GR_TPE_DrawGeneralColours(entry, left, top, width, height, x, y, xScale, yScale,
                                                           angle * kDegToRad, c1, c2, c3, c4, alpha))
            Failed(*this, "(14) ");
    } else if (!GR_Texture_DrawGeneralColours(TextureOf(*this, frame), left, top, width, height, x, y, xScale,
                                              yScale, angle * kDegToRad, c1, c2, c3, c4, alpha)) {
        Failed(*this, "(15) ");
    }
}

void CSprite::DrawPos(float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha) const
{
    if (m_frameCount < 1 || (m_hasSequence && subimage < 0)) return;
    if (NineSliceEnabled()) {
        Error_Raise("%s", kNineSliceRefusal);
        return;
    }
    // Vector and skeleton frames cannot be looked up as bitmap frames.
    if (m_type != SPRITE_TYPE_BITMAP || m_frames.empty()) return;
    TexturePageEntry* entry = EntryOf(*this, WrapFrame(subimage));
    if (entry != nullptr && !GR_TPE_DrawPos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        Failed(*this, "(5) ");
}

void CSprite::DrawTiled(float subimage, float x, float y, float xScale, float yScale, bool tileX, bool tileY,
                        float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                        float alpha) const
{
    if (m_frameCount < 1 || (m_hasSequence && subimage < 0)) return;
    if (m_type == SPRITE_TYPE_BITMAP && NineSliceEnabled()) {
        Error_Raise("%s", kNineSliceRefusal);
        return;
    }
    if (m_type != SPRITE_TYPE_BITMAP) return;
    const int32_t frame = WrapFrame(subimage);
    if (!m_frames.empty()) {
        TexturePageEntry* entry = EntryOf(*this, frame);
        if (entry != nullptr && !GR_TPE_DrawTiled(entry, m_xOrigin, m_yOrigin, x, y, xScale, yScale, tileX, tileY,
                                                  regionLeft, regionTop, regionWidth, regionHeight, colour, alpha))
            Failed(*this, "(16) ");
    } else if (!GR_Texture_DrawTiled(TextureOf(*this, frame), m_xOrigin, m_yOrigin, x, y, xScale, yScale, tileX,
                                     tileY, regionLeft, regionTop, regionWidth, regionHeight, colour, alpha)) {
        Failed(*this, "(17) ");
    }
}
