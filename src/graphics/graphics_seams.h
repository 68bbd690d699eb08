// Calls that the render-state, matrix and view code makes into parts of the
// drawing system built elsewhere: the draw batch, the texture binding, the
// user-shader uniforms, and (upwards) the current room's size. Whoever owns
// each installs its entry at start-up; an entry left null does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct D3DTexture;
struct RValue;

// What an image header says: size, surface format and stored mip levels.
struct ImageHeaderInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 6;
    int32_t mipCount = 0;
};

// Pixels an image decoder made, released through `release`. For images that
// carry their own mip levels, the levels follow each other in `pixels`.
struct DecodedImage {
    uint8_t* pixels = nullptr;
    size_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    void (*release)(uint8_t* pixels) = nullptr;
};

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

    // Reads the header of a compressed image (PNG, GIF, JPEG, "fioq", "2zoq",
    // "DDS "); false when it cannot. Null: every such header is unreadable.
    bool (*readImageHeader)(const uint8_t* blob, uint32_t size, ImageHeaderInfo* out) = nullptr;
    // Decodes such an image; mayDownscale lets the global texture scale
    // shrink it. False when it cannot.
    bool (*decodeImage)(const uint8_t* blob, uint32_t size, bool mayDownscale, DecodedImage* out) = nullptr;
    // A device texture of a page was set up or released: the page's group
    // recomputes its status (GR_Texture_NotifyGroup).
    void (*notifyTextureGroup)(int32_t textureIndex) = nullptr;
    // The page operations the frame set-up needs: a new page from pixels
    // (GR_Texture_Create) and the emptying of the page table.
    int32_t (*createTexturePage)(int32_t width, int32_t height, const void* pixels, uint32_t byteCount,
                                 int32_t format, uint32_t creationFlags) = nullptr;
    void (*freeTexturePage)(int32_t index) = nullptr;  // GR_Texture_Free
    // A page holding a colour render target or (formats 7 and 8) a depth
    // texture, marked not yet cleared (GR_Texture_CreateTarget); -1 when
    // it cannot be made. And a page's own device texture (GR_Texture_GetD3D).
    int32_t (*createTargetPage)(int32_t width, int32_t height, bool renderTarget, int32_t format) = nullptr;
    D3DTexture* (*pageDeviceTexture)(int32_t index) = nullptr;
    void (*clearTextureTable)() = nullptr;
    // Turns a script texture value into a device texture: known is set when
    // the value names no texture (-1, undefined) or a texture the table
    // holds, whose device texture is returned (null for none). It never reads
    // through a value it does not know. Null: only -1 and undefined are known.
    D3DTexture* (*resolveTextureValue)(const RValue& value, bool* known) = nullptr;
    // draw_texture_flush after the batch is drawn: releases the device
    // objects of every texture without the keep flag and, unless the game
    // is quiet, tells the debugger "Flushed all textures". Null: nothing.
    void (*flushAllTextures)() = nullptr;
};

GraphicsSeams& Graphics_Seams();

// The seams' calls, each a no-op while its entry is missing.
void Graphics_FlushBatch();
bool Graphics_DeviceExists();
// The texture a script value names (see resolveTextureValue); false when the
// value names no texture that exists.
bool Graphics_ResolveTextureValue(const RValue& value, D3DTexture** texture);
