// The engine's record of the fixed-function GPU state that drawing code and
// the state built-ins change: 38 render states, 10 sampler states for each of
// 8 texture stages, and the texture recorded for each stage. Setting a state
// only records it and marks it dirty; the dirty states go to the device state
// block (render_state_block.h) right before a batch is drawn. Also the GPU
// state stack behind gpu_push_state and gpu_pop_state.
#pragma once

#include <cstdint>

#include "graphics/render_state_ids.h"

struct D3DTexture;

class RenderStateManager {
public:
    // Levels of the state stack; at most kStackLevels - 1 can be saved.
    static constexpr int32_t kStackLevels = 32;

    // Every state (current and applied) to its default, except render states
    // 0, 36 and 37, whose current value becomes their applied value; stage
    // textures to none; every dirty bit set. The stack depth is kept.
    static void Init();

    // The dirty rule: a value equal to the current one changes nothing;
    // otherwise the dirty mark is (value != applied value) and current = value.
    // Ids or stages out of range are ignored.
    static void SetRenderState(int32_t id, uint32_t value);
    static void SetSamplerState(int32_t stage, int32_t id, uint32_t value);
    static void SetRenderStateFloat(int32_t id, float value);
    static void SetSamplerStateFloat(int32_t stage, int32_t id, float value);
    // Current values; 0 out of range.
    static uint32_t GetRenderState(int32_t id);
    static uint32_t GetSamplerState(int32_t stage, int32_t id);
    // The value last handed to the device; 0 out of range.
    static uint32_t GetDeviceSamplerState(int32_t stage, int32_t id);

    // Records a stage's texture (not owned); the device binding is the caller's.
    static void SetTexture(int32_t stage, D3DTexture* texture);
    static D3DTexture* GetTexture(int32_t stage);
    // Replaces every reference to the texture, on the stages and in every
    // saved level, by none. Runs before a device texture is freed
    // (GR_Texture_NotifyRelease).
    static void ForgetTexture(const D3DTexture* texture);

    // Whether any state waits to be handed over (the batch ends on it).
    static bool AnyDirty();
    // Hands every dirty render state (ids in order), then every dirty sampler
    // state (stage by stage), to the device state block.
    static void ApplyDirtyStates();
    // Marks everything dirty and applies it.
    static void ApplyAllStates();

    // Saves the current states and stage textures. The 32nd save in a row
    // writes "GPU state stack has run out of space\n" and is lost.
    static void PushStates();
    // Restores the last saved level by the dirty rule; at the bottom writes
    // "Attempting to drop below bottom of GPU state stack\n" and restores
    // level 0. With rebind the batch is flushed and the level's stage
    // textures are bound again.
    static void PopStates(bool rebind);
    // Render state id of the last saved level; 0 (with a console line) on an
    // empty stack, 0 for an id above 37.
    static uint32_t PeekPrevState(int32_t id);
    static int32_t StackDepth();

    // The current render states 1..37 as 37 little-endian 32-bit values at
    // `out` (148 bytes); returns 37.
    static int32_t WriteRenderStates(uint8_t* out);
};

// Source and destination factors of a blend kind: 1 (source alpha, one),
// 2 (source alpha, inverse source colour), 3 (zero, inverse source colour),
// anything else (source alpha, inverse source alpha); for colour and alpha.
void GR_SetBlendMode(int32_t kind);
// Render state 21 = the low byte of flag.
void GR_SetLightingEnable(int32_t flag);
// magfilter then minfilter of every stage: 1 when linear, else 0.
void GR_SetTextureFiltering(bool linear);
bool GR_GetTextureFiltering();
