// What the draw batch and the clear ask of the texture side: the render
// targets of the top level of the target stack, and the binding of a device
// texture to a texture stage. The texture code installs its functions at
// start-up; until then the default draws into whatever target is bound (the
// back buffer) and binds no texture. Tests install their own.
#pragma once

#include <cstdint>

struct D3DTexture;

// The targets the next draw or clear reaches.
struct RenderTargetBinding {
    uint32_t framebuffer = 0xFFFFFFFFu;  // the layer's handle; 0xFFFFFFFF: keep the bound one
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourCount = 1;  // colour targets of the level (1..4)
    bool hasDepth = true;
};

struct DrawBindings {
    // The top level of the render-target stack (the back buffer when it has
    // no colour target), each target made ready for drawing; false when
    // there is nothing to draw into.
    bool (*currentTargets)(RenderTargetBinding* out) = nullptr;
    // Binds a device texture (none: the white texture) to a stage and records
    // it with the render-state manager.
    void (*setTexture)(int32_t stage, D3DTexture* texture) = nullptr;
    // The viewport the frame code recorded (x, y, width, height); null: the
    // one last given to the device.
    void (*viewport)(int32_t out[4]) = nullptr;
};

// The installed bindings (the defaults until someone installs others).
DrawBindings& Draw_Bindings();
// Back to the defaults.
void Draw_ResetBindings();

// The calls through the bindings, each falling back to the default.
bool Draw_CurrentTargets(RenderTargetBinding* out);
void Draw_SetTexture(int32_t stage, D3DTexture* texture);
void Draw_Viewport(int32_t out[4]);
