#include "graphics/render_state_manager.h"

#include "graphics/graphics_seams.h"
#include "graphics/render_state_block.h"
#include "runtime/console.h"

namespace {

constexpr int32_t kSamplerBits = TEXTURE_STAGE_COUNT * SAMPLER_STATE_COUNT;  // 80

struct StateLevel {
    uint32_t render[RENDER_STATE_COUNT];
    uint32_t sampler[TEXTURE_STAGE_COUNT][SAMPLER_STATE_COUNT];
    D3DTexture* textures[TEXTURE_STAGE_COUNT];
};

struct ManagerState {
    uint64_t renderDirty;
    uint64_t samplerDirty[2];
    uint32_t appliedRender[RENDER_STATE_COUNT];
    uint32_t appliedSampler[TEXTURE_STAGE_COUNT][SAMPLER_STATE_COUNT];
    StateLevel current;
    uint64_t anyDirty;
    StateLevel stack[RenderStateManager::kStackLevels];
    int32_t depth;
};

// Zero at process start, then given its defaults (below).
ManagerState s_state{};

uint32_t DefaultRender(int32_t id)
{
    switch (id) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    case 6: return 5;
    case 7: return 6;
    case 9: return 4;
    case 11: return 5;
    case 12: return 1;
    case 16: return 1;
    case 18: return RenderState_FloatBits(1.0f);
    case 23: return 3;
    case 24: return 15;
    case 26:
    case 27:
    case 28: return 1;
    case 29: return 8;
    case 31:
    case 32: return 0xFFFFFFFFu;
    case 34: return 5;
    case 35: return 6;
    default: return 0;
    }
}

uint32_t DefaultSampler(int32_t id)
{
    switch (id) {
    case SS_MAGFILTER:
    case SS_MINFILTER:
    case SS_ADDRESSU:
    case SS_ADDRESSV:
    case SS_MIPFILTER: return 1;
    case SS_MAXMIP: return RenderState_FloatBits(16.0f);
    case SS_MAXANISO: return 16;
    case SS_MIPENABLE: return 2;
    default: return 0;  // mipmip and mipbias 0.0
    }
}

bool AnySamplerDirty() { return (s_state.samplerDirty[0] | s_state.samplerDirty[1]) != 0; }

void UpdateAnyDirty() { s_state.anyDirty = s_state.renderDirty | (AnySamplerDirty() ? 1u : 0u); }

void SetSamplerBit(int32_t bit, bool on)
{
    uint64_t& word = s_state.samplerDirty[bit / 64];
    const uint64_t mask = uint64_t{1} << (bit % 64);
    word = on ? (word | mask) : (word & ~mask);
}

void RestoreLevel(const StateLevel& level)
{
    for (int32_t id = 0; id < RENDER_STATE_COUNT; ++id) RenderStateManager::SetRenderState(id, level.render[id]);
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
        for (int32_t id = 0; id < SAMPLER_STATE_COUNT; ++id)
            RenderStateManager::SetSamplerState(stage, id, level.sampler[stage][id]);
}

// The defaults hold from process start, before any device exists.
struct InitAtStart {
    InitAtStart() { RenderStateManager::Init(); }
} s_initAtStart;

}  // namespace

void RenderStateManager::Init()
{
    for (int32_t id = 0; id < RENDER_STATE_COUNT; ++id) {
        if (id == 0 || id == RS_BLENDOP || id == RS_BLENDOPALPHA) {
            s_state.appliedRender[id] = s_state.current.render[id];
            continue;
        }
        s_state.current.render[id] = s_state.appliedRender[id] = DefaultRender(id);
    }
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        for (int32_t id = 0; id < SAMPLER_STATE_COUNT; ++id)
            s_state.current.sampler[stage][id] = s_state.appliedSampler[stage][id] = DefaultSampler(id);
        s_state.current.textures[stage] = nullptr;
    }
    s_state.renderDirty = ~uint64_t{0};
    s_state.samplerDirty[0] = s_state.samplerDirty[1] = ~uint64_t{0};
    UpdateAnyDirty();
}

void RenderStateManager::SetRenderState(int32_t id, uint32_t value)
{
    if (id < 0 || id >= RENDER_STATE_COUNT) return;
    if (s_state.current.render[id] == value) return;
    const uint64_t mask = uint64_t{1} << id;
    if (value != s_state.appliedRender[id]) s_state.renderDirty |= mask;
    else s_state.renderDirty &= ~mask;
    s_state.current.render[id] = value;
    UpdateAnyDirty();
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t id, uint32_t value)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT || id < 0 || id >= SAMPLER_STATE_COUNT) return;
    if (s_state.current.sampler[stage][id] == value) return;
    SetSamplerBit(stage * SAMPLER_STATE_COUNT + id, value != s_state.appliedSampler[stage][id]);
    s_state.current.sampler[stage][id] = value;
    UpdateAnyDirty();
}

void RenderStateManager::SetRenderStateFloat(int32_t id, float value)
{
    SetRenderState(id, RenderState_FloatBits(value));
}

void RenderStateManager::SetSamplerStateFloat(int32_t stage, int32_t id, float value)
{
    SetSamplerState(stage, id, RenderState_FloatBits(value));
}

uint32_t RenderStateManager::GetRenderState(int32_t id)
{
    return id >= 0 && id < RENDER_STATE_COUNT ? s_state.current.render[id] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t id)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT || id < 0 || id >= SAMPLER_STATE_COUNT) return 0;
    return s_state.current.sampler[stage][id];
}

uint32_t RenderStateManager::GetDeviceSamplerState(int32_t stage, int32_t id)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT || id < 0 || id >= SAMPLER_STATE_COUNT) return 0;
    return s_state.appliedSampler[stage][id];
}

void RenderStateManager::SetTexture(int32_t stage, D3DTexture* texture)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT) return;
    s_state.current.textures[stage] = texture;
}

D3DTexture* RenderStateManager::GetTexture(int32_t stage)
{
    return stage >= 0 && stage < TEXTURE_STAGE_COUNT ? s_state.current.textures[stage] : nullptr;
}

void RenderStateManager::ForgetTexture(const D3DTexture* texture)
{
    if (texture == nullptr) return;
    auto forget = [texture](StateLevel& level) {
        for (D3DTexture*& t : level.textures)
            if (t == texture) t = nullptr;
    };
    forget(s_state.current);
    for (StateLevel& level : s_state.stack) forget(level);
}

bool RenderStateManager::AnyDirty() { return s_state.anyDirty != 0; }

void RenderStateManager::ApplyDirtyStates()
{
    if (s_state.renderDirty != 0) {
        for (int32_t id = 0; id < RENDER_STATE_COUNT; ++id) {
            if ((s_state.renderDirty >> id & 1) == 0) continue;
            RenderState_SetRenderState(id, s_state.current.render[id]);
            s_state.appliedRender[id] = s_state.current.render[id];
        }
        s_state.renderDirty = 0;
    }
    if (AnySamplerDirty()) {
        for (int32_t bit = 0; bit < kSamplerBits; ++bit) {
            if ((s_state.samplerDirty[bit / 64] >> (bit % 64) & 1) == 0) continue;
            const int32_t stage = bit / SAMPLER_STATE_COUNT;
            const int32_t id = bit % SAMPLER_STATE_COUNT;
            RenderState_SetSamplerState(stage, id, s_state.current.sampler[stage][id]);
            s_state.appliedSampler[stage][id] = s_state.current.sampler[stage][id];
        }
        s_state.samplerDirty[0] = s_state.samplerDirty[1] = 0;
    }
    s_state.anyDirty = 0;
}

void RenderStateManager::ApplyAllStates()
{
    s_state.renderDirty = ~uint64_t{0};
    s_state.samplerDirty[0] = s_state.samplerDirty[1] = ~uint64_t{0};
    ApplyDirtyStates();
}

void RenderStateManager::PushStates()
{
    s_state.stack[s_state.depth] = s_state.current;
    if (s_state.depth >= kStackLevels - 1) {
        g_pDebugConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    ++s_state.depth;
}

void RenderStateManager::PopStates(bool rebind)
{
    if (s_state.depth == 0) g_pDebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else --s_state.depth;
    const StateLevel& level = s_state.stack[s_state.depth];
    RestoreLevel(level);
    if (!rebind) return;
    Graphics_FlushBatch();
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        if (Graphics_Seams().setTexture) Graphics_Seams().setTexture(stage, level.textures[stage]);
        else SetTexture(stage, level.textures[stage]);
    }
}

uint32_t RenderStateManager::PeekPrevState(int32_t id)
{
    if (s_state.depth < 1) {
        g_pDebugConsole->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    if (id < 0 || id >= RENDER_STATE_COUNT) return 0;
    return s_state.stack[s_state.depth - 1].render[id];
}

int32_t RenderStateManager::StackDepth() { return s_state.depth; }

int32_t RenderStateManager::WriteRenderStates(uint8_t* out)
{
    for (int32_t id = 1; id < RENDER_STATE_COUNT; ++id) {
        const uint32_t v = s_state.current.render[id];
        for (int32_t b = 0; b < 4; ++b) *out++ = static_cast<uint8_t>(v >> (8 * b));
    }
    return RENDER_STATE_COUNT - 1;
}

void GR_SetBlendMode(int32_t kind)
{
    uint32_t source = 5;
    uint32_t destination = 6;
    switch (kind) {
    case 1: destination = 2; break;
    case 2: destination = 4; break;
    case 3:
        source = 1;
        destination = 4;
        break;
    default: break;
    }
    RenderStateManager::SetRenderState(RS_SRCBLEND, source);
    RenderStateManager::SetRenderState(RS_DESTBLEND, destination);
    RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, source);
    RenderStateManager::SetRenderState(RS_DESTBLENDALPHA, destination);
}

void GR_SetLightingEnable(int32_t flag)
{
    RenderStateManager::SetRenderState(RS_LIGHTINGENABLE, static_cast<uint32_t>(flag) & 0xFF);
}

void GR_SetTextureFiltering(bool linear)
{
    const uint32_t value = linear ? 1 : 0;
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        RenderStateManager::SetSamplerState(stage, SS_MAGFILTER, value);
        RenderStateManager::SetSamplerState(stage, SS_MINFILTER, value);
    }
}

bool GR_GetTextureFiltering() { return RenderStateManager::GetSamplerState(0, SS_MAGFILTER) == 1; }
