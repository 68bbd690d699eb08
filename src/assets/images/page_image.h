// The engine's own lossless texture-page format: "fioq", a stream of small
// operations over a running pixel, a 64-entry table of recent pixels, runs
// and per-channel differences, and "2zoq", a "fioq" file packed with bzip2.
//
// Header (12 bytes, little-endian): magic, u16 width, u16 height, u32 (the
// unpacked "fioq" size for "2zoq"; unused by the plain form). Pixels are
// c0 | c1 << 8 | c2 << 16 | c3 << 24, rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PAGE_IMAGE_MAGIC_PLAIN = 0x716F6966;   // "fioq"
constexpr uint32_t PAGE_IMAGE_MAGIC_PACKED = 0x716F7A32;  // "2zoq"
constexpr size_t PAGE_IMAGE_HEADER_SIZE = 12;

// A new pixel block (freed with MemoryManager_Free) and its size, or null
// for anything malformed: a short or unknown header, a zero size, a stream
// that ends early or runs past the image, a damaged bzip2 stream, an inner
// header larger than the outer one, or a block that cannot be allocated.
uint32_t* ReadQOI(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight);

// The 16-bit width and height of the (outer) header; the magic is not looked
// at. False (and -1, -1) when the data is shorter than those fields.
bool QOI_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight);
