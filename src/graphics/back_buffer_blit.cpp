#include "graphics/back_buffer_blit.h"

#include "graphics/display_device.h"
#include "graphics/frame_setup.h"
#include "graphics/matrices.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_ids.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/vertex_builder.h"
#include "platform/gfx/gfx_device.h"

void GR_D3D_DrawBackBufferBlit()
{
    const DisplayDevice& display = Display_Device();
    D3DTexture* frame = BackBufferTarget();
    if (display.device == nullptr || frame == nullptr) return;

    // A level without colour targets draws into the back buffer.
    PushRenderTarget();
    for (int32_t slot = 0; slot < kRenderTargetColourSlots; ++slot) SetRenderTarget(slot, nullptr, nullptr);

    float world[16], view[16], projection[16], identity[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    Matrix_Identity(identity);
    GR_Matrix_SetAll(identity, identity, identity);

    RenderState_SetRenderState(RS_BLENDENABLE, 0);
    RenderState_Save();
    RenderState_SetRenderState(RS_COLORWRITEENABLE, 15);
    RenderState_SetRenderState(RS_ALPHATESTENABLE, 0);
    RenderState_SetRenderState(RS_CULLMODE, 0);
    RenderState_SetRenderState(RS_ZTESTENABLE, 0);
    GR_D3D_SetScissor(0, 0, display.swapChainWidth, display.swapChainHeight);

    // The window's own framebuffer counts its rows from the bottom; every
    // other target is stored top row first.
    const uint32_t backBuffer = GfxDevice_BackBufferTarget(display.device);
    GfxDevice_UseTargetOrigin(display.device, backBuffer);
    auto* v = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, frame, VERTEX_FORMAT_TEX_COLOUR_POS, 4));
    v[0] = {0.0f, 1.0f, 0xFFFFFFFFu, -1.0f, -1.0f, 0.0f};
    v[1] = {0.0f, 0.0f, 0xFFFFFFFFu, -1.0f, 1.0f, 0.0f};
    v[2] = {1.0f, 1.0f, 0xFFFFFFFFu, 1.0f, -1.0f, 0.0f};
    v[3] = {1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f, 0.0f};
    VertexBuilder_Flush();
    GfxDevice_UseTargetOrigin(display.device, backBuffer == 0 ? 1u : backBuffer);

    GR_Matrix_SetAll(world, view, projection);
    RenderState_Restore();
    RenderState_SetRenderState(RS_BLENDENABLE, 1);
    GR_D3D_SetScissor(0, 0, display.backBufferWidth, display.backBufferHeight);
    RestoreRenderTarget();
}
