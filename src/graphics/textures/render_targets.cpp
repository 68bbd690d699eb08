#include "graphics/textures/render_targets.h"

#include "graphics/graphics_seams.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/textures/d3d_texture.h"
#include "runtime/console.h"

namespace {

struct TargetLevel {
    D3DTexture* colour[kRenderTargetColourSlots];
    D3DTexture* depth;
};

TargetLevel s_levels[kRenderTargetLevels] = {};
int32_t s_level = 0;
D3DTexture* s_stages[TEXTURE_STAGE_COUNT] = {};
uint32_t s_swaps = 0;

struct BackBuffer {
    uint32_t framebuffer = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool hasDepth = true;
};
BackBuffer s_backBuffer;

// The framebuffer the levels' targets are attached to, and what it holds.
struct AttachedTargets {
    GfxTargetId framebuffer = 0;
    uint32_t generation = 0;
    bool valid = false;
    GfxAttachment colour[kGfxTargetColourSlots];
    GfxAttachment depth;
};
AttachedTargets s_attached;
RenderTargetBinding s_binding{};

bool SameAttachment(const GfxAttachment& a, const GfxAttachment& b)
{
    return a.texture == b.texture && a.renderbuffer == b.renderbuffer;
}

// What drawing into a prepared target goes to: its multisampled twin when it has one.
GfxAttachment DrawAttachment(const D3DTexture* t)
{
    GfxAttachment a;
    if (t->objects->multisampled != 0) a.renderbuffer = t->objects->multisampled;
    else a.texture = t->objects->texture;
    return a;
}

void UnbindFromStages(const D3DTexture* t)
{
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
        if (s_stages[stage] == t) D3D_SetTextureStage(stage, nullptr, true);
}

void BindWhite(int32_t stage)
{
    D3DTexture* white = WhiteTexture();
    PrepareD3DTexture(white, true, 0);
    GfxTexture_Bind(stage, D3DTexture_HasCurrentObjects(white) ? white->objects->texture : 0);
    RenderState_SetStageBound(stage, false);
    ++s_swaps;
}

}  // namespace

void RenderTargets_SetBackBuffer(uint32_t framebuffer, int32_t width, int32_t height, bool hasDepth)
{
    s_backBuffer = {framebuffer, width, height, hasDepth};
}

void RenderTargets_BackBufferSize(int32_t* width, int32_t* height)
{
    *width = s_backBuffer.width;
    *height = s_backBuffer.height;
}

void ApplyRenderTargets()
{
    if (!Graphics_DeviceExists()) return;
    const TargetLevel& level = s_levels[s_level];
    GfxAttachment colour[kGfxTargetColourSlots];
    GfxAttachment depth;
    RenderTargetBinding binding{.framebuffer = 0, .width = 0, .height = 0, .colourCount = 0, .hasDepth = false};
    for (int32_t slot = 0; slot < kRenderTargetColourSlots; ++slot) {
        D3DTexture* t = level.colour[slot];
        if (t == nullptr) continue;
        PrepareD3DTexture(t, false, -1);
        if (!D3DTexture_HasCurrentObjects(t) || !t->objects->renderTarget) continue;
        if (t->objects->multisampled != 0) t->objects->state |= 1;  // drawn into: resolve before sampling
        colour[slot] = DrawAttachment(t);
        UnbindFromStages(t);
        if (binding.colourCount++ == 0) {
            binding.width = t->objects->width;
            binding.height = t->objects->height;
        }
    }
    if (D3DTexture* d = level.depth) {
        PrepareD3DTexture(d, false, -1);
        if (D3DTexture_HasCurrentObjects(d) && (d->flags & TEX_DEPTH)) {
            if (d->objects->multisampled != 0) d->objects->state |= 1;
            depth = DrawAttachment(d);
            UnbindFromStages(d);
            binding.hasDepth = true;
            if (binding.colourCount == 0) {
                binding.width = d->objects->width;
                binding.height = d->objects->height;
            }
        }
    }
    if (binding.colourCount == 0 && !binding.hasDepth) {
        s_binding = {s_backBuffer.framebuffer, s_backBuffer.width, s_backBuffer.height, 1, s_backBuffer.hasDepth};
        GfxTarget_Bind(s_backBuffer.framebuffer);
        return;
    }
    const uint32_t generation = D3DTextures_DeviceGeneration();
    if (s_attached.framebuffer == 0 || s_attached.generation != generation) {
        // A framebuffer of an older context died with it: never deleted, made anew.
        s_attached = AttachedTargets{};
        s_attached.framebuffer = GfxTarget_Create();
        s_attached.generation = generation;
    }
    bool same = s_attached.valid && SameAttachment(s_attached.depth, depth);
    for (int32_t slot = 0; same && slot < kGfxTargetColourSlots; ++slot)
        same = SameAttachment(s_attached.colour[slot], colour[slot]);
    if (same) {
        GfxTarget_Bind(s_attached.framebuffer);
    } else {
        if (!GfxTarget_Attach(s_attached.framebuffer, colour, depth))
            g_pDebugConsole->Output("ApplyRenderTargets: the targets of level %d do not make a complete framebuffer\n",
                                    s_level);
        for (int32_t slot = 0; slot < kGfxTargetColourSlots; ++slot) s_attached.colour[slot] = colour[slot];
        s_attached.depth = depth;
        s_attached.valid = true;
    }
    binding.framebuffer = s_attached.framebuffer;
    s_binding = binding;
}

bool RenderTargets_Current(RenderTargetBinding* out)
{
    if (!Graphics_DeviceExists()) return false;
    ApplyRenderTargets();
    if (out) *out = s_binding;
    return true;
}

void RenderTargets_Invalidate() { s_attached.valid = false; }

bool PushRenderTarget()
{
    if (s_level >= kRenderTargetLevels - 1) return false;
    s_levels[s_level + 1] = s_levels[s_level];
    ++s_level;
    return true;
}

bool RestoreRenderTarget()
{
    Graphics_FlushBatch();
    if (s_level > 0) --s_level;
    ApplyRenderTargets();
    return true;
}

bool SetRenderTarget(int32_t stage, D3DTexture* colour, D3DTexture* depth)
{
    if (stage < 0 || stage >= kRenderTargetColourSlots) return false;
    Graphics_FlushBatch();
    TargetLevel& level = s_levels[s_level];
    level.colour[stage] = colour;
    if (stage == 0) level.depth = depth ? depth : colour;
    ApplyRenderTargets();
    return true;
}

int32_t RenderTargets_Level() { return s_level; }

D3DTexture* RenderTargets_Colour(int32_t level, int32_t slot)
{
    if (level < 0 || level >= kRenderTargetLevels || slot < 0 || slot >= kRenderTargetColourSlots) return nullptr;
    return s_levels[level].colour[slot];
}

D3DTexture* RenderTargets_Depth(int32_t level)
{
    return level >= 0 && level < kRenderTargetLevels ? s_levels[level].depth : nullptr;
}

bool RenderTargets_IsColourTarget(const D3DTexture* t)
{
    for (int32_t level = 0; level <= s_level; ++level)
        for (D3DTexture* c : s_levels[level].colour)
            if (c == t) return true;
    return false;
}

void RenderTargets_Forget(const D3DTexture* t, int32_t upTo)
{
    for (int32_t level = 0; level <= upTo && level < kRenderTargetLevels; ++level) {
        for (D3DTexture*& c : s_levels[level].colour)
            if (c == t) c = nullptr;
        if (s_levels[level].depth == t) s_levels[level].depth = nullptr;
    }
}

void RenderTargets_Reset()
{
    for (TargetLevel& level : s_levels) level = TargetLevel{};
    s_level = 0;
    for (D3DTexture*& t : s_stages) t = nullptr;
    s_attached.valid = false;
}

// --- Texture stages ---

void Graphics_SetTexture(int32_t stage, D3DTexture* texture)
{
    RenderStateManager::SetTexture(stage, texture);
    D3D_SetTextureStage(stage, texture, false);
}

void D3D_SetTextureStage(int32_t stage, D3DTexture* texture, bool force)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_COUNT) return;
    if (!force) {
        if (s_stages[stage] == texture) return;
        if (s_level > 0 && texture != nullptr) {
            const TargetLevel& level = s_levels[s_level];
            if (level.depth == texture) {
                g_pDebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (D3DTexture* c : level.colour) {
                if (c == texture) {
                    g_pDebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
            }
        }
    }
    if (!Graphics_DeviceExists()) return;
    if (texture == nullptr) {
        s_stages[stage] = nullptr;
        BindWhite(stage);
        return;
    }
    const auto mipMode = static_cast<int32_t>(RenderStateManager::GetDeviceSamplerState(stage, SS_MIPENABLE));
    PrepareD3DTexture(texture, true, mipMode);
    if (!D3DTexture_HasCurrentObjects(texture)) {
        s_stages[stage] = nullptr;
        BindWhite(stage);
        return;
    }
    // A texture entering an empty stage makes that stage's sampler state be built.
    RenderState_SetStageBound(stage, true);
    s_stages[stage] = texture;
    GfxTexture_Bind(stage, texture->objects->texture);
    ++s_swaps;
}

void ResetTextureStages()
{
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
        s_stages[stage] = nullptr;
        if (Graphics_DeviceExists()) BindWhite(stage);
    }
}

D3DTexture* TextureStages_Get(int32_t stage)
{
    return stage >= 0 && stage < TEXTURE_STAGE_COUNT ? s_stages[stage] : nullptr;
}

uint32_t TextureStages_SwapCount() { return s_swaps; }
