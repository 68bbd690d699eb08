// Moving pixels between device textures and memory beyond the plain
// region read: depth read-back and upload, uploads of pixel blocks, the
// copy of a rectangle of one texture into the current target, the read of
// the window-sized target, a read-back pixel as a script value, and the
// surface side of the buffers. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

struct D3DTexture;
struct RValue;

// A depth texture as width x height floats 0..1; none for a multisampled
// texture or one without device objects.
std::unique_ptr<float[]> Graphics_ReadTexture(D3DTexture* texture);
// Each float clamped to 0..1 into the depth bits of its texel; the stencil
// bits stay. False for a multisampled texture or one without device objects.
bool Graphics_WriteDepthTexture(const float* values, D3DTexture* texture);
// Writes a width x height block (rows packed in the texture's pixel size)
// at (x, y), clipped to the texture.
void Graphics_BufferToTexture(const uint8_t* data, D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                              int32_t height);
// Draws the source rectangle at (x, y) of the current target, which is the
// destination (of that size): one white quad under a 2D view of the whole
// destination; the matrices, viewport and scissor come back afterwards.
void Graphics_CopySurfacePart(int32_t destWidth, int32_t destHeight, int32_t x, int32_t y, D3DTexture* source,
                              int32_t sourceX, int32_t sourceY, int32_t width, int32_t height);
// A rectangle of the window-sized colour target, and its format.
std::unique_ptr<uint8_t[]> Graphics_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                               int32_t* format);
// One pixel of the window-sized target as RGBA8 (red lowest); 0 when it
// cannot be read or the target is not rgba8unorm.
uint32_t GR_GetPixel(int32_t x, int32_t y);

// A read-back pixel as a script value by format: 1 done, -1 format with no
// conversion; no pixel leaves the result the real 0 and gives 0.
int32_t Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format);
// The three-channel form of a read pixel: a real keeps bits 0..23, an array
// keeps its first three elements.
void Pixel_DropAlpha(RValue* result);

// Installs the surface side of the buffers' graphics interface.
void SurfacePixels_InstallBufferInterface();
