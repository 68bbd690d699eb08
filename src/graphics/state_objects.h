// The device's side of the state word: GL state built from the device state
// block for each raised group (blend, depth-stencil, rasterizer, one sampler
// object per stage) and the four constant buffers of the built-in shaders.
// Nothing is cached by content: a raised group is rebuilt whole.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx_pipeline.h"

struct RenderStateBlock;

// Constant-buffer slots of the built-in shaders.
enum BuiltinConstantSlot : int32_t {
    CONSTANTS_MATRICES = 0,         // world, world x view, world x view x projection (192 bytes)
    CONSTANTS_VERTEX_MATERIAL = 1,  // lighting and fog switches, fog start, 1 / fog range (16 bytes)
    CONSTANTS_LIGHTS = 2,           // ambient colour, 8 directional, 8 point entries (528 bytes)
    CONSTANTS_PIXEL_MATERIAL = 3,   // fog switch and colour, alpha test switch and reference (32 bytes)
};

// Made current at device creation: puts the context into the pipeline's
// conventions, installs the GL sink on the state word, raises every group
// and lets the render-state and matrix code flush the batch. False (with a
// line on the debug console) when the context cannot be used.
bool StateObjects_Create();
// Releases every object and removes the sink (device loss, shutdown).
void StateObjects_Destroy();
// The objects go, the sink stays (a reset rebuilds them on the next draw,
// since the device's creation raises every group).
void StateObjects_ReleaseAll();

// The GL objects currently made for the state groups (tests and the debug
// overlay look at them): the sampler of a stage (0 when none) and how many
// stages the last sampler bind covered.
uint32_t StateObjects_Sampler(int32_t stage);
int32_t StateObjects_LastSamplerBindCount();

// The GL state each group becomes, in the device numbering: undefined blend
// factors are ZERO, colour factors in the alpha slots their alpha
// counterparts; cull 1 front (clockwise), 2 back; mip filter 2 anisotropic.
GfxBlendDesc StateObjects_BlendDesc(const RenderStateBlock& block);
GfxDepthStencilDesc StateObjects_DepthStencilDesc(const RenderStateBlock& block);
GfxRasterizerDesc StateObjects_RasterizerDesc(const RenderStateBlock& block);
GfxSamplerDesc StateObjects_SamplerDesc(const RenderStateBlock& block, int32_t stage);
