// PNG reading and writing through libpng. Decoded pixels are 32-bit words
// with the bytes red, green, blue, alpha in memory, rows from the top; every
// input is read from memory and never past its end.
#pragma once

#include <cstddef>
#include <cstdint>

struct PngReader;

// A reader over a memory block (not copied; it must outlive the reader).
PngReader* PngReader_Create(const void* data, size_t size);
// Frees the reader, its libpng structures and its pixels (unless taken).
void PngReader_Destroy(PngReader* reader);
// Reads the header and sets up the transformations to 8-bit RGBA; false
// (with "Not a PNG\n" and/or "ReadPNG :: a PNG error occured\n" on the
// debug console) when the data is not a readable PNG.
bool ReadPNGInfo(PngReader* reader);
// Decodes the whole image into the reader's pixel block (allocated when it
// has none). Refuses, as an error, an image too large for the limits or for
// the data it is made of.
bool ReadPNG(PngReader* reader);
int32_t PngReader_Width(const PngReader* reader);
int32_t PngReader_Height(const PngReader* reader);
// Hands the pixel block to the caller (MemoryManager_Free); the reader keeps
// none afterwards.
uint32_t* PngReader_TakePixels(PngReader* reader);

// Decodes through the process-wide reader: when it already holds an image,
// that image is returned again. The pixels belong to the reader until
// PNG_Free. Downscale halves by the texture global scale. Width and height
// are -1 on failure.
uint32_t* PNG_Decode(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, bool downscale);
void PNG_Free();

// A private decode: a new block owned by the caller (MemoryManager_Free),
// halved for the scale (1: not at all). Null, -1 and -1 on failure.
uint32_t* PNG_DecodeToBlock(const void* data, size_t size, int32_t scale, int32_t* outWidth, int32_t* outHeight);

// The header's size; -1, -1 and false on failure.
bool PNG_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight);

// Encodes width x height RGBA pixels as a PNG file in the save area (the
// buffer index is then ignored) or, without a name, appends it to the
// buffer of that index. 1 on success, 0 on failure (reported on the debug
// console).
int32_t write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height, int32_t bufferIndex);

// Encodes to a new memory-manager block; null on failure (the message of
// the failing stage on the debug console).
uint8_t* PNG_EncodeRGBA(const void* pixels, int32_t width, int32_t height, size_t* outLength);
