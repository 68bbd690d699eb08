#include "assets/images/image_jobs.h"

#include <atomic>

#include "assets/images/gif_decoder.h"
#include "assets/images/image_common.h"
#include "assets/images/jpeg_decoder.h"
#include "assets/images/page_image.h"
#include "assets/images/png_codec.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"

namespace {

std::atomic<ImageJobSubmitter> s_submitter{nullptr};

struct DecodeRecord {
    const void* data;
    size_t size;
    int32_t flag;
    ImageDecodeCallback callback;
    void* user;
};

using DecodeBody = uint32_t* (*)(const DecodeRecord& record, int32_t* width, int32_t* height);

template <DecodeBody body>
void RunJob(void* data)
{
    auto* record = static_cast<DecodeRecord*>(data);
    int32_t width = -1, height = -1;
    uint32_t* pixels = body(*record, &width, &height);
    if (pixels == nullptr) width = height = -1;
    record->callback(pixels, width, height, record->user, record->flag);
    MemoryManager_Free(record);
}

uint32_t* DecodePng(const DecodeRecord& r, int32_t* w, int32_t* h)
{
    return PNG_DecodeToBlock(r.data, r.size, r.flag != 0 ? Texture_GetGlobalScale() : 1, w, h);
}
// On a worker no script error is raised: the message goes to the console.
uint32_t* DecodeJpeg(const DecodeRecord& r, int32_t* w, int32_t* h)
{
    char message[256];
    uint32_t* pixels = JPEG_DecodeQuiet(r.data, r.size, w, h, message, sizeof message);
    if (pixels == nullptr && message[0] != '\0') g_pDebugConsole->Output("%s\n", message);
    return pixels;
}
uint32_t* DecodeGif(const DecodeRecord& r, int32_t* w, int32_t* h) { return ReadGIF(r.data, r.size, w, h, true); }
uint32_t* DecodeQoi(const DecodeRecord& r, int32_t* w, int32_t* h) { return ReadQOI(r.data, r.size, w, h); }

bool Queue(void (*job)(void*), const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
           int32_t flag)
{
    if (data == nullptr || size == 0 || callback == nullptr) return false;
    ImageJobSubmitter submitter = s_submitter.load();
    if (submitter == nullptr) return false;
    auto* record = static_cast<DecodeRecord*>(MemoryManager_Alloc(sizeof(DecodeRecord), __FILE__, __LINE__, true));
    *record = DecodeRecord{data, size, flag, callback, user};
    if (submitter(job, record, token)) return true;
    MemoryManager_Free(record);
    return false;
}

}  // namespace

void Image_SetJobSubmitter(ImageJobSubmitter submitter) { s_submitter.store(submitter); }

bool PNG_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     int32_t downscale)
{
    return Queue(RunJob<DecodePng>, data, size, callback, user, token, downscale);
}

bool JPEG_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                      int32_t flag)
{
    return Queue(RunJob<DecodeJpeg>, data, size, callback, user, token, flag);
}

bool GIF_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     int32_t flag)
{
    return Queue(RunJob<DecodeGif>, data, size, callback, user, token, flag);
}

bool QOI_DecodeAsync(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     int32_t flag)
{
    return Queue(RunJob<DecodeQoi>, data, size, callback, user, token, flag);
}
