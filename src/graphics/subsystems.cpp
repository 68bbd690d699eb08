#include "graphics/subsystems.h"

#include "graphics/back_buffer_blit.h"
#include "graphics/display_device.h"
#include "graphics/draw_bindings.h"
#include "graphics/draw_builtins.h"
#include "graphics/draw_state.h"
#include "graphics/primitives.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_device.h"
#include "graphics/lights.h"
#include "graphics/matrices.h"
#include "graphics/presentation.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/state_objects.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/textures/device_texture_hooks.h"
#include "graphics/textures/render_targets.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"

namespace {

void CreateStateObjects() { StateObjects_Create(); }
void CreateBuiltinShaders() { VertexBuilder_CreateBuiltinShaders(); }

// The batch's buffers and layouts and the frozen vertex buffers' device
// buffers go with the device: a handle kept past it could name another
// object of the next device. Frozen buffers then draw nothing.
void ReleaseBatchBuffers()
{
    VertexBuilder_FreeAll();
    VertexBuffer_ReleaseAllGPU();
}

void EndBatchFrame()
{
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
}

void RecordedViewport(int32_t out[4])
{
    const ViewportRect& v = FrameSetup_State().deviceViewport;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.width;
    out[3] = v.height;
}

// The parts of the drawing system that a device carries: the state groups
// and the batch's shaders and buffers, the device textures and targets, and
// the blit that ends every frame. Each is made with the device and released
// before it goes, in the order the display calls them.
void InstallDeviceParts()
{
    DisplayDeviceHooks& display = Display_Hooks();
    display.createStateObjects = &CreateStateObjects;
    display.releaseStateObjects = &StateObjects_Destroy;
    display.createBuiltinShaders = &CreateBuiltinShaders;
    display.releaseBatchBuffers = &ReleaseBatchBuffers;
    ShaderManager_Install();
    DeviceTextures_InstallDisplayHooks();
    FrameSetup_Hooks().endBatchFrame = &EndBatchFrame;
    Presentation_SetBlit(&GR_D3D_DrawBackBufferBlit);

    DrawBindings& draw = Draw_Bindings();
    draw.currentTargets = &RenderTargets_Current;
    draw.setTexture = &Graphics_SetTexture;
    draw.viewport = &RecordedViewport;
}

// The script-visible drawing state a game leaves behind (matrices, the
// matrix stack, lights, the 2D view, draw colour, depth, sprite culling and
// texture scale): the next game of a relaunch starts from the start values.
void ResetDrawingState()
{
    GR_Matrix_Reset();
    MatrixStack_Clear();
    Lights_Reset();
    GR_ResetView();
    DrawState_Reset();
    Primitives_Reset();
    DrawSwitches_Reset();
    Shader_ClearCurrent();
}

// Freed after the device's later rows and before the device itself: the
// frozen buffers' device buffers go while the device exists.
void FreeVertexTables()
{
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
}

}  // namespace

SubsystemTable Graphics_Subsystems()
{
    Subsystem device = GraphicsDevice_Subsystem();
    device.install = &InstallDeviceParts;
    return {device,
            {.name = "drawing state", .init = &GR_Draw_InitCircleTables, .reset = &ResetDrawingState},
            // The data file's shaders go with the game that loaded them.
            {.name = "shader assets", .free = &Shader_FreeAssets},
            {.name = "vertex buffers and formats",
             .install = &VertexBuffer_InstallSeams,
             .reset = &VertexFormat_ResetAll,
             .free = &FreeVertexTables},
            Surfaces_Subsystem()};
}
