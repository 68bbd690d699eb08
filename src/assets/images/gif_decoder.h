// GIF decoding through giflib, from memory: the first frame over the
// logical screen.
#pragma once

#include <cstddef>
#include <cstdint>

// A new block of screen-size RGBA pixels (MemoryManager_Free) or null with
// "ReadGIF :: a GIF error occured\n" on the debug console. With bleed set,
// transparent pixels take the average colour of their opaque neighbours.
uint32_t* ReadGIF(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight, bool bleed);

// The logical screen size; -1, -1 and false when unreadable.
bool GIF_GetSize(const void* data, size_t size, int32_t* outWidth, int32_t* outHeight);
