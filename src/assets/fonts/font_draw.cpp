// Drawing one line of glyphs: each glyph becomes one textured quad, one
// pixel larger than the glyph on every side (in position and in texture),
// or, for sprite fonts, one drawn frame of the sprite.
#include <cmath>

#include "assets/fonts/font.h"
#include "assets/sprite.h"
#include "assets/texture_draw.h"
#include "assets/texture_pages.h"
#include "graphics/colour_helpers.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"

namespace {

struct GlyphTexture {
    TextureRecord* record = nullptr;
    float ex = 0, ey = 0;  // the page entry's source position
};

bool FontTexture(const CFontBK& font, GlyphTexture* out)
{
    const int32_t index = font.TextureIndex();
    if (index < 0) return false;
    out->record = GR_Texture_Get(index, true, false, false, false);
    if (out->record == nullptr || out->record->texture == nullptr) return false;
    if (font.m_pageEntry != nullptr) {
        out->ex = font.m_pageEntry->sourceX;
        out->ey = font.m_pageEntry->sourceY;
    }
    return true;
}

// Whether the glyph has pixels to draw: area, and for a file font a cell.
bool Drawable(const CFontBK& font, const Glyph* g)
{
    if (static_cast<int32_t>(g->w) * static_cast<int32_t>(g->h) <= 0) return false;
    return !(font.IsFreeTypeFont() && g->x == -1 && g->y == -1);
}

// Six vertices of a quad on four corners (top-left, top-right,
// bottom-right, bottom-left) with the glyph's texture rectangle.
bool EmitGlyph(const GlyphTexture& t, const Glyph* g, const float corners[8], const uint32_t colours[4])
{
    auto* v = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(PR_TRIANGLELIST, t.record->texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
    if (v == nullptr) return false;
    const float iw = t.record->inverseWidth, ih = t.record->inverseHeight;
    const float u0 = (t.ex + static_cast<float>(g->x) - 1) * iw;
    const float v0 = (t.ey + static_cast<float>(g->y) - 1) * ih;
    const float u1 = (t.ex + static_cast<float>(g->x) - 1 + static_cast<float>(g->w) + 2) * iw;
    const float v1 = (t.ey + static_cast<float>(g->y) - 1 + static_cast<float>(g->h) + 2) * ih;
    const float z = Draw_GetCurrentDepth();
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const int c = order[k];
        v[k] = VertexTexColourPos{us[c], vs[c], colours[c], corners[2 * c], corners[2 * c + 1], z};
    }
    return true;
}

float Spread(const CFontBK& font) { return font.m_sdfEnabled ? static_cast<float>(font.m_sdfSpread) : 0.0f; }

uint32_t Gradient(uint32_t a, uint32_t b, float s, float w) { return Colour_Lerp(a, b, w != 0 ? s / w : 0); }

}  // namespace

void CFontBK::DrawSprite(float x, float y, const uint32_t* line, uint32_t colour, float alpha)
{
    const CSprite* sprite = Sprite_Lookup(m_sprite);
    if (sprite == nullptr) return;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;
        if (*p != ' ')
            sprite->DrawGeneral(static_cast<float>(g->w), x + static_cast<float>(g->offset) * m_xScale,
                                y + static_cast<float>(g->yOffset) * m_yScale, m_xScale, m_yScale, 0, colour, alpha);
        x += static_cast<float>(g->shift) * m_xScale;
    }
}

void CFontBK::Draw(float x, float y, const uint32_t* line, uint32_t colour, float alpha)
{
    if (m_sprite >= 0) {
        DrawSprite(x, y, line, colour, alpha);
        return;
    }
    GlyphTexture texture;
    if (!FontTexture(*this, &texture)) return;
    y -= static_cast<float>(m_ascenderOffset) * m_yScale;
    const float t = Spread(*this);
    const Glyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) {
            previous = nullptr;
            continue;
        }
        int16_t amount = 0;
        if (previous != nullptr && g->kerningCount > 0 && g->FindKerning(previous->character, &amount))
            x += static_cast<float>(amount) * m_xScale;
        if (Drawable(*this, g)) {
            const float left = x + (static_cast<float>(g->offset) - t) * m_xScale - 1;
            const float top = y + (static_cast<float>(g->yOffset) - t) * m_yScale - 1;
            const float right = left + (static_cast<float>(g->w) + 2) * m_xScale;
            const float bottom = top + (static_cast<float>(g->h) + 2) * m_yScale;
            const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
            if (!EmitGlyph(texture, g, corners, GR_Draw_MakeQuadColours(colour, alpha))) return;
        }
        previous = g;
        x += static_cast<float>(g->shift) * m_xScale;
    }
}

void CFontBK::DrawColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha)
{
    const auto w = static_cast<float>(TextWidth(line, 0));
    float s = 0;
    if (m_sprite >= 0) {
        const CSprite* sprite = Sprite_Lookup(m_sprite);
        if (sprite == nullptr) return;
        x -= static_cast<float>(sprite->m_xOrigin) * m_xScale;
        y -= static_cast<float>(sprite->m_yOrigin) * m_yScale;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const Glyph* g = GetGlyph(*p, true);
            if (g == nullptr) continue;
            const float step = static_cast<float>(g->shift) * m_xScale;
            if (*p != ' ')
                sprite->DrawGeneralPart(static_cast<float>(g->w), 0, 0, static_cast<float>(sprite->m_width),
                                        static_cast<float>(sprite->m_height),
                                        x + static_cast<float>(g->offset) * m_xScale,
                                        y + static_cast<float>(g->yOffset) * m_yScale, m_xScale, m_yScale, 0,
                                        Gradient(c1, c2, s, w), Gradient(c1, c2, s + step, w),
                                        Gradient(c4, c3, s + step, w), Gradient(c4, c3, s, w), alpha);
            x += step;
            s += step;
        }
        return;
    }
    GlyphTexture texture;
    if (!FontTexture(*this, &texture)) return;
    y -= static_cast<float>(m_ascenderOffset) * m_yScale;
    const float t = Spread(*this);
    const Glyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;  // the previous glyph is kept
        int16_t amount = 0;
        if (previous != nullptr && g->kerningCount > 0 && g->FindKerning(previous->character, &amount))
            x += static_cast<float>(amount) * m_xScale;
        const float step = static_cast<float>(g->shift) * m_xScale;
        if (Drawable(*this, g)) {
            const uint32_t tl = Gradient(c1, c2, s, w), tr = Gradient(c1, c2, s + step, w);
            const uint32_t br = Gradient(c4, c3, s + step, w), bl = Gradient(c4, c3, s, w);
            const float left = static_cast<float>(g->x) - 1, top = static_cast<float>(g->y) - 1;
            const float gw = static_cast<float>(g->w) + 2, gh = static_cast<float>(g->h) + 2;
            const float at = x + static_cast<float>(g->offset) - t - 1;
            const float atY = y - 1 - t + static_cast<float>(g->yOffset);
            const bool drawn =
                m_pageEntry != nullptr
                    ? GR_TPE_DrawGeneralColours(m_pageEntry, left, top, gw, gh, at, atY, m_xScale, m_yScale, 0, tl,
                                                tr, br, bl, alpha)
                    : GR_Texture_DrawGeneralColours(m_textureIndex, left, top, gw, gh, at, atY, 1, 1, 0, tl, tr, br,
                                                    bl, alpha);
            if (!drawn) return;
        }
        previous = g;
        x += step;
        s += step;
    }
}

void CFontBK::DrawTransformed(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                              uint32_t colour, float alpha)
{
    const float theta = angle * 0.017453292f;
    const float cs = std::cos(theta), sn = std::sin(theta);
    if (m_sprite >= 0) {
        const CSprite* sprite = Sprite_Lookup(m_sprite);
        if (sprite == nullptr) return;
        const bool rotated = std::fabs(angle) >= 0.001f;
        if (rotated) {
            const auto ox = static_cast<float>(sprite->m_xOrigin), oy = static_cast<float>(sprite->m_yOrigin);
            x += ox * cs * sx + oy * sn * sx;
            y += -ox * sn * sx + oy * cs * sx;
        }
        for (const uint32_t* p = line; *p != 0; ++p) {
            const Glyph* g = GetGlyph(*p, true);
            if (g == nullptr) continue;
            const auto off = static_cast<float>(g->offset), yo = static_cast<float>(g->yOffset);
            const float dx = rotated ? off * cs * sx + yo * sn * sy : off * sx;
            const float dy = rotated ? -off * sn * sx + yo * cs * sy : yo * sy;
            if (*p != ' ') sprite->DrawGeneral(static_cast<float>(g->w), x + dx, y + dy, sx, sy, angle, colour, alpha);
            const auto shift = static_cast<float>(g->shift);
            x += rotated ? shift * cs * sx : shift * sx;
            y += rotated ? -shift * sn * sx : 0;
        }
        return;
    }
    GlyphTexture texture;
    if (!FontTexture(*this, &texture)) return;
    const float t = Spread(*this);
    // The glyph's x and y directions on screen.
    const float Xx = cs * sx, Xy = -sn * sx;
    const float Yx = sn * sy, Yy = cs * sy;
    float penX = x - static_cast<float>(m_ascenderOffset) * Yx;
    float penY = y - static_cast<float>(m_ascenderOffset) * Yy;
    const Glyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) {
            previous = nullptr;
            continue;
        }
        int16_t amount = 0;
        if (previous != nullptr && g->kerningCount > 0 && g->FindKerning(previous->character, &amount)) {
            penX += static_cast<float>(amount) * Xx;
            penY += static_cast<float>(amount) * Xy;
        }
        if (Drawable(*this, g)) {
            const float a = static_cast<float>(g->offset) - t - 1, b = static_cast<float>(g->yOffset) - t - 1;
            const float tlx = penX + a * Xx + b * Yx, tly = penY + a * Xy + b * Yy;
            const float gw = static_cast<float>(g->w) + 2, gh = static_cast<float>(g->h) + 2;
            const float trx = tlx + gw * Xx, try_ = tly + gw * Xy;
            const float corners[8] = {tlx, tly, trx, try_, trx + gh * Yx, try_ + gh * Yy, tlx + gh * Yx, tly + gh * Yy};
            if (!EmitGlyph(texture, g, corners, GR_Draw_MakeQuadColours(colour, alpha))) return;
        }
        previous = g;
        penX += static_cast<float>(g->shift) * Xx;
        penY += static_cast<float>(g->shift) * Xy;
    }
}

void CFontBK::DrawTransformedColour(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                                    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const auto w = static_cast<float>(TextWidth(line, 0));
    const float theta = angle * 0.017453292f;
    const float cs = std::cos(theta), sn = std::sin(theta);
    c1 &= 0xFFFFFF;
    c2 &= 0xFFFFFF;
    c3 &= 0xFFFFFF;
    c4 &= 0xFFFFFF;
    float s = 0;
    if (m_sprite >= 0) {
        const CSprite* sprite = Sprite_Lookup(m_sprite);
        if (sprite == nullptr) return;
        const auto ox = static_cast<float>(sprite->m_xOrigin), oy = static_cast<float>(sprite->m_yOrigin);
        x -= ox * cs * sx + oy * sn * sx;
        y -= -ox * sn * sx + oy * cs * sx;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const Glyph* g = GetGlyph(*p, true);
            if (g == nullptr) continue;
            const float step = static_cast<float>(g->shift) * sx;
            if (*p != ' ') {
                const auto off = static_cast<float>(g->offset), yo = static_cast<float>(g->yOffset);
                sprite->DrawGeneralPart(static_cast<float>(g->w), 0, 0, static_cast<float>(sprite->m_width),
                                        static_cast<float>(sprite->m_height), x + off * cs * sx + yo * sn * sy,
                                        y - off * sn * sx + yo * cs * sy, sx, sy, angle, Gradient(c1, c2, s, w),
                                        Gradient(c1, c2, s + step, w), Gradient(c4, c3, s + step, w),
                                        Gradient(c4, c3, s, w), alpha);
                s += step;
            }
            x += cs * step;
            y -= sn * step;
        }
        return;
    }
    GlyphTexture texture;
    if (!FontTexture(*this, &texture)) return;
    const float t = Spread(*this);
    const auto a = static_cast<float>(m_ascenderOffset);
    float penX = x - sn * sy * a, penY = y - cs * sy * a;
    const Glyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;
        int16_t amount = 0;
        if (previous != nullptr && g->kerningCount > 0 && g->FindKerning(previous->character, &amount)) {
            penX += cs * sx * amount;
            penY -= sn * sx * amount;
        }
        const float step = static_cast<float>(g->shift) * sx;
        if (Drawable(*this, g)) {
            const float off = static_cast<float>(g->offset) - t - 1;
            const auto yo = static_cast<float>(g->yOffset);
            const float atX = penX + cs * sx * off + sn * sx * yo - sn * sy * (t + 1);
            const float atY = penY - sn * sx * off + cs * sx * yo - cs * sy * (t + 1);
            const uint32_t tl = Gradient(c1, c2, s, w), tr = Gradient(c1, c2, s + step, w);
            const uint32_t br = Gradient(c4, c3, s + step, w), bl = Gradient(c4, c3, s, w);
            const float left = static_cast<float>(g->x) - 1, top = static_cast<float>(g->y) - 1;
            const float gw = static_cast<float>(g->w) + 2, gh = static_cast<float>(g->h) + 2;
            const bool drawn =
                m_pageEntry != nullptr
                    ? GR_TPE_DrawGeneralColours(m_pageEntry, left, top, gw, gh, atX, atY, sx, sy, theta, tl, tr, br,
                                                bl, alpha)
                    : GR_Texture_DrawGeneralColours(m_textureIndex, left, top, gw, gh, atX, atY, sx, sy, theta, tl,
                                                    tr, br, bl, alpha);
            if (!drawn) return;
        }
        previous = g;
        s += step;
        penX += cs * step;
        penY -= sn * step;
    }
}

void CFontBK::DrawItemLine(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float spacing,
                           float justifyGap, bool lineBox)
{
    if (m_sprite >= 0) {
        const CSprite* sprite = Sprite_Lookup(m_sprite);
        if (sprite == nullptr) return;
        x += static_cast<float>(sprite->m_xOrigin) * m_xScale;
        y += static_cast<float>(sprite->m_yOrigin) * m_yScale;
        for (const uint32_t* p = line; *p != 0; ++p) {
            const Glyph* g = GetGlyph(*p, true);
            if (g == nullptr) continue;
            if (*p != ' ')
                sprite->DrawGeneral(static_cast<float>(g->w), x + static_cast<float>(g->offset) * m_xScale,
                                    y + static_cast<float>(g->yOffset) * m_yScale, m_xScale, m_yScale, 0, colour,
                                    alpha);
            x += static_cast<float>(g->shift) * m_xScale + spacing;
        }
        return;
    }
    GlyphTexture texture;
    if (!FontTexture(*this, &texture)) return;
    if (lineBox) y += static_cast<float>(m_lineHeight - m_ascender - m_ascenderOffset) * m_yScale;
    const float t = Spread(*this);
    const Glyph* previous = nullptr;
    for (const uint32_t* p = line; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g != nullptr) {
            int16_t amount = 0;
            if (previous != nullptr && g->kerningCount > 0 && g->FindKerning(previous->character, &amount))
                x += static_cast<float>(amount) * m_xScale;
            if (Drawable(*this, g)) {
                const float left = x + (static_cast<float>(g->offset) - t) * m_xScale - 1;
                const float top = y - 1 - t + static_cast<float>(g->yOffset);
                const float right = left + (static_cast<float>(g->w) + 2) * m_xScale;
                const float bottom = top + (static_cast<float>(g->h) + 2) * m_yScale;
                const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
                if (!EmitGlyph(texture, g, corners, GR_Draw_MakeQuadColours(colour, alpha))) return;
            }
            x += static_cast<float>(g->shift) * m_xScale;
        }
        previous = g;
        x += spacing;
        if (*p == ' ') x += justifyGap;
    }
}
