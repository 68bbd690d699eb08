// libFuzzer target for the image decoders and header readers: every input
// goes through the PNG, JPEG, GIF and texture-page decoders (with halving),
// the size queries and the DDS header. Any crash, leak report or sanitizer
// finding is a fault; a refused image is the expected answer to bad data.
#include <cstddef>
#include <cstdint>

#include "assets/images/dds_header.h"
#include "assets/images/gif_decoder.h"
#include "assets/images/image_decoders.h"
#include "assets/images/jpeg_decoder.h"
#include "assets/images/page_image.h"
#include "assets/images/png_codec.h"
#include "runtime/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t w = 0, h = 0, mips = 0, format = 0, e1 = 0, e2 = 0;
    MemoryManager_Free(PNG_DecodeToBlock(data, size, 4, &w, &h));
    MemoryManager_Free(JPEG_DecodeQuiet(data, size, &w, &h, nullptr, 0));
    MemoryManager_Free(ReadGIF(data, size, &w, &h, true));
    MemoryManager_Free(ReadQOI(data, size, &w, &h));
    PNG_GetSize(data, size, &w, &h);
    JPEG_GetSize(data, size, &w, &h);
    GIF_GetSize(data, size, &w, &h);
    QOI_GetSize(data, size, &w, &h);
    if (DDS_GetInfo(data, size, &w, &h, &mips, &format, &e1, &e2)) {
        size_t length = 0;
        MemoryManager_Free(DDS_CopyData(data, size, &length));
    }
    // The table dispatches by the first bytes, as the device textures do.
    const ImageDecoders& decoders = Images_Decoders();
    if (decoders.headerSize(data, size, &w, &h)) MemoryManager_Free(decoders.decodeRGBA(data, size, 2, &w, &h));
    return 0;
}
