// What every image decoder shares: the limits on the pixel blocks a file may
// ask for, the allocation of those blocks (which fails instead of ending the
// process, since the size comes from the file) and the texture global scale
// that PNG decoding halves by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/draw_state.h"

// The largest side and the largest pixel count a decoded image may have. A
// device texture takes at most 16384 on a side; images for the CPU (sprites
// added at run time) may be wider, but never more pixels than the largest
// texture holds.
constexpr int64_t IMAGE_MAX_SIDE = 65535;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t{16384} * 16384;

// Whether a decoded image of that size may be allocated: both sides at least
// 1 and within the limits. Computed in 64 bits.
inline bool Image_SizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
           width * height <= IMAGE_MAX_PIXELS;
}

// A block of width x height 32-bit pixels from the memory manager, or null
// when the size is not allowed or the memory cannot be had. Freed with
// Image_FreePixels (MemoryManager_Free).
uint32_t* Image_AllocPixels(int64_t width, int64_t height, bool zero);
// A block of bytes sized by a file; null when it cannot be had.
void* Image_AllocBytes(size_t bytes, bool zero);
void Image_FreePixels(void* pixels);

// PNG decodes asked to downscale halve by the texture global scale
// (Texture_GetGlobalScale, graphics/draw_state.h).
// The size a decode halved for the scale gives: halved while the remaining
// scale is at least 2 and both sides are at least 2.
void Image_HalvedSize(int64_t width, int64_t height, int32_t scale, int64_t* outWidth, int64_t* outHeight);

// 2 x 2 box average from a width x height image into a newWidth x newHeight
// one (16.16 fixed-point steps); destination may be the source.
void Image_HalveRGBA(int32_t newWidth, int32_t newHeight, uint32_t* destination, int32_t width, int32_t height,
                     const uint32_t* source);

// Halves the pixels in place as Image_HalvedSize says; updates the size.
void Image_HalveForScale(uint32_t* pixels, int32_t* width, int32_t* height, int32_t scale);
