// The state word of the device layer: one bit per group of GPU state (the
// blend, depth-stencil and rasterizer states, a sampler per stage and the
// four constant buffers of the built-in shaders) that must be rebuilt before
// the next draw. The render-state block, the matrices and the light table
// raise bits; StateManager_Apply hands the raised groups to the device's
// sink, which builds its objects from the block and the constant builders.
#pragma once

#include <cstdint>

struct RenderStateBlock;

// What the device implements to turn state groups into GPU state.
class IRenderStateSink {
public:
    virtual ~IRenderStateSink() = default;
    // Rebuild and bind the groups in `groups` (StateGroupBits) from `block`
    // and, for the constant-buffer groups, from RenderState_PixelMaterial,
    // RenderState_VertexMaterial, GR_Matrix_BuildConstants and
    // LightTable_BuildConstants. A group that fails to build is reported by
    // the sink; it is not handed over again until it changes.
    virtual void ApplyStateGroups(uint32_t groups, const RenderStateBlock& block) = 0;
};

// The device installs its sink when it exists and removes it (null) when it
// goes; without a sink Apply only clears what it would have handed over.
void StateManager_SetSink(IRenderStateSink* sink);
IRenderStateSink* StateManager_Sink();

uint32_t StateManager_DirtyBits();
void StateManager_MarkDirty(uint32_t bits);
// Every bit, as after each device creation.
void StateManager_MarkAllDirty();

// Right before a draw. Nothing when no bit is raised. With the built-in
// shaders every raised group is handed over and the word cleared; with a user
// shader the constant-buffer groups (0x7001) stay raised and are not handed
// over, so the next built-in draw uploads them.
void StateManager_Apply(bool builtInShaders);

// The device numbering of the state values (blend factors 1 zero .. 15
// inverse blend factor, comparisons 1 never .. 8 always, stencil operations
// 1 keep .. 8 decrement-wrap, blend operations 1 add .. 5 max).
// Factors 1..11, 14, 15 pass; anything else is ZERO (1).
int32_t StateManager_BlendFactor(int32_t factor);
// The alpha slots take alpha factors only: colour factors become their alpha
// counterparts (3 -> 5, 4 -> 6, 9 -> 7, 10 -> 8); anything undefined is ZERO.
int32_t StateManager_BlendFactorAlpha(int32_t factor);
// 1..7 pass; anything else is ALWAYS (8).
int32_t StateManager_ComparisonFunc(int32_t func);
// 2..8 pass; anything else is KEEP (1).
int32_t StateManager_StencilOp(int32_t op);
// The engine's 0 add, 1 reverse subtract, 2 subtract, 3 min, 4 max as
// 1 add, 3 reverse subtract, 2 subtract, 4 min, 5 max; anything else add.
int32_t StateManager_BlendOp(int32_t op);
