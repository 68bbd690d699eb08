#include "world/draw/text_draw.h"

#include <algorithm>
#include <deque>

#include "assets/fonts/text_draw.h"
#include "assets/fonts/text_layout.h"
#include "graphics/draw_state.h"
#include "graphics/matrices.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/vertex_builder.h"
#include "world/draw/layer_draw.h"
#include "world/layers/layers.h"

namespace {

constexpr uint32_t kLeave = 0xCAFEBABEu;
constexpr int32_t kClipStates[9] = {RS_STENCILREF,       RS_STENCILENABLE, RS_STENCILFUNC,
                                    RS_STENCILPASS,      RS_COLORWRITEENABLE, RS_ZWRITEENABLE,
                                    RS_ALPHATESTENABLE,  RS_ALPHATESTREF,  RS_ALPHATESTFUNC};
enum ClipSlot { kRef, kEnable, kFunc, kPass, kColourWrite, kZWrite, kAlphaTest, kAlphaRef, kAlphaFunc };

struct ClipEntry {
    uint32_t values[9];
};
std::deque<ClipEntry> s_clips;
uint32_t s_saved[9] = {};
bool s_lastClipped = false;

void Set(ClipSlot slot, uint32_t value) { RenderStateManager::SetRenderState(kClipStates[slot], value); }

void FrameQuad(float width, float height)
{
    auto* v = static_cast<VertexPosColour*>(VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_FORMAT_POS_COLOUR, 4));
    const float z = Draw_GetCurrentDepth();
    if (v != nullptr) {
        v[0] = {0, 0, z, 0xFFFFFFFFu};
        v[1] = {0, height + 1, z, 0xFFFFFFFFu};
        v[2] = {width + 1, 0, z, 0xFFFFFFFFu};
        v[3] = {width + 1, height + 1, z, 0xFFFFFFFFu};
    }
    VertexBuilder_Flush();
}

void AlphaTestOn()
{
    if (s_saved[kAlphaTest] != 0) return;
    Set(kAlphaTest, 1);
    Set(kAlphaRef, 0);
    Set(kAlphaFunc, 5);
}

// The frame written into the stencil buffer; the text then draws where it is.
void BeginClip(float width, float height)
{
    if (s_clips.empty()) {
        for (int k = 0; k < 9; ++k) s_saved[k] = RenderStateManager::GetRenderState(kClipStates[k]);
        Set(kEnable, 1);
    }
    ClipEntry entry;
    for (uint32_t& v : entry.values) v = kLeave;
    entry.values[kRef] = static_cast<uint32_t>(s_clips.size() + 1);
    entry.values[kFunc] = 5;
    entry.values[kPass] = 3;
    entry.values[kColourWrite] = 0;
    entry.values[kZWrite] = 0;
    for (int k = 0; k < 9; ++k)
        if (entry.values[k] != kLeave) Set(static_cast<ClipSlot>(k), entry.values[k]);
    s_clips.push_back(entry);
    AlphaTestOn();
    FrameQuad(width, height);
    Set(kPass, 7);
    if (s_clips.size() < 2) {
        Set(kFunc, 4);
        Set(kColourWrite, s_saved[kColourWrite]);
        Set(kZWrite, s_saved[kZWrite]);
    } else {
        Set(kFunc, 3);
        Set(kColourWrite, 0);
        Set(kZWrite, 0);
    }
    if (s_saved[kAlphaTest] == 0) {
        Set(kAlphaTest, 0);
        Set(kAlphaRef, s_saved[kAlphaRef]);
        Set(kAlphaFunc, s_saved[kAlphaFunc]);
    }
}

// The frame's stencil marks cleared again, the states put back.
void EndClip(float width, float height)
{
    AlphaTestOn();
    Set(kPass, 2);
    Set(kFunc, 3);
    Set(kColourWrite, 0);
    Set(kZWrite, 0);
    FrameQuad(width, height);
    if (s_clips.empty()) return;
    const ClipEntry entry = s_clips.front();
    s_clips.pop_front();
    for (int k = 0; k < 9; ++k)
        if (entry.values[k] != kLeave) Set(static_cast<ClipSlot>(k), entry.values[k]);
    if (s_clips.empty())
        for (int k = 0; k < 9; ++k) Set(static_cast<ClipSlot>(k), s_saved[k]);
}

void DrawTextElementHook(const CullRect& visible, const CLayer* layer, const CLayerTextElement* element)
{
    Layer_DrawTextElement(visible, layer, element);
}

}  // namespace

void Text_DrawInFrame(const char* text, int32_t font, uint32_t colour, float alpha, float frameWidth,
                      float frameHeight, int32_t alignment, bool wrap, int32_t wrapMode, float charSpacing,
                      float lineSpacing, float paragraphSpacing, const FontEffects* effects)
{
    const int32_t savedFont = GR_Text_GetFont();
    const uint32_t savedColour = GR_Draw_GetColour() & 0xFFFFFF;
    const double savedAlpha = GR_Draw_GetAlpha();
    GR_Text_SetFont(font);
    GR_Draw_SetColour(colour);
    GR_Draw_SetAlpha(alpha);
    GR_Text_SelectFont();
    TextItemLineList lines{};
    float width = 0, height = 0;
    const int32_t fw = static_cast<int32_t>(frameWidth), fh = static_cast<int32_t>(frameHeight);
    GR_Text_LayoutLines(text, &lines, fw, fh, alignment, wrap, wrapMode, charSpacing, lineSpacing, paragraphSpacing,
                        &width, &height);
    const bool clip = wrap && (width > frameWidth + 2 || height > frameHeight + 2);
    s_lastClipped = clip;
    if (clip) BeginClip(frameWidth, frameHeight);
    // The frame width already shaped the lines in the layout; drawing adds
    // no line boxes.
    GR_Text_DrawLines(0, 0, &lines, charSpacing, effects, false);
    if (clip) {
        VertexBuilder_Flush();
        EndClip(frameWidth, frameHeight);
    }
    GR_Text_SetFont(savedFont);
    GR_Draw_SetColour(savedColour);
    GR_Draw_SetAlpha(savedAlpha);
    TextItemLines_Free(&lines);
}

void Layer_DrawTextElement(const CullRect& /*visible*/, const CLayer* /*layer*/, const CLayerTextElement* e)
{
    if (e == nullptr || e->text.empty()) return;
    const float fw = static_cast<float>(static_cast<int32_t>(e->frameWidth));
    const float fh = static_cast<float>(static_cast<int32_t>(e->frameHeight));
    float ox = e->xorigin, oy = e->yorigin;
    if (e->origin != 0) {
        float bw = fw, bh = fh;
        if (!e->wrap)
            GR_Text_MeasureWithFont(e->text.c_str(), e->font, e->charSpacing, e->lineSpacing, e->paragraphSpacing, &bw,
                                    &bh);
        ox += static_cast<float>(e->origin % 3) * bw * 0.5f;
        oy += static_cast<float>(e->origin / 3) * bh * 0.5f;
    }
    float transform[16];
    Matrix_Identity(transform);
    bool changed = false;
    const auto then = [&](const float* m) {
        float product[16];
        Matrix_Multiply(product, transform, m);
        std::copy(product, product + 16, transform);
        changed = true;
    };
    float m[16];
    if (ox != 0 || oy != 0) {
        Matrix_Identity(m);
        m[12] = -ox, m[13] = -oy;
        then(m);
    }
    if (e->xscale != 1 || e->yscale != 1) {
        Matrix_Identity(m);
        m[0] = e->xscale, m[5] = e->yscale;
        then(m);
    }
    if (e->angle != 0) {
        Matrix_BuildRotationZ(m, e->angle);
        then(m);
    }
    if (e->x != 0 || e->y != 0) {
        Matrix_Identity(m);
        m[12] = e->x, m[13] = e->y;
        then(m);
    }
    float world[16];
    GR_Matrix_Get(0, world);
    if (changed) {
        float product[16];
        Matrix_Multiply(product, transform, world);
        GR_Matrix_Set(0, product);
    }
    Text_DrawInFrame(e->text.c_str(), e->font, e->blend, e->alpha, fw, fh, e->alignment, e->wrap, e->wrapMode,
                     e->charSpacing, e->lineSpacing, e->paragraphSpacing, nullptr);
    if (changed) GR_Matrix_Set(0, world);
}

bool Text_LastDrawClipped() { return s_lastClipped; }

void TextDraw_Install() { LayerDraw_Hooks().drawText = &DrawTextElementHook; }
