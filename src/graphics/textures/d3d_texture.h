// Device textures: the engine's texture object. It knows its size, format
// and flags, and keeps what it needs to (re)build its device objects at any
// time: the image it came from, a CPU copy of its pixels, or nothing (render
// targets). The device objects are made when the texture is first bound,
// read or cleared (PrepareD3DTexture), and rebuilt after a device change or
// when the mip-map use changes. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/gfx_texture.h"

// Texture flags.
enum D3DTextureFlags : uint32_t {
    TEX_NO_DOWNSCALE = 0x2,      // never shrink when decoding
    TEX_MIPS_WANTED = 0x10,
    TEX_MIPS_MADE = 0x20,        // the current objects have mip levels
    TEX_MIPS_POSSIBLE = 0x40,    // rgba8unorm with pixel data
    TEX_UNPACKED = 0x80,         // set up on the device
    TEX_KEEP = 0x100,            // survives a release of all but kept textures
    TEX_DEPTH = 0x200,
    TEX_OWN_MIPS = 0x400,        // the image carries its own mip levels
    TEX_NOT_CLEARED = 0x800,     // a new target not yet cleared (the surface layer's mark)
};

// Creation flags of CreateD3DTexture and CreateD3DTextureFromPixels.
enum D3DTextureCreation : uint32_t {
    TEXCREATE_RENDER_TARGET = 0x2,
    TEXCREATE_DEPTH = 0x4,
    TEXCREATE_MIPS = 0x20,
    TEXCREATE_KEEP = 0x40,
    TEXCREATE_RAW_COPY = 0x80,
};

// The device objects of a set-up texture.
struct D3DTextureObjects {
    int32_t width;
    int32_t height;
    int32_t levels;
    int32_t dxgiFormat;
    int32_t sampleCount;
    bool renderTarget;
    GfxTextureId texture;
    GfxRenderbufferId multisampled;  // the multisampled twin drawn into, 0 when none
    uint32_t generation;             // device generation at set-up
    uint32_t state;                  // bit 0: needs resolving; bit 1: multisampled
};

struct D3DTexture {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t mipCount;
    int32_t textureIndex;  // owning texture page, -1 none
    int32_t sampleCount;
    uint32_t flags;
    D3DTextureObjects* objects;
    uint8_t* pixels;  // CPU store (new[]), or null
    const uint8_t* blob;
    uint32_t blobSize;
    bool ownsBlob;  // the blob is a copy of ours (new[]); else it lies in the data file
    uint32_t creationFlags;
    D3DTexture* next;
};

// What a creation reports about the texture it made.
struct D3DTextureInfo {
    int32_t width;
    int32_t height;
    int32_t mipCount;
    int32_t format;
    int32_t bitsPerPixel;
};

// --- The device the objects are made on ---

// The display calls these when it makes a device: the generation (rises per
// context; objects of an older one are rebuilt and their GL names never
// deleted, since they died with their context) and the multisample count
// (0 none). The largest texture side is read from the context, and the
// texture-stage bind is installed in the graphics seams.
void D3DTextures_OnDeviceCreated(uint32_t generation, int32_t multisampleCount);
uint32_t D3DTextures_DeviceGeneration();
int32_t D3DTextures_MultisampleCount();
// Largest texture by feature level: 0xB000 and 0xB100 16384, 0xA000 and
// 0xA100 8192, 0x9300 4096, any other 2048. 2048 until a display exists.
void SetMaxTextureSize(int32_t featureLevel);
void D3DTextures_SetMaxTextureSizeValue(int32_t size);
int32_t GetMaxTextureSize();
// The side SetupD3DTexture refuses to go past.
constexpr int32_t kSetupMaxDimension = 16384;

// --- Creation (no device work) ---

// Links a new object at the head of the list with its defaults.
D3DTexture* InitD3DTexture(D3DTexture* texture, int32_t width, int32_t height, uint32_t creationFlags);
D3DTexture* CreateD3DTexture(int32_t width, int32_t height, int32_t mipCount, uint32_t creationFlags, int32_t format);
D3DTexture* CreateD3DTextureFromPixels(const void* pixels, size_t byteCount, int32_t width, int32_t height,
                                       D3DTextureInfo* info, int32_t format, uint32_t creationFlags);
// Null for an unknown kind of image. The blob stays the caller's (set
// ownsBlob to hand it over).
D3DTexture* CreateD3DTextureFromImage(const uint8_t* blob, uint32_t size, D3DTextureInfo* info, bool scalable);

// --- Set-up ---

// Mip modes (stage sampler state 9): 0 off, 1 every texture, 2 textures
// with TEX_MIPS_WANTED; -1 keeps whatever the objects have.
bool SetupD3DTexture(D3DTexture* texture, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height);
void PrepareD3DTexture(D3DTexture* texture, bool resolve, int32_t mipMode, const uint8_t* pixels = nullptr,
                       int32_t width = 0, int32_t height = 0);
void TouchD3DTexture(D3DTexture* texture);
void UpdateD3DTexture(D3DTexture* texture, const uint8_t* pixels, int32_t width, int32_t height);
bool UpdateD3DTextureRegion(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Whether the objects exist and belong to the current device.
bool D3DTexture_HasCurrentObjects(const D3DTexture* texture);

// --- Release ---

void ReleaseD3DObjects(D3DTexture* texture);
void ReleaseD3DTexture(D3DTexture* texture);
// Raises "Cannot free this surface - ..." for a colour target on the stack
// (the window-sized target excepted) and keeps the texture.
void FreeD3DTexture(D3DTexture* texture);

// --- The list of every device texture ---

D3DTexture* D3DTextures_First();
int32_t D3DTextures_Count();

// --- White texture and the window-sized colour target ---

D3DTexture* CreateWhiteTexture();
D3DTexture* WhiteTexture();
// The window-sized colour target, of the client size given last
// (RenderTargets_SetBackBuffer), at least 1 x 1.
D3DTexture* CreateBackBufferTarget();
D3DTexture* BackBufferTarget();
void RecreateBackBufferTarget();
void RecreateBackBufferTargets();
void FreeBackBufferTargets();

// The mip mode of texture stage 0 (sampler state 9).
int32_t D3DTextures_StageZeroMipMode();
