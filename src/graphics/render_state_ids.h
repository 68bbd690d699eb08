// The numbering of the engine's render states and per-stage sampler states,
// shared by the render-state manager, the device state block, the state
// built-ins and the device layer that turns them into GPU state.
#pragma once

#include <cstdint>

enum RenderStateId : int32_t {
    RS_ZTESTENABLE = 1,
    RS_FILLMODE = 2,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHATESTREF = 10,
    RS_ALPHATESTFUNC = 11,
    RS_BLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTINGENABLE = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILREADMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPALPHAENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
    RS_BLENDOP = 36,
    RS_BLENDOPALPHA = 37,
};
constexpr int32_t RENDER_STATE_COUNT = 38;

enum SamplerStateId : int32_t {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISO = 8,
    SS_MIPENABLE = 9,  // read by the texture side when it binds; never sent to the device
};
constexpr int32_t SAMPLER_STATE_COUNT = 10;
// The sampler states the device state block records (all but SS_MIPENABLE).
constexpr int32_t DEVICE_SAMPLER_STATE_COUNT = 9;
constexpr int32_t TEXTURE_STAGE_COUNT = 8;

// The groups of device state that the state word marks for rebuilding.
enum StateGroupBits : uint32_t {
    STATE_GROUP_MATRICES = 0x1,
    STATE_GROUP_BLEND = 0x2,
    STATE_GROUP_DEPTH_STENCIL = 0x4,
    STATE_GROUP_RASTERIZER = 0x8,
    STATE_GROUP_SAMPLER0 = 0x10,  // << stage, up to 0x800
    STATE_GROUP_SAMPLERS = 0xFF0,
    STATE_GROUP_PIXEL_MATERIAL = 0x1000,
    STATE_GROUP_VERTEX_MATERIAL = 0x2000,
    STATE_GROUP_LIGHTS = 0x4000,
    // The groups the state block's defaults and restore raise: blend up to the vertex material.
    STATE_GROUP_BLOCK_ALL = 0x3FFE,
    // The constant buffers of the built-in shaders.
    STATE_GROUP_CONSTANTS = 0x7001,
};

// Floats travel through the state words as their bit patterns.
uint32_t RenderState_FloatBits(float value);
float RenderState_BitsFloat(uint32_t bits);
