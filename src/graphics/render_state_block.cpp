#include "graphics/render_state_block.h"

#include <cstring>

#include "graphics/state_manager.h"

namespace {

RenderStateBlock s_block{};
RenderStateBlock s_saved{};
bool s_stageBound[TEXTURE_STAGE_COUNT] = {};

// The groups each render state feeds; 0 for the states the device ignores.
constexpr uint32_t GroupsOf(int32_t id)
{
    switch (id) {
    case RS_SRCBLEND:
    case RS_DESTBLEND:
    case RS_BLENDENABLE:
    case RS_COLORWRITEENABLE:
    case RS_SRCBLENDALPHA:
    case RS_DESTBLENDALPHA:
    case RS_BLENDOP:
    case RS_BLENDOPALPHA: return STATE_GROUP_BLEND;
    case RS_ZTESTENABLE:
    case RS_ZWRITEENABLE:
    case RS_ZFUNC:
    case RS_STENCILENABLE:
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILREADMASK:
    case RS_STENCILWRITEMASK: return STATE_GROUP_DEPTH_STENCIL;
    case RS_FILLMODE:
    case RS_CULLMODE: return STATE_GROUP_RASTERIZER;
    case RS_ALPHATESTENABLE:
    case RS_ALPHATESTREF:
    case RS_FOGCOLOR: return STATE_GROUP_PIXEL_MATERIAL;
    case RS_FOGENABLE: return STATE_GROUP_PIXEL_MATERIAL | STATE_GROUP_VERTEX_MATERIAL;
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_LIGHTINGENABLE: return STATE_GROUP_VERTEX_MATERIAL;
    default: return 0;
    }
}

constexpr bool IsSwitch(int32_t id)
{
    return id == RS_ZTESTENABLE || id == RS_ZWRITEENABLE || id == RS_ALPHATESTENABLE || id == RS_BLENDENABLE ||
           id == RS_FOGENABLE || id == RS_LIGHTINGENABLE || id == RS_STENCILENABLE;
}

}  // namespace

uint32_t RenderState_FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float RenderState_BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void RenderState_SetRenderState(int32_t id, uint32_t value)
{
    if (id < 0 || id >= RENDER_STATE_COUNT) return;
    const uint32_t groups = GroupsOf(id);
    if (groups == 0) return;
    s_block.render[id] = IsSwitch(id) ? (value != 0 ? 1u : 0u) : value;
    StateManager_MarkDirty(groups);
}

void RenderState_SetSamplerState(int32_t stage, int32_t id, uint32_t value)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT || id < 0 || id >= DEVICE_SAMPLER_STATE_COUNT) return;
    s_block.sampler[stage][id] = value;
    if (s_stageBound[stage]) StateManager_MarkDirty(STATE_GROUP_SAMPLER0 << stage);
}

void RenderState_SetStageBound(int32_t stage, bool bound)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT) return;
    if (bound && !s_stageBound[stage]) StateManager_MarkDirty(STATE_GROUP_SAMPLER0 << stage);
    s_stageBound[stage] = bound;
}

bool RenderState_StageBound(int32_t stage)
{
    return stage >= 0 && stage < TEXTURE_STAGE_COUNT && s_stageBound[stage];
}

void RenderState_Save() { s_saved = s_block; }

void RenderState_Restore()
{
    s_block = s_saved;
    StateManager_MarkDirty(STATE_GROUP_BLOCK_ALL);
}

void RenderState_SetDefaults()
{
    s_block = RenderStateBlock{};
    s_block.render[RS_SRCBLEND] = 2;
    s_block.render[RS_DESTBLEND] = 1;
    s_block.render[RS_SRCBLENDALPHA] = 2;
    s_block.render[RS_DESTBLENDALPHA] = 1;
    s_block.render[RS_BLENDENABLE] = 0;
    s_block.render[RS_ZTESTENABLE] = 1;
    s_block.render[RS_CULLMODE] = 0;
    s_block.render[RS_LIGHTINGENABLE] = 1;
    s_block.render[RS_FILLMODE] = 3;
    StateManager_MarkDirty(STATE_GROUP_BLOCK_ALL);
}

const RenderStateBlock& RenderState_Block() { return s_block; }

PixelMaterialConstants RenderState_PixelMaterial()
{
    PixelMaterialConstants c{};
    c.fogEnable = s_block.render[RS_FOGENABLE];
    const uint32_t fog = s_block.render[RS_FOGCOLOR];
    for (int i = 0; i < 3; ++i) c.fogColour[i] = static_cast<float>((fog >> (8 * i)) & 0xFF) / 255.0f;
    c.alphaTestEnable = s_block.render[RS_ALPHATESTENABLE];
    c.alphaRef = static_cast<float>(s_block.render[RS_ALPHATESTREF]) / 255.0f;
    return c;
}

VertexMaterialConstants RenderState_VertexMaterial()
{
    VertexMaterialConstants c{};
    c.lightingEnable = s_block.render[RS_LIGHTINGENABLE];
    c.fogEnable = s_block.render[RS_FOGENABLE];
    c.fogStart = RenderState_BitsFloat(s_block.render[RS_FOGSTART]);
    const float range = RenderState_BitsFloat(s_block.render[RS_FOGEND]) - c.fogStart;
    c.rcpFogRange = range > 0.0f ? 1.0f / range : 1.0f;
    return c;
}
