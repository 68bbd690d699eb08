// Image decodes as jobs on worker threads: the texture load manager decodes
// pages off the main thread and uploads them on it.
#pragma once

#include <cstddef>
#include <cstdint>

// Called on the worker with the new pixels (the callback owns them; freed
// with MemoryManager_Free) or null with width and height -1, the user value
// and the flag the decode was queued with.
using ImageDecodeCallback = void (*)(uint32_t* pixels, int32_t width, int32_t height, void* user, int32_t flag);

// How the jobs reach the job manager: start-up installs its submitter (the
// job manager sits above this library). Without one nothing is queued.
using ImageJobSubmitter = bool (*)(void (*job)(void* record), void* record, int32_t token);
void Image_SetJobSubmitter(ImageJobSubmitter submitter);

// Each returns false without queuing when data, size or callback is missing,
// else whether the job was queued. PNG's flag asks for downscaling by the
// texture global scale; GIF jobs decode with bleed on. The data must stay
// alive until the callback.
bool PNG_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     int32_t downscale);
bool JPEG_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                      int32_t flag);
bool GIF_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     int32_t flag);
bool QOI_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     int32_t flag);
