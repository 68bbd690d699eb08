// Calls that the render-state, matrix and view code makes into parts of the
// drawing system built elsewhere: the draw batch, the texture binding, the
// user-shader uniforms, and (upwards) the current room's size. Whoever owns
// each installs its entry at start-up; an entry left null does nothing.
#pragma once

#include <cstdint>

struct D3DTexture;

struct GraphicsSeams {
    // Draws the vertices batched so far (VertexBuilder_Flush).
    void (*flushBatch)() = nullptr;
    // Binds a device texture (or none) to a stage and records it with the
    // render-state manager (Graphics_SetTexture). Without it the manager only
    // records the stage's texture.
    void (*setTexture)(int32_t stage, D3DTexture* texture) = nullptr;
    // Whether a graphics device exists; null: the device of graphics_device.h.
    bool (*deviceExists)() = nullptr;
    // Hands the five current matrices (view, projection, world, world x view,
    // world x view x projection; 80 floats) to the applied user shader.
    void (*userShaderMatrices)(const float* matrices) = nullptr;
    // The current room's width and height; false without a room.
    bool (*roomSize)(int32_t* width, int32_t* height) = nullptr;
};

GraphicsSeams& Graphics_Seams();

// The seams' calls, each a no-op while its entry is missing.
void Graphics_FlushBatch();
bool Graphics_DeviceExists();
