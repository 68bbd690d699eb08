// The engine's surface formats as the texture code needs them: the device
// format numbers, pixel sizes and CPU store sizes, the "RAW " image header,
// and the software box filter that makes a texture's mip levels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/buffers/buffer.h"

// The surface format of ordinary 8-bit RGBA pixels.
constexpr int32_t kSurfaceFormatRGBA8 = 6;

// Device format number of a surface format; 0 for none.
int32_t Graphics_FormatToDXGI(int32_t format);
// Bytes per pixel (SurfaceFormat_GetPixelSize) live with the buffers.
// Whether the format is block-compressed (4 x 4 blocks).
bool SurfaceFormat_IsCompressed(int32_t format);
// Bytes of a CPU store of that size; block-compressed formats keep
// ((width + 3) / 4) x 16 bytes for each of height / 4 rows of blocks.
size_t SurfaceFormat_StoreBytes(int32_t format, int32_t width, int32_t height);

// Little-endian magic numbers of the images a device texture can come from.
constexpr uint32_t kImageMagicRaw = 0x20574152;   // "RAW "
constexpr uint32_t kImageMagicPng = 0x474E5089;
constexpr uint32_t kImageMagicFioq = 0x716F6966;  // "fioq"
constexpr uint32_t kImageMagic2zoq = 0x716F7A32;  // "2zoq"
constexpr uint32_t kImageMagicGif = 0x38464947;
constexpr uint32_t kImageMagicDds = 0x20534444;   // "DDS "
constexpr size_t kRawHeaderBytes = 16;

enum class ImageKind { Unknown, Raw, Png, Fioq, Gif, Jpeg, Dds };
ImageKind Image_Kind(const uint8_t* blob, uint32_t size);

// A "RAW " image: header {magic, width, height, kind} then the pixels, 16
// bits each for kind 1 (rgba4unorm), else 32 (rgba8unorm).
struct RawImageHeader {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t bitsPerPixel;
};
// False when the blob is not a "RAW " image, its size is not positive, or it
// holds fewer pixel bytes than width x height pixels need.
bool RawImage_Read(const uint8_t* blob, uint32_t size, RawImageHeader* out);

// Makes the next mip level of a 4-byte-per-pixel image: each side halved,
// rounding down but never below 1. When a side of the source is 1, pixel i is
// the average of source pixels 2i and 2i + 1; otherwise of the 2 x 2 block it
// covers (every channel summed and shifted, truncating). `out` holds
// newWidth x newHeight x 4 bytes.
void MipChain_NextLevel(const uint8_t* source, int32_t width, int32_t height, uint8_t* out, int32_t* newWidth,
                        int32_t* newHeight);
// Levels of a full chain: 1 + the halvings of the larger side down to 1.
int32_t MipChain_FullLevels(int32_t width, int32_t height);
