// Pixels into and out of device textures: the upload of pixel data into a
// texture's CPU store (and its device texture), the read-back of a
// rectangle, and which surface formats the device can draw into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct D3DTexture;

namespace Graphics {
// Copies rows of pixel data into the texture, repeating the data's last
// column and row once beyond its edge; false (with a console line) for
// another format or too few bytes, and the texture keeps its pixels.
bool CopySurface(D3DTexture* texture, int32_t width, int32_t height, const void* data, size_t length,
                 int32_t format);
}  // namespace Graphics

// The largest block a read-back makes.
constexpr uint64_t kReadTextureMaxBytes = uint64_t{1} << 30;

// A width x height block of the texture's pixels at (x, y), rows packed, top
// row first; pixels outside the texture are 0. None for a side <= 0, a
// block above kReadTextureMaxBytes, a rectangle wholly outside, or a
// texture without device objects.
std::unique_ptr<uint8_t[]> Graphics_ReadTextureRegion(D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                                                      int32_t height);
std::unique_ptr<uint8_t[]> Graphics_ReadTextureRect(D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                                                    int32_t height);

// Whether the device can sample, draw into and blend the format; without a
// device (or a device that cannot say): 6, 9, 10 and 12 to 15.
bool GR_D3D_IsFormatSupported(int32_t format);
bool Surface_IsFormatSupported(int32_t format);
