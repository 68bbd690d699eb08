// The device state block: the render and sampler states as the device layer
// last received them from the render-state manager, grouped by the piece of
// GPU state each one feeds. Storing a state raises its group's bit in the
// state word (state_manager.h), so that the device rebuilds exactly the
// groups that changed before the next draw.
#pragma once

#include <cstdint>

#include "graphics/render_state_ids.h"

struct RenderStateBlock {
    // Indexed by render-state id; switches hold 1 for any non-zero value and
    // the ids the device ignores stay 0.
    uint32_t render[RENDER_STATE_COUNT];
    // Indexed by stage, then sampler-state id (SS_MIPENABLE is not recorded).
    uint32_t sampler[TEXTURE_STAGE_COUNT][DEVICE_SAMPLER_STATE_COUNT];
};

// Stores a render state and raises its groups: 0x2 blend (6, 7, 12, 24, 34..37),
// 0x4 depth-stencil (1, 4, 9, 25..32), 0x8 rasterizer (2, 8), 0x1000 pixel
// material (5, 10, 13, 15), 0x2000 vertex material (13, 17, 18, 21). Switches
// 1, 4, 5, 12, 13, 21, 25 store 1 for non-zero. Ids 0, 3, 11, 14, 16, 19, 20,
// 22, 23, 33 and ids outside 0..37 are ignored.
void RenderState_SetRenderState(int32_t id, uint32_t value);
// Stores a sampler state of stage 0..7, id 0..8; raises 0x10 << stage only
// while a texture is bound to the stage. Anything else is ignored.
void RenderState_SetSamplerState(int32_t stage, int32_t id, uint32_t value);
// The texture side reports whether the device has a texture bound to a stage.
// A texture bound to a stage that had none raises the stage's sampler group,
// so that its sampler is built from the states recorded meanwhile.
void RenderState_SetStageBound(int32_t stage, bool bound);
bool RenderState_StageBound(int32_t stage);
// One saved copy of the block; restoring raises every block group (0x3FFE).
void RenderState_Save();
void RenderState_Restore();
// Blend one/zero for colour and alpha with blending off, depth test on, no
// culling, state 21 on, solid fill, everything else 0; raises 0x3FFE.
void RenderState_SetDefaults();

const RenderStateBlock& RenderState_Block();
// The state the vertex builder reads to pick the lit shader.
inline bool RenderState_LightingEnabled() { return RenderState_Block().render[RS_LIGHTINGENABLE] != 0; }

// The shader constants made from the block, laid out as the built-in shaders
// declare them (32-bit fields).
struct PixelMaterialConstants {
    uint32_t fogEnable;
    float fogColour[3];  // bytes of the fog colour 0xBBGGRR, each / 255
    uint32_t alphaTestEnable;
    float alphaRef;  // reference / 255
    float pad[2];
};
static_assert(sizeof(PixelMaterialConstants) == 32);
struct VertexMaterialConstants {
    uint32_t lightingEnable;
    uint32_t fogEnable;
    float fogStart;
    float rcpFogRange;  // 1 / (end - start), or 1 when the range is not above 0
};
static_assert(sizeof(VertexMaterialConstants) == 16);
PixelMaterialConstants RenderState_PixelMaterial();
VertexMaterialConstants RenderState_VertexMaterial();
