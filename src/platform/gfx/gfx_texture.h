// Textures, render targets and pixel read-back on the graphics device's
// OpenGL context. Formats are named by the engine's surface format numbers:
// 1..5 block-compressed (S3TC), 6 rgba8, 8 depth 24 + stencil 8, 9 r16f,
// 10 r32f, 11 rgba4, 12 r8, 13 rg8, 14 rgba16f, 15 rgba32f, 16 BPTC.
// Off-screen targets keep the top row first (the device draws with an
// upper-left origin), so texel row 0 is the image's top row everywhere here.
// Every call needs the device's context current on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

// GL object names, as the layer hands them out (0 = none).
using GfxTextureId = uint32_t;
using GfxTargetId = uint32_t;
using GfxRenderbufferId = uint32_t;

// One attachment of a target: a texture (level 0) or a renderbuffer.
struct GfxAttachment {
    GfxTextureId texture = 0;
    GfxRenderbufferId renderbuffer = 0;
};

constexpr int32_t kGfxTargetColourSlots = 4;

// Whether the context can make textures of the format (compressed formats
// need their extension).
bool GfxTexture_FormatAvailable(int32_t format);
// A texture with `levels` mip levels (at least 1); GL_TEXTURE_MAX_LEVEL is
// set to levels - 1, so a texture without mips is complete. 0 on failure.
GfxTextureId GfxTexture_Create(int32_t format, int32_t width, int32_t height, int32_t levels);
void GfxTexture_Destroy(GfxTextureId texture);
// Writes a box of one level. Uncompressed data is packed rows of
// width x pixel size bytes; compressed data whole 4 x 4 blocks.
bool GfxTexture_Upload(GfxTextureId texture, int32_t format, int32_t level, int32_t x, int32_t y, int32_t width,
                       int32_t height, const void* data, size_t size);
// Binds the texture to a sampling unit (0..7); 0 unbinds.
void GfxTexture_Bind(int32_t unit, GfxTextureId texture);
// Reads a box of level 0 into packed rows, top row first. Uncompressed
// colour and depth formats only.
bool GfxTexture_Read(GfxTextureId texture, int32_t format, int32_t x, int32_t y, int32_t width, int32_t height,
                     void* out, size_t size);

// Largest texture side of the context, at most 16384.
int32_t GfxTexture_MaxSize();
// Samples the format supports as a multisampled target (1 when none).
int32_t GfxTexture_MaxSamples(int32_t format);
// Whether the format can be sampled, rendered to and blended. False with
// `answered` false when the context cannot say (no format queries).
bool GfxTexture_QueryFormatSupport(int32_t format, bool* answered);

// A multisampled renderbuffer of a colour or depth format.
GfxRenderbufferId GfxRenderbuffer_Create(int32_t format, int32_t width, int32_t height, int32_t samples);
void GfxRenderbuffer_Destroy(GfxRenderbufferId renderbuffer);
// Copies a multisampled renderbuffer into a texture of the same size.
bool GfxRenderbuffer_Resolve(GfxRenderbufferId from, GfxTextureId to, int32_t width, int32_t height, bool depth);

// A framebuffer with up to four colour attachments and one depth-stencil.
GfxTargetId GfxTarget_Create();
void GfxTarget_Destroy(GfxTargetId target);
// Attaches (empty slots detach), enables the draw buffers of the present
// colour slots and binds the target for drawing; whether it is complete.
bool GfxTarget_Attach(GfxTargetId target, const GfxAttachment colour[kGfxTargetColourSlots],
                      const GfxAttachment& depth);
// Binds a target (0: the context's own) for drawing.
void GfxTarget_Bind(GfxTargetId target);
// Makes the device draw with the upper-left origin and a 0..1 depth range,
// so targets hold the top row first; false when the context cannot.
bool GfxTarget_UseUpperLeftOrigin();
