#include "graphics/draw_state.h"

#include <atomic>

#include <cmath>

namespace {

struct DrawState {
    uint32_t packedColour = 0xFF000000u;
    int32_t alphaByte = 255;
    bool cornerIds = false;
    float depth = 0.0f;
    bool spriteCullOff = false;
    // The white corner sets are rebuilt only when the alpha changes.
    double lastWhiteAlpha = 1.0;
    uint32_t whitePlain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t whiteIds[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t coloured[4] = {};
};

DrawState& State()
{
    static DrawState state;
    return state;
}

int32_t QuadAlphaByte(double alpha)
{
    // Truncated first, then clamped: NaN and huge values must not reach the cast.
    const double scaled = alpha * 255.0;
    if (!(scaled >= 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<int32_t>(scaled);
}

}  // namespace

uint32_t Colour_CombineAlpha(uint32_t colour, int32_t alphaByte)
{
    return static_cast<uint32_t>(alphaByte) << 24 | (colour & 0xFFFFFFu);
}

int32_t Colour_AlphaToByte(double alpha)
{
    if (!(alpha >= 0.0)) alpha = 0.0;
    if (alpha > 1.0) alpha = 1.0;
    return static_cast<int32_t>(alpha * 255.0);
}

void GR_Draw_SetColour(uint32_t colour)
{
    DrawState& s = State();
    s.packedColour = Colour_CombineAlpha(colour, s.alphaByte);
}

void GR_Draw_SetAlpha(double alpha)
{
    DrawState& s = State();
    s.alphaByte = Colour_AlphaToByte(alpha);
    s.packedColour = Colour_CombineAlpha(s.packedColour, s.alphaByte);
}

uint32_t GR_Draw_GetColour() { return State().packedColour; }
double GR_Draw_GetAlpha() { return State().alphaByte / 255.0; }
int32_t GR_Draw_GetAlphaByte() { return State().alphaByte; }

void GR_Draw_SetCornerIdFlag(bool on) { State().cornerIds = on; }
bool GR_Draw_GetCornerIdFlag() { return State().cornerIds; }

const uint32_t* GR_Draw_MakeQuadColours(uint32_t colour, double alpha)
{
    DrawState& s = State();
    const uint32_t byte = static_cast<uint32_t>(QuadAlphaByte(alpha));
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(alpha - s.lastWhiteAlpha) > 0.0001 || std::isnan(alpha) != std::isnan(s.lastWhiteAlpha)) {
            const uint32_t full = byte << 24 | 0xFFFFFFu;
            for (uint32_t& c : s.whitePlain) c = full;
            const uint32_t c = full & ~0x10001u;
            s.whiteIds[0] = c;
            s.whiteIds[1] = c | 1u;
            s.whiteIds[2] = c | 0x10000u;
            s.whiteIds[3] = full;
            s.lastWhiteAlpha = alpha;
        }
        return s.cornerIds ? s.whiteIds : s.whitePlain;
    }
    const uint32_t v = byte << 24 | (colour & 0xFFFFFFu);
    if (s.cornerIds) {
        const uint32_t c = v & ~0x10001u;
        s.coloured[0] = c;
        s.coloured[1] = c + 1u;
        s.coloured[2] = c + 0x10000u;
        s.coloured[3] = v | 0x10001u;
    } else {
        for (uint32_t& c : s.coloured) c = v;
    }
    return s.coloured;
}

float Depth_Clamp(float depth)
{
    if (depth > 16000.0f) return 16000.0f;
    if (depth < -16000.0f) return -16000.0f;
    return depth;
}

void Draw_SetCurrentDepth(float depth) { State().depth = Depth_Clamp(depth); }
void Draw_SetCurrentDepthRaw(float depth) { State().depth = depth; }
float Draw_GetCurrentDepth() { return State().depth; }
bool Draw_SpriteCullOff() { return State().spriteCullOff; }
void Draw_SetSpriteCullOff(bool off) { State().spriteCullOff = off; }

// Read by image decodes on worker threads, hence atomic and apart from the
// drawing state.
namespace {
std::atomic<int32_t> s_textureScale{1};
}  // namespace

void Texture_SetGlobalScale(int32_t scale) { s_textureScale.store(scale < 1 ? 1 : scale); }
int32_t Texture_GetGlobalScale() { return s_textureScale.load(); }

namespace {
int64_t s_resetColour = -1;
}  // namespace

void DrawState_SetResetColour(int64_t colour) { s_resetColour = colour < 0 ? -1 : (colour & 0xFFFFFF); }
int64_t DrawState_ResetColour() { return s_resetColour; }

void DrawState_Reset()
{
    State() = DrawState{};
    if (s_resetColour >= 0) State().packedColour = 0xFF000000u | static_cast<uint32_t>(s_resetColour);
    s_textureScale.store(1);
}
