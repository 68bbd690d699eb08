#include "graphics/draw_bindings.h"

#include "graphics/render_state_manager.h"
#include "platform/gfx/gfx_pipeline.h"

namespace {

DrawBindings s_bindings;

// Whatever framebuffer is bound, at the size of its first colour target.
bool DefaultTargets(RenderTargetBinding* out)
{
    *out = RenderTargetBinding{};
    out->framebuffer = GFX_TARGET_KEEP;
    if (!GfxPipeline_BoundTargetSize(&out->width, &out->height)) {
        int32_t viewport[4];
        GfxPipeline_GetViewport(viewport);
        out->width = viewport[0] + viewport[2];
        out->height = viewport[1] + viewport[3];
    }
    return true;
}

void DefaultSetTexture(int32_t stage, D3DTexture* texture) { RenderStateManager::SetTexture(stage, texture); }

}  // namespace

DrawBindings& Draw_Bindings() { return s_bindings; }

void Draw_ResetBindings() { s_bindings = DrawBindings{}; }

bool Draw_CurrentTargets(RenderTargetBinding* out)
{
    return s_bindings.currentTargets ? s_bindings.currentTargets(out) : DefaultTargets(out);
}

void Draw_SetTexture(int32_t stage, D3DTexture* texture)
{
    if (s_bindings.setTexture) s_bindings.setTexture(stage, texture);
    else DefaultSetTexture(stage, texture);
}

void Draw_Viewport(int32_t out[4])
{
    if (s_bindings.viewport) s_bindings.viewport(out);
    else GfxPipeline_GetViewport(out);
}
