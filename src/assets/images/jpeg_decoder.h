// JPEG decoding through libjpeg, from memory. A fatal libjpeg error unwinds
// out of the library, frees what the decode held and fails; the message is
// kept for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>

// A new pixel block (MemoryManager_Free) of RGBA bytes, or null with -1 and
// -1. On a fatal libjpeg error the main thread raises a script runtime error
// with libjpeg's message (after everything is freed); any other thread
// writes the message to the debug console instead.
uint32_t* ReadJPEG(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight);

// As ReadJPEG, but never raises: on failure libjpeg's message (or "") goes
// to `message` (capacity bytes, may be null).
uint32_t* JPEG_DecodeQuiet(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, char* message,
                           size_t capacity);

// The output size from the header; -1, -1 and false when unreadable.
bool JPEG_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight);
