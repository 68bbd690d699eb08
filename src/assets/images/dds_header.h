// The header of DDS data: size, mip levels and surface format, and the block
// data after it. DDS pages are uploaded as they are (block-compressed), never
// decoded to pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Surface formats a DDS header can name (the device textures' numbers).
constexpr int32_t DDS_FORMAT_BC3 = 5;
constexpr int32_t DDS_FORMAT_BC7 = 16;
constexpr int32_t DDS_FORMAT_RAW = 17;

// Reads the header. Requires the header and pixel-format sizes and a
// four-character code: "DXT5" gives BC3, 0xFFFFFFFF the raw form (with
// header words 8 and 9 as extra 1 and extra 2, either may be null), "DX10"
// BC7 when its DXGI format is 98 and otherwise leaves *outFormat as it was;
// any other code fails. Data shorter than the header, or than the mip levels
// of a block-compressed format promise, fails too.
bool DDS_GetInfo(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, int32_t* outMipCount,
                 int32_t* outFormat, int32_t* outExtra1, int32_t* outExtra2);

// A new memory-manager block with the bytes after the header (128 bytes, 148
// with "DX10") and its length; null when there are none.
void* DDS_CopyData(const void* data, size_t size, size_t* outLength);
